// Gain by substitution through kolva-plot, on antenna directories written
// here from a formula: a reference that is the antenna under test gives its
// own table back, the same antenna behind a 3 dB attenuator 3.00 dB less,
// and a level that changes with frequency that change on top of the table.
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>

#include "plot_binary.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;

// A turntable scan every 10 degrees of a pattern with its peak at 0 degrees:
// level(angle, f) = base(f) + 10 log10(0.1 + 0.9 cos^2(angle / 2)), written
// with three decimals as the receiver does.
double shape_db(int angle_deg) {
    const double c = std::cos(angle_deg * M_PI / 360.0);
    return 10.0 * std::log10(0.1 + 0.9 * c * c);
}

std::string milli(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.3f", v);
    return s;
}

// base(f) in dB, per frequency in MHz.
using Levels = std::map<int, double>;

void write_antenna(const e2e::TempDir& t, const std::string& name, const Levels& base) {
    t.write(name + "/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "2.0"));
    for (int angle = 0; angle < 360; angle += 10) {
        std::vector<e2e::Sample> samples;
        for (const auto& [mhz, db] : base) {
            // Each level rounded to the thousandth as written; the peak's
            // sample at 0 degrees carries base(f) itself.
            samples.push_back({std::to_string(mhz) + ".0", milli(db + shape_db(angle)), "10.0"});
        }
        char file[16];
        std::snprintf(file, sizeof file, "/%04d.DAT", angle * 10);
        t.write(name + file, e2e::measurement_file(samples));
    }
}

const Levels reference_levels = {{140, -30.0}, {150, -31.25}, {160, -32.5}};

// The gain column of kolva-plot's figures table, per frequency.
std::map<std::string, std::pair<double, double>> gains(const std::string& csv) {
    std::map<std::string, std::pair<double, double>> g;
    std::size_t at = csv.find('\n') + 1;
    while (at < csv.size()) {
        const std::string line = csv.substr(at, csv.find('\n', at) - at);
        at += line.size() + 1;
        const std::size_t dbd = line.rfind(','), dbi = line.rfind(',', dbd - 1);
        g[line.substr(0, line.find(','))] = {std::stod(line.substr(dbi + 1, dbd - dbi - 1)),
                                             std::stod(line.substr(dbd + 1))};
    }
    return g;
}

struct Range {
    e2e::TempDir t;
    Range() {
        write_antenna(t, "REF", reference_levels);
        // Rows between, at and around the measured frequencies.
        t.write("table.csv", "frequency_mhz,gain_dbi\n130,1.8\n150,2.2\n170,2.0\n");
    }
    plot_test::Outcome plot(const std::string& aut, const std::string& table = "table.csv") {
        if (!t.exists(aut + "/CMPLXAMP.TXT")) e2e::run_kolva(t.path(), aut + "\n");
        return plot_test::run_plot(t.path(), {"--no-plots", "--figures", "-", "--gain-reference",
                                              "REF", "--reference-gain", table, aut});
    }
};

// The table's gain, interpolated here between its rows.
double table_dbi(int mhz) {
    if (mhz <= 150) return 1.8 + (mhz - 130) / 20.0 * (2.2 - 1.8);
    return 2.2 + (mhz - 150) / 20.0 * (2.0 - 2.2);
}

TEST(Gain, TheReferenceMeasuredAsTheAntennaGivesItsOwnTable) {
    Range s;
    write_antenna(s.t, "SAME", reference_levels);
    const plot_test::Outcome o = s.plot("SAME");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find(",gain_dbi,gain_dbd\n"), std::string::npos);
    const auto g = gains(o.out);
    ASSERT_EQ(g.size(), 3u);
    for (const int f : {140, 150, 160}) {
        EXPECT_NEAR(g.at(std::to_string(f)).first, table_dbi(f), 0.0005) << f;
        EXPECT_NEAR(g.at(std::to_string(f)).second, table_dbi(f) - 2.15, 0.0005) << f;
    }
}

TEST(Gain, BehindAThreeDecibelAttenuatorExactlyThreeLess) {
    Range s;
    Levels attenuated = reference_levels, rising = reference_levels;
    for (auto& [f, db] : attenuated) db -= 3.0;
    // And a level that grows by 0.4 dB per 10 MHz over the reference's.
    for (auto& [f, db] : rising) db += 0.04 * (f - 140);
    write_antenna(s.t, "ATT", attenuated);
    write_antenna(s.t, "RISE", rising);
    const plot_test::Outcome att = s.plot("ATT"), rise = s.plot("RISE");
    ASSERT_EQ(att.status, 0) << att.err;
    ASSERT_EQ(rise.status, 0) << rise.err;
    const auto ga = gains(att.out), gr = gains(rise.out);
    for (const int f : {140, 150, 160}) {
        EXPECT_NEAR(ga.at(std::to_string(f)).first, table_dbi(f) - 3.0, 0.0005) << f;
        EXPECT_NEAR(gr.at(std::to_string(f)).first, table_dbi(f) + 0.04 * (f - 140), 0.0005) << f;
    }
}

