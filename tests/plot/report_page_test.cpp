// The report page in a real browser: headless Chromium loads index.html from
// disk, as a user opens it. The rendered page must hold one table row per
// frequency, every image must have loaded, no link may point at nothing or
// break over two lines, and a screenshot must show the page, not a blank.
// Skipped only where Chromium is not installed.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "pattern/pattern_model.hpp"
#include "plot_binary.hpp"
#include "plot_support.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path source = KOLVA_SOURCE_DIR;
const char chromium[] = "/usr/bin/chromium";

// Runs Chromium headless on a page with a fresh profile; `what` is
// "--dump-dom" (the DOM goes to `out`) or "--screenshot=PATH".
int browse(const std::string& profile, const std::string& what, const fs::path& page,
           const std::string& window, std::string& out) {
    std::string command = std::string(chromium) +
                          " --headless --disable-gpu --disable-quic --no-first-run"
                          " --disable-background-networking --disable-component-update"
                          " --disable-sync --hide-scrollbars --virtual-time-budget=10000"
                          " --user-data-dir='" +
                          profile + "' --window-size=" + window + " " + what;
    if (::geteuid() == 0) command += " --no-sandbox"; // the sandbox refuses root
    command += " 'file://" + page.string() + "' 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return ::pclose(p);
}

// The page with a script that, once everything has loaded, writes what it
// found into an element of its own: how many images, those that did not
// load, and the links whose text the browser broke over more than one line.
const char check_script[] = R"(<script>
window.addEventListener('load', () => {
  const images = Array.from(document.images);
  const bad = images.filter(i => !(i.complete && i.naturalWidth > 0));
  const wrapped = Array.from(document.querySelectorAll('a'))
                       .filter(a => a.getClientRects().length > 1);
  const r = document.createElement('div');
  r.id = 'check';
  r.setAttribute('data-images', images.length);
  r.setAttribute('data-bad-images', bad.map(i => i.getAttribute('src')).join(' '));
  r.setAttribute('data-wrapped-links', wrapped.map(a => a.textContent).join('|'));
  // Each frequency's section: its heading, what comes first after it and
  // the frequency of that table's row, whether its plots share one row and
  // how many there are.
  const sections = Array.from(document.querySelectorAll('section[id^="f"]'));
  r.setAttribute('data-sections', sections.map(s => {
    const first = s.children[1];
    const link = first.querySelector('table.frequency-figures tbody tr td a');
    const tops = Array.from(s.querySelectorAll('.frequency-plots img'))
                      .map(i => Math.round(i.getBoundingClientRect().top));
    const rows = new Set(tops).size;
    return s.querySelector('h2').textContent + ':' + (link ? link.textContent : first.tagName) +
           ':' + tops.length + ' in ' + rows + (rows == 1 ? ' row' : ' rows');
  }).join('|'));
  r.setAttribute('data-header', Array.from(document.querySelectorAll('table.header tr'))
                    .map(tr => tr.children[0].textContent + '=' + tr.children[1].textContent)
                    .join('|'));
  const right = Math.max(...images.map(i => i.getBoundingClientRect().right));
  r.setAttribute('data-overflow', (right > window.innerWidth ? 'images ' : '') +
                 (document.documentElement.scrollWidth > window.innerWidth ? 'page' : ''));
  document.body.appendChild(r);
});
</script>
)";

std::string attribute_of(const std::string& dom, const std::string& name) {
    std::smatch m;
    const std::regex re("id=\"check\"[^>]*" + name + "=\"([^\"]*)\"");
    if (!std::regex_search(dom, m, re)) return "(missing)";
    return m[1].str();
}

// A report worth looking at: the example antenna through kolva, with one
// angle file cut short, compared with a second measurement in which another
// angle file is missing.
struct Report {
    e2e::TempDir dir;
    fs::path folder;
};

void make_report(Report& r) {
    for (const char* name : {"DIPOLE", "OTHER"}) {
        fs::copy(source / "examples" / "DIPOLE", fs::path(r.dir.path()) / name);
    }
    std::string cut = r.dir.read("DIPOLE/0200.DAT");
    r.dir.write("DIPOLE/0200.DAT", cut.substr(0, cut.find("155.0")));
    fs::remove(fs::path(r.dir.path()) / "OTHER" / "3500.DAT");
    for (const char* name : {"DIPOLE", "OTHER"}) {
        const e2e::Outcome o = e2e::run_kolva(r.dir.path(), std::string(name) + "\n");
        ASSERT_EQ(o.exit_status, 0);
    }
    const plot_test::Outcome p =
        plot_test::run_plot(r.dir.path(), {"DIPOLE", "--compare", "OTHER"});
    ASSERT_EQ(p.status, 0) << p.err;
    r.folder = fs::path(r.dir.path()) / "DIPOLE" / "plots";
}

