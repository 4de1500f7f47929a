// The figures of patterns computed from formulas, written to CMPLXAMP.TXT
// with its ten decimals and read back: every expected value is worked out
// from the formula (pattern_model.hpp), with the tolerance that the angle
// step allows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pattern/figures.hpp"
#include "pattern/has_data.hpp"
#include "pattern/wavenumber.hpp"
#include "pattern_model.hpp"
#include "plot/plot_support.hpp"

namespace {

using namespace pattern_test;
using kolva_pattern::Figures;

// The file's ten decimals move a level by far less than this.
constexpr double written_db = 1e-6;
constexpr double written_deg = 1e-6;

// Writes the model as CMPLXAMP.TXT, reads it back and takes the figures
// read off the samples (their rules hold whenever a cut fails the sampling
// check).
Figures figures_of(const Model& m, const std::vector<double>& angles) {
    const std::string bytes = plot_test::cmplxamp_bytes(file_of({m}, angles));
    std::string error;
    const auto file = kolva_plot::read_cmplxamp(bytes, error);
    EXPECT_TRUE(file) << error;
    if (!file) return {};
    return kolva_pattern::sample_figures(
        kolva_pattern::make_cut(file->angles_deg, file->amplitudes[0]), file->frequencies_mhz[0]);
}

void check_beam(const char* what, const std::optional<kolva_pattern::Beam>& got,
                const ExpectedBeam& want, const Model& m) {
    if (!want.width) {
        EXPECT_FALSE(got) << what << " should be absent, got " << got->width_deg;
        return;
    }
    ASSERT_TRUE(got) << what << " absent";
    EXPECT_NEAR(got->width_deg, *want.width, want.tolerance) << what;
    // The two edges lie on either side of the peak, width apart.
    EXPECT_NEAR(turn(got->last_deg - got->first_deg), turn(got->width_deg), 1e-9) << what;
    const double peak = turn(m.peak_deg);
    const double up = turn(got->last_deg - peak);
    const double down = turn(peak - got->first_deg);
    EXPECT_NEAR(up, down, want.tolerance) << what << ": symmetric shapes have centred beams";
}

struct Case {
    double step;
    double peak_deg;
    double sector_half; // 0 for a full turn
};

std::string describe(const Model& m, const Case& c) {
    return m.shape.name + " step " + std::to_string(c.step) + " peak " +
           std::to_string(c.peak_deg) +
           (c.sector_half > 0 ? " sector +-" + std::to_string(c.sector_half) : " full turn");
}

TEST(Figures, PatternsFromFormulas) {
    const Case cases[] = {
        {10, 0, 0},  {10, 30, 0},  {10, 350, 0},  {5, 0, 0},    {5, 30, 0},
        {5, 350, 0}, {10, 30, 60}, {10, 350, 60}, {5, 350, 50},
    };
    for (const Shape& shape : shapes()) {
        for (const Case& c : cases) {
            Model m;
            m.shape = shape;
            m.peak_deg = c.peak_deg;
            const std::vector<double> angles =
                c.sector_half > 0 ? sector(c.peak_deg, c.sector_half, c.step) : full_turn(c.step);
            SCOPED_TRACE(describe(m, c));
            const Figures f = figures_of(m, angles);
            EXPECT_EQ(f.measured, angles.size());
            EXPECT_EQ(f.missing, 0u);

            // The peak: the largest magnitude as stored, at the shape's
            // peak (a field cos has a second, equal peak half a turn away).
            ASSERT_TRUE(f.peak_db && f.peak_deg);
            EXPECT_NEAR(*f.peak_db, 20 * std::log10(m.magnitude(m.peak_deg)), written_db);
            if (shape.name == "cos") {
                EXPECT_NEAR(std::fmod(apart(*f.peak_deg, m.peak_deg), 180.0), 0, written_deg);
            } else if (shape.name != "constant") {
                EXPECT_NEAR(apart(*f.peak_deg, m.peak_deg), 0, written_deg);
            }

            check_beam("half-power width", f.half_power,
                       expected_beam(m, angles, -10 * std::log10(2.0), c.step), m);
            check_beam("-10 dB width", f.tenth_power, expected_beam(m, angles, -10, c.step), m);

            // Front to back: the back is a sample of every full turn here,
            // and outside every sector.
            if (c.sector_half > 0) {
                EXPECT_FALSE(f.front_to_back_db);
            } else {
                ASSERT_TRUE(f.front_to_back_db);
                EXPECT_NEAR(*f.front_to_back_db, -m.level_db(*f.peak_deg + 180), written_db);
            }

            // The null: the lowest level among the samples.
            double lowest = 0;
            for (const double a : angles) lowest = std::min(lowest, m.level_db(a));
            ASSERT_TRUE(f.null_db && f.null_deg && f.ripple_db);
            EXPECT_NEAR(*f.null_db, lowest, written_db);
            EXPECT_NEAR(m.level_db(*f.null_deg), lowest, written_db);
            EXPECT_NEAR(*f.ripple_db, -lowest, written_db);

            // The phase centre, exactly as placed: the model's phase is the
            // fit's own model, so only the written decimals remain.
            ASSERT_TRUE(f.centre);
            EXPECT_NEAR(f.centre->distance_m, m.centre_m, 1e-3);
            EXPECT_NEAR(apart(f.centre->direction_deg, m.centre_deg), 0, 0.5);
            EXPECT_LT(f.centre->rms_deg, 1e-3);
            for (const std::size_t i : f.centre->lobe) {
                EXPECT_GE(m.level_db(angles[i]), -10 - written_db) << "outside the main lobe";
            }
        }
    }
}

// The answers of the shapes in closed form, for a check of the model that
// the test above relies on (without the floor that fills the nulls).
TEST(Figures, ClosedFormsOfTheShapes) {
    const auto width = [](const std::string& name, double level) {
        Model m;
        for (const Shape& s : shapes()) {
            if (s.name == name) m.shape = s;
        }
        m.floor = 0;
        return 2 * *crossing(m, level, +1, 180);
    };
    const double half = -10 * std::log10(2.0);
    EXPECT_NEAR(width("cos", half), 90, 1e-9);
    EXPECT_NEAR(width("cos", -10), 2 * std::acos(std::pow(10, -0.5)) / deg, 1e-9);
    EXPECT_NEAR(width("cos", -10), 143.13, 0.005);
    EXPECT_NEAR(width("cardioid", half), 2 * std::acos(std::sqrt(2.0) - 1) / deg, 1e-9);
    EXPECT_NEAR(width("cardioid", half), 131.06, 0.005);
    Model m;
    m.shape = shapes()[2];
    m.floor = 0;
    EXPECT_NEAR(-m.level_db(180), 20 * std::log10(3.0), 1e-12);
    EXPECT_NEAR(-m.level_db(180), 9.54, 0.005);
}

// Crossings that fall between samples, where the tolerance is the bound
// and not the written decimals: a cardioid sampled at 3, 13, ... degrees
// from its peak at 0 puts its half-power points (true offset 65.53) between
// the samples at 63 and 73, and at -57 and -67.
TEST(Figures, CrossingBetweenSamplesWithinTheBound) {
    Model m;
    m.shape = shapes()[1];
    m.peak_deg = 0;
    std::vector<double> angles;
    for (int i = 0; i < 36; ++i) angles.push_back(3 + 10.0 * i);
    const Figures f = figures_of(m, angles);
    ASSERT_TRUE(f.half_power && f.peak_deg);
    EXPECT_EQ(*f.peak_deg, 3);
    // Linear interpolation in dB of the formula's levels, relative to the
    // sample at 3.
    const auto L = [&](double a) { return m.level_db(a) - m.level_db(3); };
    const double t = -10 * std::log10(2.0);
    const double up = 63 + 10 * (L(63) - t) / (L(63) - L(73));
    const double down = -57 - 10 * (L(-57) - t) / (L(-57) - L(-67));
    EXPECT_NEAR(f.half_power->width_deg, up - down, 1e-6);
    EXPECT_NEAR(f.half_power->last_deg, up, 1e-6);
    EXPECT_NEAR(f.half_power->first_deg, 360 + down, 1e-6);
    // The true width lies within the bound that the 10 degree step gives
    // on each side (about 0.2 degree here), plus the 0.006 dB by which the
    // sample at 3 lies below the true peak (0.02 degree of slope).
    const double true_width = 2 * std::acos(std::sqrt(2.0) - 1) / deg;
    const double bound =
        crossing_bound_deg(m, 65.53 - 3, +1, 10) + crossing_bound_deg(m, 65.53 + 3, -1, 10);
    EXPECT_NEAR(f.half_power->width_deg, true_width, bound + 0.05);
}

// Three points fit any phases exactly and so say nothing about a phase
// centre; four are the fewest.
TEST(Figures, FewestPointsForAPhaseCentre) {
    Model m;
    m.shape = shapes()[3];
    EXPECT_FALSE(figures_of(m, {0, 10, 20}).centre);
    const Figures four = figures_of(m, {0, 10, 20, 30});
    ASSERT_TRUE(four.centre);
    EXPECT_NEAR(four.centre->distance_m, 0.3, 1e-3);
    EXPECT_NEAR(four.centre->direction_deg, 30, 0.5);
    EXPECT_EQ(four.centre->lobe.size(), 4u);
}

// The main lobe stops where the level falls below 10 dB under the peak:
// beyond the nulls of a cos pattern the phase turns by half a turn, and a
// fit that took those points in would not find the centre.
TEST(Figures, MainLobeIsTheRunWithinTenDecibels) {
    Model m;
    m.shape = shapes()[0];
    m.peak_deg = 350;
    m.scale = 1;
    const Figures f = figures_of(m, full_turn(10));
    ASSERT_TRUE(f.centre);
    // cos falls to -10 dB at 71.57 degrees: 70 is in, 80 is out.
    std::vector<double> lobe_angles;
    for (const std::size_t i : f.centre->lobe) lobe_angles.push_back(full_turn(10)[i]);
    const double peak = *f.peak_deg;
    std::vector<double> want;
    for (int d = -70; d <= 70; d += 10) want.push_back(turn(peak + d));
    EXPECT_EQ(lobe_angles, want);
}

// The phase centre's direction follows the turntable's angles: a centre
// towards 200 degrees of a pattern that peaks at 20 lies behind the axis.
TEST(Figures, DirectionConvention) {
    struct Placement {
        double r, alpha;
    };
    for (const Placement p :
         {Placement{0.3, 30}, Placement{0.05, 200}, Placement{0.12, 300}, Placement{0.0001, 90}}) {
        Model m;
        m.shape = shapes()[1];
        m.peak_deg = 20;
        m.centre_m = p.r;
        m.centre_deg = p.alpha;
        const Figures f = figures_of(m, full_turn(5));
        ASSERT_TRUE(f.centre);
        EXPECT_NEAR(f.centre->distance_m, p.r, 1e-5);
        // The direction of a centre 0.1 mm off the axis rests on phase
        // differences of about 0.04 degree, against written decimals of 1e-8 degree.
        EXPECT_NEAR(apart(f.centre->direction_deg, p.alpha), 0, 0.01) << p.alpha;
        // The fitted phase is largest at the centre's direction.
        EXPECT_GT(kolva_pattern::fitted_phase_deg(*f.centre, p.alpha),
                  kolva_pattern::fitted_phase_deg(*f.centre, p.alpha + 10));
    }
}

TEST(Figures, WavenumberUsesTheProgramsWavelength) {
    EXPECT_NEAR(kolva_pattern::wavenumber_per_m(299.8), 2 * pi, 1e-12);
    EXPECT_NEAR(kolva_pattern::wavenumber_per_m(149.9), pi, 1e-12);
}

} // namespace

