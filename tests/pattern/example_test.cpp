// The figures of the shipped example antenna. Its generator
// (examples/make_dipole.cpp) puts a dipole broadside to the transmitter at
// turntable angle 0, with its phase centre 0.25 m from the turntable axis
// on that side (the phase term k 0.25 cos(angle)); its ends, and so its
// nulls, face the transmitter at 90 and 270 degrees. The scatter that fills
// the nulls moves the apparent centre by about 1.5 cm.
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "pattern/figures.hpp"
#include "plot/plot_support.hpp"

namespace {

constexpr double axis_offset_m = 0.25;
constexpr double broadside_deg = 0;

// The deepest points of the example's continuous pattern on either side,
// worked from its physics: the field of a 0.95 m thin dipole, psi from its
// axis, plus the scatter 0.03 e^{0.7 i} that fills its nulls (the ground
// rays and the offset multiply the whole field, so they move no null). The
// real element field changes sign through each null, so the scatter's real
// part shifts the deepest point off each end of the dipole, by the same
// depth at both ends; found by a fine scan of each half turn and
// golden-section refinement.
std::vector<double> deepest_example_angles(double mhz) {
    const double pi = std::acos(-1.0);
    const double k = 2 * pi * mhz / 299.792458;
    const auto magnitude = [&](double angle_deg) {
        const double psi = angle_deg * pi / 180 + pi / 2;
        const double half = k * 0.95 / 2;
        const double element = (std::cos(half * std::cos(psi)) - std::cos(half)) / std::sin(psi);
        return std::abs(element + 0.03 * std::exp(std::complex<double>(0, 0.7)));
    };
    std::vector<double> deepest;
    for (const double from : {0.0, 180.0}) {
        double best = from + 0.005;
        for (double a = from + 0.005; a < from + 180; a += 0.01) {
            if (magnitude(a) < magnitude(best)) best = a;
        }
        double lo = best - 0.01, hi = best + 0.01;
        const double g = (std::sqrt(5.0) - 1) / 2;
        while (hi - lo > 1e-9) {
            const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
            if (magnitude(x1) < magnitude(x2)) {
                hi = x2;
            } else {
                lo = x1;
            }
        }
        deepest.push_back(0.5 * (lo + hi));
    }
    return deepest;
}

TEST(Example, PhaseCentreAndPattern) {
    std::string error;
    const auto file = kolva_plot::read_cmplxamp(plot_test::example_file(), error);
    ASSERT_TRUE(file) << error;
    const std::size_t n = kolva_plot::angle_series_count(*file);
    ASSERT_EQ(n, 36u);
    ASSERT_EQ(file->frequency_count(), 5u);
    const std::vector<double> angles(file->angles_deg.begin(), file->angles_deg.begin() + 36);
    for (std::size_t j = 0; j < file->frequency_count(); ++j) {
        SCOPED_TRACE(file->frequencies_mhz[j]);
        const std::vector<std::complex<double>> row(file->amplitudes[j].begin(),
                                                    file->amplitudes[j].begin() + 36);
        const kolva_pattern::Figures f =
            kolva_pattern::figures(angles, row, file->frequencies_mhz[j]);
        EXPECT_EQ(f.missing, 0u);
        ASSERT_TRUE(f.centre);
        EXPECT_NEAR(f.centre->distance_m, axis_offset_m, 0.02);
        EXPECT_NEAR(std::remainder(f.centre->direction_deg - broadside_deg, 360.0), 0, 1.0);
        ASSERT_TRUE(f.peak_deg && f.null_deg);
        // The example's cuts are band-limited: the figures come from the
        // continuous pattern, whose peak is broadside and whose nulls lie
        // along the dipole.
        EXPECT_EQ(f.method, kolva_pattern::Method::modes) << f.reconstruction.reason;
        EXPECT_NEAR(std::remainder(*f.peak_deg - broadside_deg, 360.0), 0, 0.05);
        double off = 360;
        for (const double deepest : deepest_example_angles(file->frequencies_mhz[j])) {
            off = std::min(off, std::abs(std::remainder(*f.null_deg - deepest, 360.0)));
        }
        EXPECT_LE(off, 0.05) << *f.null_deg;
        // A dipole's half-power width lies between the 78 degrees of a
        // half-wave dipole and the 90 of a short one: this one is 0.95 m,
        // 0.44 to 0.51 wavelengths over 140 to 160 MHz.
        ASSERT_TRUE(f.half_power);
        EXPECT_GE(f.half_power->width_deg, 78 - 1);
        EXPECT_LE(f.half_power->width_deg, 90);
    }
}

} // namespace