TEST(ReportPage, InABrowser) {
    if (!fs::exists(chromium)) GTEST_SKIP() << chromium << " is not installed";
    Report r;
    ASSERT_NO_FATAL_FAILURE(make_report(r));
    const std::string index = e2e::read_file((r.folder / "index.html").string());
    std::string checked = index;
    checked.insert(checked.rfind("</body>"), check_script);
    std::ofstream((r.folder / "check.html").string(), std::ios::binary) << checked;

    // What the header must say, worked out from the example's own files:
    // its parameter file (columns 16-30 of the PATHLEN and HEIGHT records,
    // the HEIGHT step in 12-15), its angle files (XXXX.DAT, tenths of a
    // degree) and the version of the project.
    const std::string antpar = e2e::read_file((source / "examples/DIPOLE/ANTPAR.TXT").string());
    const auto record = [&](const std::string& keyword) {
        return antpar.substr(antpar.find(keyword + " "), 30);
    };
    const auto value = [](const std::string& rec) {
        std::ostringstream v;
        v << std::stod(rec.substr(15, 15));
        return v.str();
    };
    std::vector<int> tenths;
    for (const auto& e : fs::directory_iterator(source / "examples/DIPOLE")) {
        const std::string n = e.path().filename().string();
        if (std::regex_match(n, std::regex("[0-9]{4}\\.DAT"))) tenths.push_back(std::stoi(n));
    }
    std::sort(tenths.begin(), tenths.end());
    ASSERT_GE(tenths.size(), 2u);
    const int step = tenths[1] - tenths[0];
    std::smatch version;
    const std::string cmake = e2e::read_file((source / "CMakeLists.txt").string());
    ASSERT_TRUE(std::regex_search(cmake, version, std::regex("project\\(kolva VERSION ([0-9.]+)")));
    const std::string expected_header =
        "Source=" +
        (r.folder.parent_path() / "CMPLXAMP.TXT").string().substr(r.dir.path().size() + 1) +
        "|Angles=" + std::to_string(tenths.size()) + " angles every " + std::to_string(step / 10) +
        "\u00B0, the full turn; 8 height series" + "|PATHLEN=" + value(record("PATHLEN")) +
        " m, the phase reference moved towards the transmitter" +
        "|HEIGHT=" + value(record("HEIGHT")) +
        " m, the height of the angle files; height files sought every " +
        std::to_string(std::stoi(record("HEIGHT").substr(11, 4))) + " dm";

    // Wide and narrow windows: no link breaks in either; at 1280 pixels a
    // frequency's three plots share a row, at 500 they stand one under the
    // other, and nothing is wider than the window.
    for (const char* window : {"1400,1800", "1280,1800", "500,1800"}) {
        SCOPED_TRACE(window);
        std::string dom;
        ASSERT_EQ(
            browse(r.dir.path() + "/profile", "--dump-dom", r.folder / "check.html", window, dom),
            0);
        ASSERT_NE(dom.find("id=\"check\""), std::string::npos) << dom.substr(0, 2000);
        const std::size_t images = std::stoul(attribute_of(dom, "data-images"));
        // The overlay, four plots of the figures, per frequency the pattern,
        // the phase and the height gain, and per compared frequency two more.
        EXPECT_EQ(images, 1u + 4u + 5u * 3u + 5u * 2u);
        EXPECT_EQ(attribute_of(dom, "data-bad-images"), "");
        EXPECT_EQ(attribute_of(dom, "data-wrapped-links"), "");
        EXPECT_EQ(attribute_of(dom, "data-overflow"), "");
        const bool wide = std::string(window) != "500,1800";
        std::string sections;
        for (const char* f : {"140 MHz", "145 MHz", "150 MHz", "155 MHz", "160 MHz"}) {
            sections += std::string(sections.empty() ? "" : "|") + f + ":" + f + ":3 in " +
                        (wide ? "1 row" : "3 rows");
        }
        EXPECT_EQ(attribute_of(dom, "data-sections"), sections);
        const std::string shown = attribute_of(dom, "data-header");
        EXPECT_EQ(shown.substr(0, expected_header.size()), expected_header) << shown;
        EXPECT_NE(shown.find("|Written by=kolva-plot " + version[1].str()), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("|Figures from="), std::string::npos) << shown;

        // The figures table: one row per frequency, the cut file's series
        // counted at 155 and 160 MHz.
        const std::size_t table = dom.find("<table class=\"figures\">");
        ASSERT_NE(table, std::string::npos);
        const std::string body =
            dom.substr(dom.find("<tbody>", table), dom.find("</tbody>", table) - table);
        std::vector<std::string> rows;
        const std::regex row("<tr[^>]*>\\s*<td><a href=\"#(f[0-9]+)\">([^<]*)</a></td>");
        for (std::sregex_iterator it(body.begin(), body.end(), row), end; it != end; ++it) {
            rows.push_back((*it)[2]);
        }
        EXPECT_EQ(rows, (std::vector<std::string>{"140 MHz", "145 MHz", "150 MHz", "155 MHz",
                                                  "160 MHz"}));
        EXPECT_EQ(std::count(body.begin(), body.end(), '\n') >= 5, true);
        EXPECT_NE(body.find("<tr class=\"missing\">"), std::string::npos);

        // Every link leads somewhere: an element of the page or a file of
        // the folder.
        std::set<std::string> ids;
        const std::regex id(" id=\"([^\"]+)\"");
        for (std::sregex_iterator it(dom.begin(), dom.end(), id), end; it != end; ++it) {
            ids.insert((*it)[1]);
        }
        const std::regex link("<a href=\"([^\"]+)\"");
        std::size_t links = 0;
        for (std::sregex_iterator it(dom.begin(), dom.end(), link), end; it != end; ++it) {
            const std::string href = (*it)[1];
            ++links;
            if (href.starts_with("#")) {
                EXPECT_TRUE(ids.count(href.substr(1))) << href;
            } else {
                EXPECT_TRUE(fs::is_regular_file(r.folder / href)) << href;
            }
        }
        EXPECT_GT(links, 40u);
    }

    // The screenshot: a page of text, tables and plots in their colours,
    // not a blank.
    const fs::path shot = r.folder.parent_path() / "shot.png";
    std::string ignored;
    ASSERT_EQ(browse(r.dir.path() + "/profile", "--screenshot=" + shot.string(),
                     r.folder / "index.html", "1400,1800", ignored),
              0);
    std::string error;
    const auto img = png::decode(e2e::read_file(shot.string()), error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->width, 1400);
    EXPECT_EQ(img->height, 1800);
    long ink = 0, curve = 0, header = 0;
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            const auto p = img->at(x, y);
            ink += p[0] < 200 || p[1] < 200 || p[2] < 200;
            // The blue of the first frequency's curve in the overlay.
            curve += std::abs(p[0] - 0x1f) + std::abs(p[1] - 0x77) + std::abs(p[2] - 0xb4) < 40;
            // The table's header ground.
            header += p[0] == 0xf0 && p[1] == 0xf3 && p[2] == 0xf8;
        }
    }
    const double area = 1400.0 * 1800.0;
    EXPECT_GT(static_cast<double>(ink) / area, 0.01) << "next to nothing drawn";
    EXPECT_LT(static_cast<double>(ink) / area, 0.5);
    EXPECT_GT(curve, 100) << "no curve in its colour";
    EXPECT_GT(header, 2000) << "no table header";
}