namespace {

// The weighted least-squares fit is the one whose residuals e_i are
// orthogonal, under the weights, to each of its three terms:
//   sum w_i e_i = sum w_i e_i cos(theta_i) = sum w_i e_i sin(theta_i) = 0,
// which no other choice of (phi0, a, b) satisfies. A phase with a ripple
// that the model cannot follow leaves residuals to check that on.
TEST(Figures, FitIsThePowerWeightedLeastSquares) {
    Model m;
    m.shape = shapes()[1];
    m.peak_deg = 40;
    std::vector<double> angles = full_turn(5);
    kolva_plot::ComplexAmplitudeFile file = file_of({m}, angles);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        file.amplitudes[0][i] *= std::polar(1.0, 8 * deg * std::sin(7 * angles[i] * deg));
    }
    const std::vector<std::complex<double>>& row = file.amplitudes[0];
    const Figures f = kolva_pattern::figures(angles, row, m.mhz);
    ASSERT_TRUE(f.centre);
    double sum[3] = {0, 0, 0};
    double scale = 0, we2 = 0, w_total = 0;
    double previous = 0;
    for (std::size_t n = 0; n < f.centre->lobe.size(); ++n) {
        const std::size_t i = f.centre->lobe[n];
        const double w = std::norm(row[i]);
        // The measured phase on the branch of the fitted curve.
        const double fit = kolva_pattern::fitted_phase_deg(*f.centre, angles[i]);
        double measured = std::arg(row[i]) / deg;
        measured += 360 * std::round((fit - measured) / 360);
        if (n > 0) {
            EXPECT_LT(std::fabs(measured - previous), 180);
        }
        previous = measured;
        const double e = measured - fit;
        sum[0] += w * e;
        sum[1] += w * e * std::cos(angles[i] * deg);
        sum[2] += w * e * std::sin(angles[i] * deg);
        scale += w * std::fabs(e);
        we2 += w * e * e;
        w_total += w;
    }
    ASSERT_GT(scale, 1); // the ripple leaves residuals
    for (const double s : sum) EXPECT_NEAR(s / scale, 0, 1e-9);
    EXPECT_NEAR(f.centre->rms_deg, std::sqrt(we2 / w_total), 1e-9);
}

