// The datasheet's limits: reading a limits file, open ends, directions on
// the circle, frequency bands, and a unit's verdict from its figures.
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "batch/csv.hpp"
#include "batch/limits.hpp"
#include "batch/verdict.hpp"

namespace {

using kolva_batch::Limit;
using kolva_batch::LimitsError;
using kolva_batch::parse_limits;

// The names parse_limits accepts as figures. A limit line that names anything else is refused, as
// 'peakdb' is below.
const std::vector<std::string> figures = {"peak_db", "peak_deg", "hpbw_deg", "null_deg",
                                          "centre_deg"};

Limit one(const std::string& line) {
    const auto limits = parse_limits("figure,min,max\n" + line + "\n", "L.csv", figures);
    EXPECT_EQ(limits.size(), 1u);
    return limits.at(0);
}

// The distance round the circle from a to b, anticlockwise, in [0, 360):
// worked here from the angles, to say whether a direction lies on an arc.
double arc(double a, double b) {
    // For angles in [0, 360) the difference lies between -360 and 360, so one added turn is
    // enough: from 355 to 5 it is -350, which becomes 10, and from 5 to 355 it stays 350.
    double d = b - a;
    while (d < 0) d += 360;
    while (d >= 360) d -= 360;
    return d;
}

TEST(Limits, DirectionsLieOnTheCircle) {
    struct Case {
        const char* line;
        double from, to; // the arc, in [0, 360)
    };
    const Case cases[] = {
        {"peak_deg,-5,5", 355, 5},
        {"peak_deg,355,5", 355, 5},
        {"peak_deg,355,365", 355, 5},
        {"null_deg,80,100", 80, 100},
        {"centre_deg,170,190", 170, 190},
        {"peak_deg,0,0", 0, 0},
        // Up the circle from min, the long way when min is above max.
        {"peak_deg,5,-5", 5, 355},
        {"null_deg,190,170", 190, 170},
    };
    for (const Case& c : cases) {
        const Limit l = one(c.line);
        EXPECT_TRUE(l.direction) << c.line;
        // Two turns either side of zero, since a limit must judge an angle the same however many
        // turns it carries. Steps of 0.25 are exact in binary, so the sweep lands exactly on the
        // ends of each arc.
        for (double v = -720; v <= 720; v += 0.25) {
            // fmod keeps the sign of its first argument, hence the added turn and the second fmod:
            // -5 becomes 355, while 5 becomes 365 and then 5 again.
            const double on = std::fmod(std::fmod(v, 360) + 360, 360);
            // An angle is on the arc when it is no further from the start than the end is, both
            // ends included. For 355 to 5 the arc is 10 long: 3 lies 8 along it and is inside, 350
            // lies 355 along it and is outside. For 0 to 0 only whole turns pass.
            const bool expected = arc(c.from, on) <= arc(c.from, c.to);
            EXPECT_EQ(l.holds(v), expected) << c.line << " at " << v;
        }
    }
}

TEST(Limits, OpenEndsAndFrequencyBands) {
    struct Case {
        const char* line;
        double value;
        double mhz;
        bool applies, holds;
    };
    // Finite ends belong to the range, for values and for frequencies alike, and a blank end
    // leaves that side open.
    const Case cases[] = {
        {"peak_db,,20", 19.9, 150, true, true},
        {"peak_db,,20", 20.0, 150, true, true},
        {"peak_db,,20", 20.001, 150, true, false},
        {"peak_db,-1,", -1.0, 150, true, true},
        {"peak_db,-1,", -1.001, 150, true, false},
        {"peak_db,,", -1e300, 150, true, true},
        // Blanks a spreadsheet leaves about a number, and a leading plus.
        {"peak_db, +1 ,\t2\t", 1.0, 150, true, true},
        {"peak_db, +1 ,\t2\t", 2.001, 150, true, false},
        {"peak_db, ,\t", 1e300, 150, true, true},
        {"hpbw_deg,60,90", 90.0, 150, true, true},
        {"hpbw_deg,60,90", 90.01, 150, true, false},
        {"hpbw_deg,60,90", 59.99, 150, true, false},
        // Widths are no directions: 400 degrees is no 40.
        {"hpbw_deg,0,50", 400, 150, true, false},
        {"hpbw_deg,60,90,145,155", 10, 145, true, false},
        {"hpbw_deg,60,90,145,155", 10, 155, true, false},
        {"hpbw_deg,60,90,145,155", 10, 144.99, false, false},
        {"hpbw_deg,60,90,145,155", 10, 155.01, false, false},
        {"hpbw_deg,60,90,,155", 10, 30, true, false},
        {"hpbw_deg,60,90,150,", 10, 3000, true, false},
    };
    for (const Case& c : cases) {
        const Limit l = one(c.line);
        EXPECT_FALSE(l.direction) << c.line;
        // The two questions are separate: holds looks at the value alone, so outside its band a
        // limit can still answer false. A caller has to ask applies_at first.
        EXPECT_EQ(l.applies_at(c.mhz), c.applies) << c.line << " at " << c.mhz;
        EXPECT_EQ(l.holds(c.value), c.holds) << c.line << " value " << c.value;
        // A missing figure fails even a limit with both ends open.
        EXPECT_FALSE(l.holds(std::nullopt)) << c.line;
    }
}

TEST(Limits, AFaultyFileNamesItsLine) {
    struct Case {
        const char* text;
        const char* error; // the start of the message
    };
    // Comments and blank lines count towards the line number, and the header may be left out. A
    // line has three fields or five; four are refused, because a band needs both its fields, even
    // if blank.
    const Case cases[] = {
        {"figure,min,max\npeak_db,1,2\npeakdb,1,2\n", "L.csv line 3: no figure 'peakdb'"},
        {"peak_db,x,2\n", "L.csv line 1: min is not a number: 'x'"},
        {"peak_db,1\n", "L.csv line 1: expected figure,min,max"},
        {"peak_db,1,2,3\n", "L.csv line 1: expected figure,min,max"},
        {"# a comment\n\npeak_db,3,2\n", "L.csv line 3: min is above max"},
        {"peak_db,1,2,160,150\n", "L.csv line 1: frequency_min_mhz is above"},
        {"peak_deg,,5\n", "L.csv line 1: a direction lies on the circle"},
        {"peak_deg,0,360\n",
         "L.csv line 1: a direction's arc from min to max must be less than a whole turn"},
        {"null_deg,-180,180\n", "L.csv line 1: a direction's arc from min to max must be"},
        {"peak_db,1,inf\n", "L.csv line 1: max is not a number"},
    };
    for (const Case& c : cases) {
        try {
            parse_limits(c.text, "L.csv", figures);
            // Reached only when parse_limits returns without throwing.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const LimitsError& e) {
            EXPECT_TRUE(e.text.starts_with(c.error)) << e.text;
        }
    }
    // Comments, blank lines, a header and CR LF line ends are no limits.
    EXPECT_EQ(parse_limits("figure,min,max\r\n# x\r\n\r\npeak_db,1,2\r\n", "L", figures).size(),
              1u);
}

kolva_batch::UnitResult ok_unit(const std::string& csv) {
    kolva_batch::UnitResult r;
    r.status = "ok";
    r.words = "OK";
    r.figures_csv = csv;
    return r;
}

TEST(Verdict, EveryRowAgainstTheLimitsThatApplyThere) {
    const std::vector<std::string> columns = {"peak_db", "peak_deg", "hpbw_deg"};
    // The second limit has no minimum and applies from 150 MHz upwards, so the 85.00 at 140 MHz is
    // not judged, while the 79.00 at 150 MHz is judged and passes.
    const auto limits = parse_limits("peak_deg,-5,5\nhpbw_deg,,80,150,\n", "L", columns);
    const std::string csv = "frequency_mhz,peak_db,peak_deg,hpbw_deg\n"
                            "140,1.0,358.00,85.00\n" // width outside, but not limited here
                            "150,1.0,6.00,79.00\n"   // direction outside
                            "160,1.0,0.00,\n";       // width missing
    const kolva_batch::UnitVerdict u = kolva_batch::judge("U", ok_unit(csv), limits, columns);
    ASSERT_EQ(u.rows.size(), 3u);
    EXPECT_TRUE(u.rows[0].pass) << u.rows[0].failed;
    EXPECT_FALSE(u.rows[1].pass);
    EXPECT_EQ(u.rows[1].failed, "peak_deg [-5, 5]: 6.00");
    EXPECT_FALSE(u.rows[2].pass);
    // Open ends print as nothing: no minimum before the comma, no upper frequency after the dash.
    EXPECT_EQ(u.rows[2].failed, "hpbw_deg [, 80] at 150- MHz: missing");
    EXPECT_FALSE(u.pass);
    // The missing width keeps its place as an empty string, so the figures stay in step with the
    // columns.
    EXPECT_EQ(u.rows[2].figures, (std::vector<std::string>{"1.0", "0.00", ""}));
}

TEST(Verdict, AStoppedRunHasARowPerFrequencyItRead) {
    kolva_batch::UnitResult r;
    r.status = "stopped";
    r.words = "ERROR IN FILE U\\0100.DAT / LINE NUMBER IS 6";
    r.frequencies_mhz = {140, 145.5};
    const auto u = kolva_batch::judge("a,b", r, {}, {"peak_db"});
    ASSERT_EQ(u.rows.size(), 2u);
    EXPECT_FALSE(u.pass);
    const std::string csv = kolva_batch::summary_csv({u}, {"peak_db"});
    EXPECT_EQ(csv, "directory,status,frequency_mhz,peak_db,verdict,failed\n"
                   "\"a,b\",stopped,140,,fail,ERROR IN FILE U\\0100.DAT / LINE NUMBER IS 6\n"
                   "\"a,b\",stopped,145.5,,fail,ERROR IN FILE U\\0100.DAT / LINE NUMBER IS 6\n");
    // With no frequency read the unit still gets one row, so it cannot drop out of the summary.
    r.frequencies_mhz.clear();
    EXPECT_EQ(kolva_batch::judge("U", r, {}, {"peak_db"}).rows.size(), 1u);
    // What the unit's process hands over comes back whole.
    const auto back = kolva_batch::parse_result(kolva_batch::result_text(r));
    EXPECT_EQ(back.status, r.status);
    EXPECT_EQ(back.words, r.words);
    EXPECT_TRUE(back.frequencies_mhz.empty());
    // An empty result counts as a crash, so a unit's process that ends without handing anything
    // over is not taken for a pass.
    EXPECT_EQ(kolva_batch::parse_result("").status, "crashed");
}

TEST(Csv, FieldsRoundTrip) {
    // The quoting a spreadsheet reads, written out by hand.
    const struct {
        std::string text, field;
    } forms[] = {
        {"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"", ""}};
    for (const auto& f : forms) {
        EXPECT_EQ(kolva_batch::csv_field(f.text), f.field);
        // The second field shows where the first one ends: a quoted comma must not split it, and
        // an empty first field must still be counted.
        const std::string line = f.field + ",z";
        EXPECT_EQ(kolva_batch::csv_fields(line), (std::vector<std::string>{f.text, "z"})) << line;
    }
}

} // namespace
