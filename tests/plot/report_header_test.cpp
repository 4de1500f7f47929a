// The header of the report: the scan in words, and PATHLEN and HEIGHT as
// kolva reads them from the antenna directory's parameter file (missing
// records, odd case, records in any order), each checked against what the
// file's columns say, worked out here.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/antenna_parameters.hpp"
#include "plot/scan_summary.hpp"
#include "plot_binary.hpp"
#include "plot_support.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<double> every(double step, double from, double to) {
    std::vector<double> a;
    for (int i = 0; from + i * step <= to + 1e-9; ++i) a.push_back(from + i * step);
    return a;
}

TEST(ReportHeader, ScanInWords) {
    std::vector<double> sector = every(10, 300, 420);
    for (double& a : sector) a = std::fmod(a, 360);
    std::vector<double> uneven;
    for (int i = 0; i < 36; ++i) uneven.push_back(i * 10 + (i % 2 ? 2.5 : 0)); // 12.5, 7.5
    std::vector<double> gap = every(10, 0, 350);
    gap.erase(gap.begin() + 5); // 50: a gap of 20 in a turn of 10 degree steps
    std::vector<double> wide_gap = gap;
    wide_gap.erase(wide_gap.begin() + 5); // 60 as well: 40 to 70 is no step
    std::vector<double> two_gaps = wide_gap;
    two_gaps.erase(two_gaps.begin() + 18, two_gaps.begin() + 20); // 200 and 210: two runs
    std::vector<double> twice = every(90, 0, 270);
    twice.push_back(360); // 0 again
    const struct {
        const char* name;
        std::vector<double> angles;
        std::string words;
    } cases[] = {
        {"full turn", every(10, 0, 350), "36 angles every 10\u00B0, the full turn"},
        {"3.6 degrees", every(3.6, 0, 356.4), "100 angles every 3.6\u00B0, the full turn"},
        {"sector across 0", sector,
         "13 angles every 10\u00B0, a sector of 120\u00B0 from 300\u00B0 to 60\u00B0"},
        {"uneven", uneven, "36 angles in steps of 7.5\u00B0 to 12.5\u00B0, the full turn"},
        // One angle missing is still a turn: the figures link across it.
        {"one missing", gap, "35 angles in steps of 10\u00B0 to 20\u00B0, the full turn"},
        {"two missing in a row", wide_gap,
         "34 angles every 10\u00B0, a sector of 330\u00B0 from 70\u00B0 to 40\u00B0"},
        {"two gaps", two_gaps, "32 angles every 10\u00B0, in 2 runs"},
        {"the same direction twice", twice, "4 angles every 90\u00B0, the full turn"},
        {"one angle", {45}, "1 angle, at 45\u00B0"},
        {"none", {}, "no angles"},
        {"not finite", {NAN, 0, 180}, "2 angles every 180\u00B0, the full turn"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kolva_plot::scan_summary(c.angles), c.words) << c.name;
    }
}

// An antenna directory with the given parameter file.
fs::path antenna(const e2e::TempDir& dir, const std::string& name, const std::string& antpar) {
    dir.write(name + "/ANTPAR.TXT", antpar);
    return fs::path(dir.path()) / name;
}

TEST(ReportHeader, ParametersAsKolvaReadsThem) {
    e2e::TempDir dir;
    const struct {
        const char* name;
        std::string antpar;
        double pathlen, height;
        int step;
    } cases[] = {
        // Columns 1-11 keyword, 12-15 control number, 16-30 value.
        {"plain", "PATHLEN       0   0.2500000000\r\nHEIGHT        5   2.0000000000\r\n", 0.25, 2,
         5},
        {"any order, lower case",
         "tower         0   3.0\r\nheight       10   1.5\r\npathlen       0  -0.125\r\n", -0.125,
         1.5, 10},
        // A value without a point has ten implied decimals.
        {"implied decimals", "PATHLEN       0     5000000000\nHEIGHT            20000000000\n", 0.5,
         2, 0},
        {"first of two", "PATHLEN       0   1.0\nPATHLEN       0   9.0\nHEIGHT        0   3.0\n", 1,
         3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kolva_plot::AntennaParameters p =
            kolva_plot::read_antenna_parameters(antenna(dir, "A", c.antpar).string());
        ASSERT_TRUE(p.pathlen_m && p.height_m) << p.problem;
        EXPECT_EQ(*p.pathlen_m, c.pathlen);
        EXPECT_EQ(*p.height_m, c.height);
        EXPECT_EQ(p.height_step_dm, c.step);
        EXPECT_EQ(p.problem, "");
    }
}

// What kolva would say of a directory it cannot take, in its own words,
// with the path as kolva forms it.
TEST(ReportHeader, ParametersThatCannotBeRead) {
    e2e::TempDir dir;
    const std::string a = antenna(dir, "NOHEIGHT", "PATHLEN       0   0.25\n").string();
    kolva_plot::AntennaParameters p = kolva_plot::read_antenna_parameters(a);
    EXPECT_FALSE(p.pathlen_m || p.height_m);
    EXPECT_EQ(p.problem, "HEIGHT parameter missing in " + a + "\\ANTPAR.TXT");

    const std::string b =
        antenna(dir, "BADRECORD", "PATHLEN      x0   0.25\nHEIGHT        0   1\n").string();
    p = kolva_plot::read_antenna_parameters(b);
    EXPECT_EQ(p.problem, "PATHLEN parameter missing in " + b + "\\ANTPAR.TXT");

    dir.mkdir("EMPTY");
    const std::string c = (fs::path(dir.path()) / "EMPTY").string();
    p = kolva_plot::read_antenna_parameters(c);
    // kolva's free-form output puts no blank between its two items here.
    EXPECT_EQ(p.problem, "COULD NOT FIND FILE:" + c + "\\ANTPAR.TXT");

    // kolva takes names of up to 68 characters without a blank.
    p = kolva_plot::read_antenna_parameters(dir.path() + "/WITH BLANK");
    EXPECT_NE(p.problem.find("blank or more than 68 characters"), std::string::npos) << p.problem;
}

// Through the binary: given the directory, the page shows its parameters;
// given the file, it says they were not read.
TEST(ReportHeader, PageShowsTheParameters) {
    e2e::TempDir dir;
    fs::copy(fs::path(KOLVA_SOURCE_DIR) / "examples" / "DIPOLE", fs::path(dir.path()) / "DIPOLE");
    ASSERT_EQ(e2e::run_kolva(dir.path(), "DIPOLE\n").exit_status, 0);
    plot_test::Outcome o = plot_test::run_plot(dir.path(), {"DIPOLE"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::string page = dir.read("DIPOLE/plots/index.html");
    EXPECT_NE(page.find("<tr><th>PATHLEN</th><td>0.25 m,"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>HEIGHT</th><td>2 m,"), std::string::npos);
    o = plot_test::run_plot(dir.path(), {"-o", "out", "DIPOLE/CMPLXAMP.TXT"});
    ASSERT_EQ(o.status, 0) << o.err;
    page = dir.read("out/index.html");
    EXPECT_NE(page.find("<tr><th>PATHLEN</th><td>not read: kolva-plot was given the file"),
              std::string::npos);
}

} // namespace
