// The figures of the shipped example antenna. Its generator
// (examples/make_dipole.cpp) puts a dipole broadside to the transmitter at
// turntable angle 0, with its phase centre 0.25 m from the turntable axis
// on that side (the phase term k 0.25 cos(angle)); its ends, and so its
// nulls, face the transmitter at 90 and 270 degrees. The scatter that fills
// the nulls moves the apparent centre by about 1.5 cm.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "pattern/figures.hpp"
#include "plot/plot_support.hpp"

namespace {

constexpr double axis_offset_m = 0.25;
constexpr double broadside_deg = 0;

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
        EXPECT_EQ(*f.peak_deg, broadside_deg);
        EXPECT_TRUE(*f.null_deg == 90 || *f.null_deg == 270) << *f.null_deg;
        // A dipole's half-power width lies between the 78 degrees of a
        // half-wave dipole and the 90 of a short one: this one is 0.95 m,
        // 0.44 to 0.51 wavelengths over 140 to 160 MHz.
        ASSERT_TRUE(f.half_power);
        EXPECT_GE(f.half_power->width_deg, 78 - 1);
        EXPECT_LE(f.half_power->width_deg, 90);
    }
}

} // namespace
