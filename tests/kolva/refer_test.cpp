// Reference processing on hand-made stores: the worked cases of an antenna
// engineer checking normalisation, the path phase and the height calibration.
#include <cmath>
#include <complex>
#include <memory>

#include <gtest/gtest.h>

#include "kolva/run.hpp"
#include "support/console_capture.hpp"

namespace {

using std::polar;
constexpr double pi = 3.141592653589793;

struct ReferTest : ::testing::Test {
    testing_support::ConsoleCapture capture;
    std::unique_ptr<kolva::Run> run = std::make_unique<kolva::Run>(capture.console());
    kolva::Store& s = run->store;

    // Adds a series at the given angle and height.
    int add(double angle, double height) {
        ++s.NSER;
        s.ANG[s.NSER] = angle;
        s.HGT[s.NSER] = height;
        return s.NSER;
    }
};

TEST_F(ReferTest, FourAngleSeriesOfMagnitudeOneComeOutWithMagnitudeTwo) {
    s.NFRQ = 1;
    s.FRQ[1] = 150.0;
    for (int k = 0; k < 4; ++k) s.CAMP[1][add(10.0 * k, 2.0)] = polar(1.0, 0.3 * k);
    s.NANG = 4;
    kolva::refer(*run);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_DOUBLE_EQ(std::abs(s.CAMP[1][k]), 2.0) << k;
        EXPECT_NEAR(std::arg(s.CAMP[1][k]), 0.3 * (k - 1), 1e-15) << k;
    }
}

TEST_F(ReferTest, PathPhaseMovesTheReferenceByPathOverWavelength) {
    struct Case {
        double plen;
        double expected_phase;
    } cases[] = {{0.0, 0.0}, {0.25, pi / 2}, {1.0, 0.0}};
    for (const Case& c : cases) {
        s = {};
        run->PLEN = c.plen;
        s.NFRQ = 1;
        s.FRQ[1] = 299.8; // a wavelength of one metre
        s.CAMP[1][add(0.0, 2.0)] = {1.0, 0.0};
        s.NANG = 1;
        kolva::refer(*run);
        EXPECT_NEAR(std::abs(s.CAMP[1][1]), 1.0, 1e-15) << c.plen;
        EXPECT_NEAR(std::remainder(std::arg(s.CAMP[1][1]) - c.expected_phase, 2 * pi), 0.0, 1e-12)
            << c.plen;
    }
}

TEST_F(ReferTest, NegligibleAmplitudeTakesPhaseZeroAndZeroStaysZero) {
    s.NFRQ = 1;
    s.FRQ[1] = 100.0;
    s.CAMP[1][add(0.0, 2.0)] = {1.0, 0.0};
    s.CAMP[1][add(10.0, 2.0)] = {0.0, 1.0E-26}; // phase pi/2, but too small to count
    s.CAMP[1][add(20.0, 2.0)] = {0.0, 0.0};
    s.NANG = 3;
    run->PLEN = 0.25;
    kolva::refer(*run);
    const double norm = 1.0 / 3.0;
    const std::complex<double> tiny = s.CAMP[1][2];
    EXPECT_NEAR(std::arg(tiny), (((pi * 2.0) * 0.25) * 100.0) / 299.8, 1e-12);
    EXPECT_NEAR(std::abs(tiny), 1.0E-26 / norm, 1e-40);
    EXPECT_EQ(s.CAMP[1][3], std::complex<double>(0.0, 0.0));
}

// A height scan whose receiver chain has a level and phase of its own.
struct CalibrationTest : ReferTest {
    int reference = 0, matched = 0, other = 0;

    void SetUp() override {
        reference = add(0.0, 2.0); // the angle series at 0 degrees and HEIGHT 2.0 m
        add(90.0, 2.0);
        s.NANG = 2;
        other = add(0.0, 1.5);
        matched = add(0.0, 2.0);
    }
    // One frequency of the four series. With both angle series of magnitude
    // n = sqrt(2) the norm is 1, so normalisation leaves every series as it is.
    void frequency(int f, std::complex<double> ref, std::complex<double> second,
                   std::complex<double> h, std::complex<double> o) {
        s.NFRQ = std::max(s.NFRQ, f);
        s.FRQ[f] = 100.0 + f;
        s.CAMP[f][reference] = ref;
        s.CAMP[f][2] = second;
        s.CAMP[f][matched] = h;
        s.CAMP[f][other] = o;
    }
};

TEST_F(CalibrationTest, LevelFactorFromSummedPowersScalesEveryHeightSeries) {
    // After normalisation the reference has power 4.0 at one frequency and the
    // matched height series 1.0: the level factor is 2.0.
    // The norm is sqrt(4 + 0) / 2 = 1.
    frequency(1, {2.0, 0.0}, {0.0, 0.0}, {1.0, 0.0}, {0.5, 0.0});
    kolva::refer(*run);
    EXPECT_NEAR(s.CAMP[1][matched].real(), 2.0, 1e-14);
    EXPECT_NEAR(s.CAMP[1][other].real(), 1.0, 1e-14);
    // The angle series keep the values of the normalisation.
    EXPECT_NEAR(s.CAMP[1][reference].real(), 2.0, 1e-14);
}