// A back direction between two samples: 35 angles round the circle put the
// back of the sample at 0 between those at 174.86 and 185.14 degrees.
TEST(Figures, FrontToBackInterpolatedBetweenSamples) {
    Model m;
    m.shape = shapes()[2];
    std::vector<double> angles;
    const double step = 360.0 / 35;
    for (int i = 0; i < 35; ++i) angles.push_back(i * step);
    const Figures f = figures_of(m, angles);
    ASSERT_TRUE(f.front_to_back_db);
    // The two neighbours lie symmetrically about 180, so the line between
    // their levels is their level.
    EXPECT_NEAR(*f.front_to_back_db, -m.level_db(17 * step), written_db);
    // Within the interpolation bound of the true 20 log10(3).
    double most_curved = 0;
    for (double d = 17 * step; d <= 18 * step; d += 0.01) {
        const double h = 1e-3;
        most_curved = std::max(
            most_curved, std::fabs(m.level_db(d + h) - 2 * m.level_db(d) + m.level_db(d - h)) /
                             (h * deg * h * deg));
    }
    const double bound = (step * deg) * (step * deg) / 8 * most_curved;
    EXPECT_NEAR(*f.front_to_back_db, 20 * std::log10(3.0), bound + written_db);
    EXPECT_GT(bound, 0.01); // the interpolation is really tested

    // Turned by 2 degrees against the samples, the back of the peak sample
    // (at 2) lies 5.14 degrees past one neighbour and 5.14 short of the
    // other, whose levels differ: the level there is the straight line
    // between theirs.
    std::vector<double> turned;
    for (const double a : angles) turned.push_back(a + 2);
    const Figures g = figures_of(m, turned);
    ASSERT_TRUE(g.front_to_back_db && g.peak_deg);
    ASSERT_EQ(*g.peak_deg, 2);
    const double a = turned[17], b = turned[18];
    const double back = m.level_db(a) + (m.level_db(b) - m.level_db(a)) * (182 - a) / (b - a);
    ASSERT_GT(std::fabs(m.level_db(b) - m.level_db(a)), 0.01);
    EXPECT_NEAR(*g.front_to_back_db, m.level_db(2) - back, written_db);
}