// A beam every 10 degrees at two frequencies: at 1000 MHz a raised cosine
// 0.2 m off the axis, band-limited, with its reading at 40 degrees 12 dB
// low; at 3000 MHz 0.6 m off the axis, aliased. The page names the one
// suspect reading (its angle, its file, at its frequency) and no other,
// and says which frequency is read from the samples, and why.
TEST(ReportPage, SaysWhatWasNotReconstructed) {
    e2e::TempDir dir;
    kolva_plot::ComplexAmplitudeFile f;
    f.directory = "BEAM";
    for (int k = 0; k < 36; ++k) f.angles_deg.push_back(10.0 * k), f.heights_m.push_back(2);
    const double deg = std::numbers::pi / 180;
    for (const auto& [mhz, r] : {std::pair(1000.0, 0.2), std::pair(3000.0, 0.6)}) {
        f.frequencies_mhz.push_back(mhz);
        std::vector<std::complex<double>> row;
        for (const double a : f.angles_deg) {
            const double m = std::pow((1 + std::cos((a - 17.3) * deg)) / 2, 3);
            const double kr = 2 * std::numbers::pi * mhz / 299.8 * r;
            row.push_back(std::polar(m, kr * std::cos((a - 70) * deg)));
        }
        if (mhz == 1000) row[4] *= std::pow(10.0, -12.0 / 20); // 40 degrees
        f.amplitudes.push_back(row);
    }
    dir.write("BEAM.TXT", plot_test::cmplxamp_bytes(f));
    const plot_test::Outcome p = plot_test::run_plot(dir.path(), {"-o", "out", "BEAM.TXT"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::string page = dir.read("out/index.html");
    const auto section = [&](int n) {
        const std::size_t at = page.find("<section id=\"f" + std::to_string(n) + "\">");
        return page.substr(at, page.find("</section>", at) - at);
    };
    const std::string first = section(1), second = section(2);
    EXPECT_NE(first.find("Suspect reading at 1000 MHz: the angle 40.0\u00B0 (0400.DAT)"),
              std::string::npos)
        << first;
    // 12 dB below what the band-limited others give there, as it was made.
    std::smatch below;
    ASSERT_TRUE(std::regex_search(first, below,
                                  std::regex("\\(0400\\.DAT\\), ([0-9.]+) dB below the pattern")))
        << first;
    EXPECT_NEAR(std::stod(below[1]), 12, 0.1);
    std::size_t suspects = 0;
    for (std::size_t at = page.find("Suspect reading"); at != std::string::npos;
         at = page.find("Suspect reading", at + 1)) {
        ++suspects;
    }
    EXPECT_EQ(suspects, 1u);
    EXPECT_NE(
        second.find("<p class=\"warning not-reconstructed\">Not reconstructed: under-sampled"),
        std::string::npos)
        << second;
    EXPECT_NE(second.find("<td class=\"method samples\""), std::string::npos);
    EXPECT_NE(page.find("the measured samples (the pattern is not reconstructed, see the "
                        "frequency) at 1000 MHz, 3000 MHz"),
              std::string::npos);
    // The plots say it too.
    EXPECT_NE(dir.read("out/polar-002-3000MHz.svg").find("class=\"not-reconstructed\""),
              std::string::npos);
    EXPECT_NE(dir.read("out/polar-001-1000MHz.svg").find("class=\"suspect\" data-angle=\"40\""),
              std::string::npos);
}

// Twenty-five frequencies: the row of links to their sections fills
// several lines of a narrow window, and must break between links only.
TEST(ReportPage, ManyFrequenciesInANarrowWindow) {
    if (!fs::exists(chromium)) GTEST_SKIP() << chromium << " is not installed";
    e2e::TempDir dir;
    std::vector<pattern_test::Model> models;
    for (int i = 0; i < 25; ++i) {
        pattern_test::Model m;
        m.shape = pattern_test::shapes()[1];
        m.mhz = 100 + 20 * i;
        m.peak_deg = 10 * i;
        models.push_back(m);
    }
    dir.write("MANY.TXT", plot_test::cmplxamp_bytes(
                              pattern_test::file_of(models, pattern_test::full_turn(10))));
    const plot_test::Outcome p = plot_test::run_plot(dir.path(), {"-o", "out", "MANY.TXT"});
    ASSERT_EQ(p.status, 0) << p.err;
    const fs::path folder = fs::path(dir.path()) / "out";
    std::string checked = e2e::read_file((folder / "index.html").string());
    checked.insert(checked.rfind("</body>"), check_script);
    std::ofstream((folder / "check.html").string(), std::ios::binary) << checked;
    // Chromium lays a page out no narrower than 500 pixels; a few widths
    // from there, so that no width lets every line end between links.
    std::string dom;
    for (const char* window : {"500,1200", "640,1200", "800,1200", "1000,1200"}) {
        SCOPED_TRACE(window);
        dom.clear();
        ASSERT_EQ(browse(dir.path() + "/profile", "--dump-dom", folder / "check.html", window, dom),
                  0);
        ASSERT_NE(dom.find("id=\"check\""), std::string::npos);
        EXPECT_EQ(attribute_of(dom, "data-images"), std::to_string(1 + 4 + 25 * 2));
        EXPECT_EQ(attribute_of(dom, "data-bad-images"), "");
        EXPECT_EQ(attribute_of(dom, "data-wrapped-links"), "");
    }
    const std::size_t table = dom.find("<table class=\"figures\">");
    const std::string body = dom.substr(table, dom.find("</table>", table) - table);
    std::size_t rows = 0;
    for (std::size_t at = body.find("<td><a href=\"#f"); at != std::string::npos;
         at = body.find("<td><a href=\"#f", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 25u);
}

} // namespace
