// --compare through kolva-plot: two antenna directories at their received
// levels, so that lowering every angle file by 3 dB shows as -3.00 dB; a
// CMPLXAMP.TXT on one side, each relative to its own peak, said on the
// plots; the difference is the measurement less the other; a difference
// row in the table; each comparison plot in its frequency's section.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

#include "plot_binary.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path example = fs::path(KOLVA_SOURCE_DIR) / "examples" / "DIPOLE";

// Every record of every angle file `db` lower, and every measurement file
// without the records of `drop_mhz` (the frequency as the files write it).
void change_angle_files(const fs::path& dir, double db, const std::string& drop_mhz = "") {
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!name.ends_with(".DAT")) continue;
        const bool angle_file = name.size() == 8;
        std::istringstream in(e2e::read_file(e.path().string()));
        std::string out;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!drop_mhz.empty() && line.starts_with(drop_mhz + " ")) continue;
            const std::size_t at = line.find(" 0 ") + 3, end = line.find(" dB");
            char level[32];
            std::snprintf(level, sizeof level, "%.3f",
                          std::stod(line.substr(at, end - at)) - (angle_file ? db : 0.0));
            out += line.substr(0, at) + level + line.substr(end) + "\r\n";
        }
        std::ofstream(e.path(), std::ios::binary) << out;
    }
}

struct Pair {
    e2e::TempDir t;
    Pair(double db, const std::string& drop_mhz = "") {
        fs::copy(example, fs::path(t.path()) / "ORIG");
        fs::copy(example, fs::path(t.path()) / "LOW");
        change_angle_files(fs::path(t.path()) / "LOW", db, drop_mhz);
        for (const char* d : {"ORIG", "LOW"}) e2e::run_kolva(t.path(), std::string(d) + "\n");
    }
};

std::map<double, double> difference_points(const std::string& svg) {
    const std::regex point("class=\"difference-point\" data-angle=\"([0-9.]+)\" "
                           "data-db=\"(-?[0-9.]+)\"");
    std::map<double, double> diff;
    for (std::sregex_iterator it(svg.begin(), svg.end(), point), end; it != end; ++it)
        diff[std::stod((*it)[1])] = std::stod((*it)[2]);
    return diff;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(CompareLevels, ThreeDecibelsLowerShowsAsMinusThreeBetweenDirectories) {
    Pair p(3.0);
    const plot_test::Outcome o =
        plot_test::run_plot(p.t.path(), {"-o", "out", "LOW", "--compare", "ORIG"});
    ASSERT_EQ(o.status, 0) << o.err;
    for (const char* f : {"001-140MHz", "003-150MHz", "005-160MHz"}) {
        const auto diff = difference_points(p.t.read(std::string("out/difference-") + f + ".svg"));
        ASSERT_EQ(diff.size(), 36u) << f;
        for (const auto& [angle, db] : diff) EXPECT_NEAR(db, -3.0, 1e-6) << f << " " << angle;
        const std::string svg = p.t.read(std::string("out/difference-") + f + ".svg");
        EXPECT_NE(svg.find("Level of LOW less level of ORIG, received levels, dB"),
                  std::string::npos);
        EXPECT_NE(p.t.read(std::string("out/compare-") + f + ".svg")
                      .find("Both at their received levels, relative to the larger peak"),
                  std::string::npos);
    }
    const std::string page = p.t.read("out/index.html");
    // The peak's difference row: -3.00 dB at every frequency.
    EXPECT_EQ(count(page, "<tr class=\"delta\"><th class=\"side\">\u0394</th><td>-3.00</td>"), 5u);
    EXPECT_NE(page.find("LOW less ORIG; levels are the received levels"), std::string::npos);
}

TEST(CompareLevels, WithAFileEachSideIsRelativeToItsOwnPeak) {
    Pair p(3.0);
    const plot_test::Outcome o =
        plot_test::run_plot(p.t.path(), {"-o", "out", "LOW/CMPLXAMP.TXT", "--compare", "ORIG"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string svg = p.t.read("out/difference-003-150MHz.svg");
    for (const auto& [angle, db] : difference_points(svg)) EXPECT_NEAR(db, 0.0, 1e-6) << angle;
    EXPECT_NE(svg.find("each relative to its own peak"), std::string::npos);
    EXPECT_NE(p.t.read("out/compare-003-150MHz.svg").find("Each relative to its own peak"),
              std::string::npos);
    EXPECT_NE(p.t.read("out/index.html").find("levels are each relative to its own peak"),
              std::string::npos);
}

TEST(CompareLevels, EachComparisonPlotInItsFrequencysSection) {
    // The other measurement lacks 140 MHz: its first compared frequency is
    // the measurement's second.
    Pair p(0.0, "140.0");
    const plot_test::Outcome o =
        plot_test::run_plot(p.t.path(), {"-o", "out", "ORIG", "--compare", "LOW"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string page = p.t.read("out/index.html");
    for (int f = 1; f <= 5; ++f) {
        const std::size_t at = page.find("<section id=\"f" + std::to_string(f) + "\">");
        ASSERT_NE(at, std::string::npos);
        const std::string section = page.substr(at, page.find("</section>", at) - at);
        const char* names[] = {"", "140MHz", "145MHz", "150MHz", "155MHz", "160MHz"};
        EXPECT_EQ(count(section, "compare-"), f == 1 ? 0u : 2u) << f; // link and image
        if (f > 1) {
            const std::string c = "compare-00" + std::to_string(f - 1) + "-" + names[f] + ".svg";
            EXPECT_NE(section.find(c), std::string::npos) << section;
        }
    }
    EXPECT_EQ(count(page, "<tr class=\"delta\">"), 4u);
}

} // namespace