// Series with no data at a frequency (an exact zero) take no part: the
// figures are those of the others. One angle without data is bridged by its
// neighbours; two in a row leave a gap that no crossing may span.
TEST(Figures, SeriesWithoutData) {
    Model m;
    m.shape = shapes()[0];
    m.peak_deg = 0;
    const std::vector<double> angles = full_turn(10);
    const auto with_holes = [&](std::vector<double> holes) {
        std::vector<std::complex<double>> v;
        for (const double a : angles) {
            const bool hole = std::find(holes.begin(), holes.end(), a) != holes.end();
            v.push_back(hole ? std::complex<double>(0, 0) : m.value(a));
        }
        return kolva_pattern::sample_figures(kolva_pattern::make_cut(angles, v), m.mhz);
    };
    const Figures all = with_holes({});
    ASSERT_TRUE(all.half_power && all.tenth_power);

    // One hole inside the half-power beam's step (40 to 50): the crossing
    // is now interpolated from 40 to 60, and the beam stays.
    const Figures one = with_holes({50});
    EXPECT_EQ(one.missing, 1u);
    EXPECT_EQ(one.measured, 35u);
    ASSERT_TRUE(one.half_power);
    const double t = -10 * std::log10(2.0);
    const double up = 40 + 20 * (m.level_db(40) - t) / (m.level_db(40) - m.level_db(60));
    EXPECT_NEAR(one.half_power->last_deg, up, 1e-9);

    // Two in a row (50 and 60): the walk from the peak meets the gap before
    // either level, so neither width is given.
    const Figures two = with_holes({50, 60});
    EXPECT_EQ(two.missing, 2u);
    EXPECT_FALSE(two.half_power);
    EXPECT_FALSE(two.tenth_power);
    // The main lobe ends at the gap: no phase through it.
    ASSERT_TRUE(two.centre);
    EXPECT_NEAR(two.centre->distance_m, m.centre_m, 1e-9);

    // A hole at the peak: the peak is the best of the rest.
    const Figures peakless = with_holes({0});
    ASSERT_TRUE(peakless.peak_deg);
    EXPECT_NE(*peakless.peak_deg, 0);

    // Nothing measured: nothing at all.
    std::vector<double> every(angles.begin(), angles.end());
    const Figures none = with_holes(every);
    EXPECT_EQ(none.missing, 36u);
    EXPECT_EQ(none.measured, 0u);
    EXPECT_FALSE(none.peak_db || none.peak_deg || none.half_power || none.tenth_power ||
                 none.front_to_back_db || none.null_db || none.null_deg || none.ripple_db ||
                 none.centre);
}

