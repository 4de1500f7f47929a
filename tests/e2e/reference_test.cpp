// Calibrating the height series against the angle series: the first height
// series measured at the angle and height of an angle series sets the level
// and the phase of every height series.

#include <gtest/gtest.h>

#include <string>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

using e2e::records;
using e2e::run_kolva;
using e2e::Sample;
using e2e::TempDir;

TEST(e2eHeightCalibration, NoHeightSeriesWithATwinStopsTheRun) {
    struct Case {
        const char* what;
        const char* height_file;
        const char* height_and_angle; // as the echo line shows them
    };
    const Case cases[] = {
        {"height differs from HEIGHT", "000H010M.DAT", "      1.00      0.00"},
        {"no angle file at that angle", "090H015M.DAT", "      1.50     90.00"},
    };
    const std::vector<Sample> data = {{"100.0", "-1", "10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "5", "1.5"));
        t.write("ANT/0000.DAT", e2e::measurement_file(data));
        t.write(std::string("ANT/") + c.height_file, e2e::measurement_file(data));
        const auto run = run_kolva(t.path(), "ANT\n");
        const std::string angle_echo =
            "   1   100.000    -1.00000000    10.00000000      1.50      0.00\r\n";
        const std::string height_echo = "   1   100.000    -1.00000000    10.00000000" +
                                        std::string(c.height_and_angle) + "\r\n";
        EXPECT_EQ(run.console, e2e::prompt_text() + angle_echo + height_echo +
                                   records({"No reference for angle       0.0000000000000000"
                                            " height       0.0000000000000000"}));
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_FALSE(t.exists("ANT/CMPLXAMP.TXT"));
    }
}

TEST(e2eHeightCalibration, TwinRestoresLevelAndPhaseWorkedByHand) {
    // One angle series of 0 dB, 0 degrees; its twin measured 20 dB lower and
    // 30 degrees on: the twin comes back to (1, 0).
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "5", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file({{"100.0", "0", "0"}}));
    t.write("ANT/000H015M.DAT", e2e::measurement_file({{"100.0", "-20", "30"}}));
    run_kolva(t.path(), "ANT\n");
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"),
              records({"    2    1    3", "ANT", " 100.0000000000  MHz",
                       "   1.0000000000   0.0000000000   1.0000000000   0.0000000000",
                       "ANGLE VALUES:", "   0.0000000000   0.0000000000",
                       "HEIGHT VALUES:", "   1.5000000000   1.5000000000"}));
}

TEST(e2eHeightCalibration, WeightsPhaseJumpsAndTheFirstTwin) {
    // Two angle series and four height series over five frequencies. The twins
    // are 000H015M and 045H015M (first in series order is used); at the third
    // frequency the twin is more than a quarter turn off and is not accepted,
    // and at the fourth its phase lies across the cut at 180 degrees.
    const std::vector<Sample> ref0 = {{"100.0", "0", "0"},
                                      {"110.0", "-1", "10"},
                                      {"120.0", "-2", "20"},
                                      {"130.0", "-1", "179"},
                                      {"140.0", "-0.5", "-30"}};
    const std::vector<Sample> ref45 = {{"100.0", "-3", "5"},
                                       {"110.0", "-3", "15"},
                                       {"120.0", "-3", "25"},
                                       {"130.0", "-3", "35"},
                                       {"140.0", "-3", "45"}};
    const std::vector<Sample> twin = {{"100.0", "-10", "12"},
                                      {"110.0", "-11", "24"},
                                      {"120.0", "-12", "150"},
                                      {"130.0", "-11", "-172"},
                                      {"140.0", "-10.5", "-15"}};
    const std::vector<Sample> second_twin = {{"100.0", "-4", "80"},
                                             {"110.0", "-4", "80"},
                                             {"120.0", "-4", "80"},
                                             {"130.0", "-4", "80"},
                                             {"140.0", "-4", "80"}};
    const std::vector<Sample> low = {
        {"100.0", "-20", "1"}, {"110.0", "-21", "2"}, {"120.0", "-22", "3"}, {"130.0", "-23", "4"}};
    const std::vector<Sample> high = {{"100.0", "-5", "-100"},
                                      {"110.0", "-6", "-110"},
                                      {"120.0", "-7", "-120"},
                                      {"130.0", "-8", "-130"},
                                      {"140.0", "-9", "-140"}};
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.2", "15", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(ref0));
    t.write("ANT/0450.DAT", e2e::measurement_file(ref45));
    t.write("ANT/090H000M.DAT", e2e::measurement_file(low));
    t.write("ANT/045H015M.DAT", e2e::measurement_file(second_twin));
    t.write("ANT/000H015M.DAT", e2e::measurement_file(twin));
    t.write("ANT/180H015M.DAT", e2e::measurement_file(high));
    const auto expected = e2e::expect_run(
        "ANT", 0.2, {{0.0, 1.5, ref0}, {45.0, 1.5, ref45}},
        {{90.0, 0.0, low}, {0.0, 1.5, twin}, {45.0, 1.5, second_twin}, {180.0, 1.5, high}});
    e2e::expect_run_matches(t, expected);
}

} // namespace