TEST_F(CalibrationTest, PhaseOffsetWeighsEachFrequencyWithRunningPowerTotals) {
    // Equal powers on both sides at both frequencies (level factor 1.0),
    // phase differences 0.1 and 0.3: the second frequency weighs twice the
    // first, D = 1.4 / 6.0, not the 0.2 of equal weights.
    const double n = std::sqrt(2.0);
    frequency(1, polar(n, 0.0), polar(n, 0.0), polar(n, 0.1), polar(n, 0.5));
    frequency(2, polar(n, 0.0), polar(n, 0.0), polar(n, 0.3), polar(n, 0.5));
    kolva::refer(*run);
    const double d = 1.4 / 6.0;
    EXPECT_NEAR(std::arg(s.CAMP[1][matched]), 0.1 - d, 1e-14);
    EXPECT_NEAR(std::arg(s.CAMP[2][matched]), 0.3 - d, 1e-14);
    EXPECT_NEAR(std::arg(s.CAMP[1][other]), 0.5 - d, 1e-14);
    EXPECT_NEAR(std::abs(s.CAMP[2][matched]), n, 1e-14);
}

TEST_F(CalibrationTest, PhasesAcrossTheCutAtPiAreAcceptedAndDistantOnesOnlyWeigh) {
    const double n = std::sqrt(2.0);
    // Frequency 1: h = 3.0, r = -3.0, a difference of about -0.2832 after a
    // full turn is taken off. Frequency 2: two radians apart, not accepted,
    // but its powers raise the weight of frequency 3 (difference 0.1).
    frequency(1, polar(n, -3.0), polar(n, 0.0), polar(n, 3.0), polar(n, 0.0));
    frequency(2, polar(n, 0.0), polar(n, 0.0), polar(n, 2.0), polar(n, 0.0));
    frequency(3, polar(n, 0.0), polar(n, 0.0), polar(n, 0.1), polar(n, 0.0));
    kolva::refer(*run);
    const double diff1 = (3.0 - 2 * pi) - (-3.0);
    const double d = (2.0 * diff1 + 6.0 * 0.1) / (2.0 + 6.0);
    EXPECT_NEAR(std::arg(s.CAMP[3][matched]), 0.1 - d, 1e-12);
    EXPECT_NEAR(std::arg(s.CAMP[2][matched]), 2.0 - d, 1e-12);
}

TEST_F(CalibrationTest, OnlyTheFirstTwinInSeriesOrderCalibrates) {
    // A second height series at 90 degrees and 2.0 m also has a twin; the
    // one at 0 degrees comes first and alone sets the offset of 0.3.
    const int late = add(90.0, 2.0);
    const double n = std::sqrt(2.0);
    frequency(1, polar(n, 0.0), polar(n, 0.0), polar(n, 0.3), polar(n, 0.3));
    s.CAMP[1][late] = polar(n, 1.0);
    kolva::refer(*run);
    EXPECT_NEAR(std::arg(s.CAMP[1][matched]), 0.0, 1e-14);
    EXPECT_NEAR(std::arg(s.CAMP[1][late]), 0.7, 1e-14);
}

// One frequency, series 1 to nang from angle files and the rest from a
// height scan.
struct OneFrequency {
    testing_support::ConsoleCapture capture;
    std::unique_ptr<kolva::Run> run = std::make_unique<kolva::Run>(capture.console());
    kolva::Store& s = run->store;

    OneFrequency(int nser, int nang) {
        s.NSER = nser;
        s.NANG = nang;
        s.NFRQ = 1;
        s.FRQ[1] = 100.0;
    }
};

TEST(ReferFaults, NoTwinStopsWithTheZerosOfTheSlotBehindTheLastSeries) {
    OneFrequency one(2, 1);
    auto& [capture, run, s] = one;
    s.ANG[1] = 0.0;
    s.HGT[1] = 2.0;
    s.ANG[2] = 0.0;
    s.HGT[2] = 1.5;
    s.CAMP[1][1] = s.CAMP[1][2] = {1.0, 0.0};
    EXPECT_THROW(kolva::refer(*run), textio::Stop);
    EXPECT_EQ(capture.output(), "No reference for angle       0.0000000000000000 height       "
                                "0.0000000000000000\r\n");
}

// Divisions that no measurement guards end the run rather than writing
// "nan" into CMPLXAMP.TXT.
TEST(ReferFaults, ZeroDivisorsAndOverflowEndWithTheRunTimeReport) {
    struct Case {
        const char* what;
        int nang;
        std::complex<double> angle_value;
        const char* group;
        int number;
    } cases[] = {
        {"no angle series", 0, {1.0, 0.0}, "KO", 1},
        {"angle series all zero", 1, {0.0, 0.0}, "KO", 1},
        {"power beyond the double range", 1, {1e200, 0.0}, "KO", 2},
    };
    for (const Case& c : cases) {
        OneFrequency one(2, c.nang);
        auto& [capture, run, s] = one;
        s.CAMP[1][1] = c.angle_value;
        s.CAMP[1][2] = {1.0, 0.0};
        try {
            kolva::refer(*run);
            ADD_FAILURE() << c.what << ": no report";
        } catch (const textio::RunReport& r) {
            EXPECT_EQ(std::string(r.group, 2), c.group) << c.what;
            EXPECT_EQ(r.number, c.number) << c.what;
        }
    }
}

TEST(ReferFaults, NoAcceptedFrequencyIsADivisionByZero) {
    OneFrequency one(2, 1);
    auto& [capture, run, s] = one;
    s.HGT[1] = s.HGT[2] = 2.0;
    s.CAMP[1][1] = {1.0, 0.0};
    s.CAMP[1][2] = std::polar(1.0, 2.0); // two radians from its twin: not trusted
    try {
        kolva::refer(*run);
        FAIL() << "no report";
    } catch (const textio::RunReport& r) {
        EXPECT_EQ(r.message(), "floating-point divide by zero");
    }
}

} // namespace