TEST(Figures, WhatCountsAsNoData) {
    using kolva_pattern::has_data;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(has_data({0, 0}));
    EXPECT_FALSE(has_data({-0.0, 0}));
    EXPECT_FALSE(has_data({nan, 1}));
    EXPECT_FALSE(has_data({1, inf}));
    EXPECT_TRUE(has_data({1e-300, 0}));
    EXPECT_TRUE(has_data({0, -1e-10}));
}

// A sector that spans 0 degrees is one scan from 300 to 60, not two ends of
// a circle; and a pattern measured at one angle has a peak and no more.
TEST(Figures, SectorAcrossZeroAndOneAngle) {
    Model m;
    m.shape = shapes()[0];
    m.peak_deg = 0;
    const std::vector<double> angles = sector(0, 60, 10);
    ASSERT_EQ(angles.front(), 0);
    ASSERT_EQ(angles.back(), 350);
    const kolva_pattern::Cut cut =
        kolva_pattern::make_cut(angles, file_of({m}, angles).amplitudes[0]);
    EXPECT_FALSE(cut.full_circle());
    EXPECT_EQ(cut.angle_deg[cut.start], 300);
    EXPECT_FALSE(cut.linked_after[6]); // 60 to 300
    const Figures one = figures_of(m, {120});
    EXPECT_TRUE(one.peak_db);
    EXPECT_FALSE(one.half_power || one.front_to_back_db || one.centre);
    EXPECT_EQ(*one.ripple_db, 0);
}

// Neighbours by the median step a reader would name: a turn that
// alternates 5 and 15 degree gaps steps 10 degrees on the median, so every
// gap links and the widths are read; two angles half a turn apart link as
// a turn too, but hold a single angle on any lobe, so no width is read off
// them.
TEST(Figures, NeighboursAndWidthsFromTheSamples) {
    Model m;
    m.shape = shapes()[1]; // cardioid: its half-power width is 131 degrees
    m.peak_deg = 0;
    std::vector<double> uneven;
    for (double a = 0; a < 360; a += 20) {
        uneven.push_back(a);
        uneven.push_back(a + 5);
    }
    const kolva_pattern::Cut cut =
        kolva_pattern::make_cut(uneven, file_of({m}, uneven).amplitudes[0]);
    EXPECT_TRUE(cut.full_circle());
    const Figures f = kolva_pattern::sample_figures(cut, m.mhz);
    ASSERT_TRUE(f.half_power && f.tenth_power);
    const double truth =
        *crossing(m, -10 * std::log10(2.0), 1, 180) + *crossing(m, -10 * std::log10(2.0), -1, 180);
    EXPECT_NEAR(f.half_power->width_deg, truth, 2 * crossing_bound_deg(m, truth / 2, 1, 15));

    const std::vector<double> two = {0, 180};
    const kolva_pattern::Cut apart_cut =
        kolva_pattern::make_cut(two, file_of({m}, two).amplitudes[0]);
    EXPECT_TRUE(apart_cut.full_circle());
    const Figures g = kolva_pattern::sample_figures(apart_cut, m.mhz);
    EXPECT_FALSE(g.half_power || g.tenth_power);
    EXPECT_TRUE(g.front_to_back_db);
    // Two angles on the lobe are not enough (the peak and 40 degrees, both
    // above half power), three are.
    const std::vector<double> pair_on_lobe = {0, 40, 180};
    const Figures p = kolva_pattern::sample_figures(
        kolva_pattern::make_cut(pair_on_lobe, file_of({m}, pair_on_lobe).amplitudes[0]), m.mhz);
    ASSERT_TRUE(p.peak_deg);
    EXPECT_EQ(*p.peak_deg, 0);
    EXPECT_FALSE(p.half_power);
    const std::vector<double> three = {320, 0, 40, 180};
    const Figures h = kolva_pattern::sample_figures(
        kolva_pattern::make_cut(three, file_of({m}, three).amplitudes[0]), m.mhz);
    EXPECT_TRUE(h.half_power);
}

} // namespace