TEST(Gain, AFrequencyOutsideTheTableOrTheReferenceIsNamedAndNothingIsWritten) {
    Range s;
    write_antenna(s.t, "SAME", reference_levels);
    Levels more = reference_levels;
    more[175] = -33.0;
    write_antenna(s.t, "WIDE", more);
    const Levels between = {{140, -30.0}, {155, -31.0}, {160, -32.5}};
    write_antenna(s.t, "BETWEEN", between);
    s.t.write("narrow.csv", "145,2\n160,2.1\n");
    s.t.write("low.csv", "130,2\n155,2.1\n");
    struct Case {
        std::string aut, table, message;
    };
    const Case cases[] = {
        {"SAME", "narrow.csv",
         "kolva-plot: 140 MHz is outside the reference's gain table narrow.csv (145 to 160 MHz)\n"},
        {"SAME", "low.csv",
         "kolva-plot: 160 MHz is outside the reference's gain table low.csv (130 to 155 MHz)\n"},
        {"BETWEEN", "table.csv",
         "kolva-plot: 155 MHz is not a frequency of the reference REF: both must be measured at "
         "the same frequencies\n"},
        {"WIDE", "table.csv",
         "kolva-plot: 175 MHz is not a frequency of the reference REF: both must be measured at "
         "the same frequencies\n"},
    };
    for (const Case& c : cases) {
        e2e::run_kolva(s.t.path(), c.aut + "\n");
        const plot_test::Outcome o =
            plot_test::run_plot(s.t.path(), {"--figures", "figures.csv", "--gain-reference", "REF",
                                             "--reference-gain", c.table, c.aut});
        EXPECT_EQ(o.status, 1) << c.aut;
        EXPECT_TRUE(o.err.ends_with(c.message)) << o.err;
        EXPECT_FALSE(s.t.exists("figures.csv"));
        EXPECT_FALSE(s.t.exists(c.aut + "/plots"));
    }
    // The gain needs both options, and the antenna's directory.
    EXPECT_EQ(plot_test::run_plot(s.t.path(), {"--gain-reference", "REF", "SAME"}).status, 2);
    EXPECT_EQ(
        plot_test::run_plot(s.t.path(), {"--no-plots", "--gain-reference", "REF",
                                         "--reference-gain", "table.csv", "SAME/CMPLXAMP.TXT"})
            .status,
        1);
    // The reference too is a directory: its CMPLXAMP.TXT has the level divided out.
    e2e::run_kolva(s.t.path(), "REF\n");
    ASSERT_TRUE(s.t.exists("REF/CMPLXAMP.TXT"));
    const plot_test::Outcome file_ref =
        plot_test::run_plot(s.t.path(), {"--no-plots", "--gain-reference", "REF/CMPLXAMP.TXT",
                                         "--reference-gain", "table.csv", "SAME"});
    EXPECT_EQ(file_ref.status, 1);
    EXPECT_TRUE(file_ref.err.starts_with("kolva-plot: --gain-reference: REF/CMPLXAMP.TXT is not "
                                         "an antenna directory"))
        << file_ref.err;
    s.t.write("bad.csv", "frequency_mhz,gain_dbi\n140,2\n130,2\n");
    const plot_test::Outcome bad = s.plot("SAME", "bad.csv");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.csv line 3: the frequencies must ascend"), std::string::npos);
    // A table named as a FIFO or a device is refused at once, never waited
    // on or read without end (the binary's 30 s alarm would end a wait).
    ASSERT_EQ(::mkfifo((s.t.path() + "/fifo.csv").c_str(), 0644), 0);
    const plot_test::Outcome fifo = s.plot("SAME", "fifo.csv");
    EXPECT_EQ(fifo.status, 1);
    EXPECT_NE(fifo.err.find("fifo.csv: a FIFO, not a regular file"), std::string::npos) << fifo.err;
    EXPECT_LT(fifo.seconds, 10);
}

TEST(Gain, OnThePage) {
    Range s;
    write_antenna(s.t, "SAME", reference_levels);
    e2e::run_kolva(s.t.path(), "SAME\n");
    const plot_test::Outcome o = plot_test::run_plot(
        s.t.path(), {"--gain-reference", "REF", "--reference-gain", "table.csv", "SAME"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string page = s.t.read("SAME/plots/index.html");
    EXPECT_NE(page.find("<h2>Gain</h2>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>150 MHz</td><td>2.20</td><td>0.05</td></tr>"), std::string::npos);
}

} // namespace
