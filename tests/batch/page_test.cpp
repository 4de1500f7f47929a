// The batch report page in a real browser: the yield, the failures first,
// the spread of every figure with one dot per unit.
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

#include "batch_binary.hpp"

namespace {

namespace fs = std::filesystem;

const char chromium[] = "/usr/bin/chromium";

std::string dump_dom(const std::string& profile, const fs::path& page) {
    std::string command = std::string(chromium) +
                          " --headless --disable-gpu --no-first-run --disable-sync"
                          " --disable-background-networking --disable-component-update"
                          " --virtual-time-budget=5000 --user-data-dir='" +
                          profile + "' --dump-dom";
    if (::geteuid() == 0) command += " --no-sandbox"; // the sandbox refuses root
    command += " 'file://" + page.string() + "' 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(BatchPage, InABrowser) {
    if (!fs::exists(chromium)) GTEST_SKIP() << chromium << " is not installed";
    e2e::TempDir t;
    const fs::path example = fs::path(KOLVA_SOURCE_DIR) / "examples" / "DIPOLE";
    std::vector<std::string> args = {"--limits", "l.csv",    "--summary",
                                     "s.csv",    "--report", "page.html"};
    // Five units; the last two lose their 140 MHz peak to a deep fade at
    // boresight, which moves the peak off 0 degrees there.
    for (int i = 0; i < 5; ++i) {
        std::string dir = "U";
        dir += std::to_string(i);
        fs::copy(example, fs::path(t.path()) / dir);
        if (i >= 3) {
            std::string first = t.read(dir + "/0000.DAT");
            first.replace(first.find("-20.672"), 7, "-40.672");
            t.write(dir + "/0000.DAT", first);
        }
        args.push_back(dir);
    }
    t.write("l.csv", "peak_deg,-1,1\n");
    ASSERT_EQ(batch_test::run_batch(t.path(), args).status, 1);
    const std::string dom = dump_dom(t.path() + "/profile", fs::path(t.path()) / "page.html");
    ASSERT_NE(dom.find("</html>"), std::string::npos) << dom.substr(0, 500);
    EXPECT_NE(dom.find("Yield: 3 of 5 units passed (60.0%)"), std::string::npos);

    // The units: the two failures first, in their order, then the passes.
    const std::size_t table = dom.find("<table id=\"units\">");
    ASSERT_NE(table, std::string::npos);
    const std::string units = dom.substr(table, dom.find("</table>", table) - table);
    std::vector<std::string> order;
    const std::regex row("<tr><td>(U[0-9])</td><td>ok</td><td class=\"(pass|fail)\"");
    for (std::sregex_iterator it(units.begin(), units.end(), row), end; it != end; ++it)
        order.push_back((*it)[1].str() + " " + (*it)[2].str());
    EXPECT_EQ(order,
              (std::vector<std::string>{"U3 fail", "U4 fail", "U0 pass", "U1 pass", "U2 pass"}));
    EXPECT_NE(units.find("140 MHz: peak_deg [-1, 1]: "), std::string::npos);

    // The spread of each figure at each of the 5 frequencies, a dot per unit.
    const std::size_t spread = dom.find("Spread of the figures");
    ASSERT_NE(spread, std::string::npos);
    const std::string figures = dom.substr(spread);
    // The figures the example gives all five units, each with its spread;
    // none for the method, which is a word.
    for (const char* f : {"peak_db", "peak_deg", "hpbw_deg", "bw10_deg", "front_to_back_db",
                          "null_deg", "null_db", "ripple_db", "centre_m", "centre_deg"}) {
        EXPECT_NE(figures.find(std::string("id=\"spread-") + f + "\""), std::string::npos) << f;
    }
    EXPECT_EQ(figures.find("id=\"spread-method\""), std::string::npos);
    const std::size_t peak = figures.find("id=\"spread-peak_db\"");
    ASSERT_NE(peak, std::string::npos);
    const std::string peak_db = figures.substr(peak, figures.find("</section>", peak) - peak);
    EXPECT_EQ(count(peak_db, "<circle"), 5u * 5u);
    // Red where a unit failed: the two fading units at 140 MHz only.
    for (std::size_t at = peak_db.find("<tr><td>"); at != std::string::npos;) {
        const std::size_t next = peak_db.find("<tr><td>", at + 1);
        const std::string line = peak_db.substr(at, next - at);
        const bool fading = line.starts_with("<tr><td>140<");
        EXPECT_EQ(count(line, "fill=\"#d02020\""), fading ? 2u : 0u) << line.substr(0, 20);
        EXPECT_EQ(count(line, "<circle"), 5u) << line.substr(0, 20);
        at = next;
    }
    EXPECT_EQ(count(peak_db, "fill=\"#d02020\""), 2u);
}

} // namespace
