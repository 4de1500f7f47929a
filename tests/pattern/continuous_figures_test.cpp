// The figures read from the continuous pattern, against the truth of
// antennas built from elements at known places (array_model.hpp): peaks
// between the samples and across 0/360 degrees, widths, nulls, lobes and
// front-to-back to the reconstruction's accuracy; under-sampled cuts
// flagged; the phase centre and its standard errors; suspect readings.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pattern/array_model.hpp"
#include "pattern/figures.hpp"
#include "pattern/reconstruction.hpp"

namespace {

using namespace array_test;
using kolva_pattern::Figures;
using kolva_pattern::Method;

// Scatter from the turntable and mast: a constant field 60 dB below the
// peak, which keeps the nulls finite (order 0: it adds no mode).
const Element scatter{0, 0, 0, 0, 1e-3};

Figures figures_of(const Array& a, const std::vector<double>& angles) {
    return kolva_pattern::figures(angles, a.samples(angles), a.mhz);
}

// A single element on the axis: a raised cosine of order 4, band 4.
Array single(double order, double mhz) {
    return Array{{Element{order, 0, 0, 0, 1.0}, scatter}, mhz, 0};
}

// Two elements a half wavelength apart across the beam, fed in phase: a
// beam with nulls and sidelobes; band about 2 + k r + a few.
Array pair_broadside(double mhz) {
    const double half_wave = 299.8 / mhz / 2;
    return Array{
        {Element{2, 0, half_wave / 2, 90, 1.0}, Element{2, 0, half_wave / 2, 270, 1.0}, scatter},
        mhz,
        0};
}

// Four elements in a line across the beam, tapered, the whole line 0.2 m
// in front of the axis: an offset antenna with a sidelobe structure.
Array four_in_line(double mhz) {
    Array a{{scatter}, mhz, 0};
    const double spacing = 0.7 * 299.8 / mhz;
    const double taper[] = {0.6, 1.0, 1.0, 0.6};
    for (int i = 0; i < 4; ++i) {
        const double y = (i - 1.5) * spacing;
        const double x = 0.2;
        a.elements.push_back(Element{3, 0, std::hypot(x, y), std::atan2(y, x) / deg, taper[i]});
    }
    return a;
}

// An element facing forward with a weaker one facing back, both 0.1 m
// behind the axis: a back lobe of its own.
Array front_and_back(double mhz) {
    return Array{{Element{4, 0, 0.1, 180, 1.0}, Element{6, 180, 0.1, 180, 0.3}}, mhz, 0};
}

struct Case {
    const char* name;
    Array array;
    double step_deg;
    // A lone raised cosine's only null is behind it, so flat (its field
    // goes as the 2p-th power of the angle) that in double precision its
    // place is known to a degree or so, and on one side of the back or the
    // other: a first-null width, if one is read, is checked to be about a
    // turn, not to the tolerance.
    bool flat_back = false;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const double turned : {0.0, 17.3, 356.4, 181.7}) {
        const auto add = [&](const char* name, Array a, double step, bool flat = false) {
            a.turned_deg = turned;
            all.push_back({name, a, step, flat});
        };
        add("order 4 on the axis, 15 deg", single(4, 1000), 15, true);
        add("order 8 on the axis, 10 deg", single(8, 1000), 10, true);
        add("broadside pair at 1 GHz, 10 deg", pair_broadside(1000), 10);
        add("broadside pair at 3 GHz, 5 deg", pair_broadside(3000), 5);
        add("four in line at 1 GHz, 5 deg", four_in_line(1000), 5);
        add("four in line at 2 GHz, 3 deg", four_in_line(2000), 3);
        add("front and back at 2 GHz, 5 deg", front_and_back(2000), 5);
    }
    return all;
}

void expect_width(const char* what, const std::optional<kolva_pattern::Beam>& got,
                  const std::optional<double>& want) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        EXPECT_NEAR(got->width_deg, *want, 0.05) << what;
    }
}

TEST(ContinuousFigures, ArraysAgainstTheirTruth) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(c.name) + " turned " + std::to_string(c.array.turned_deg));
        const Truth truth(c.array);
        const Figures f = figures_of(c.array, every(c.step_deg));
        ASSERT_EQ(f.method, Method::modes) << f.reconstruction.reason;
        EXPECT_TRUE(f.reconstruction.reason.empty());
        EXPECT_TRUE(f.reconstruction.suspects.empty());

        EXPECT_NEAR(apart(*f.peak_deg, truth.peak_deg), 0, 0.05);
        EXPECT_NEAR(*f.peak_db, 10 * std::log10(truth.peak_power), 0.01);
        expect_width("half-power width", f.half_power, truth.width(-10 * std::log10(2.0)));
        expect_width("-10 dB width", f.tenth_power, truth.width(-10));
        EXPECT_NEAR(*f.front_to_back_db, -truth.level(truth.peak_deg + 180), 0.05);
        EXPECT_NEAR(*f.front_to_back_30_db, -truth.worst_back(30), 0.05);

        if (c.flat_back) {
            if (f.first_null) {
                EXPECT_NEAR(f.first_null->width_deg, 360, 2);
            }
            EXPECT_FALSE(f.sidelobe_db);
            continue;
        }
        const auto nulls = truth.first_nulls();
        ASSERT_EQ(f.first_null.has_value(), nulls.has_value());
        if (nulls) {
            EXPECT_NEAR(f.first_null->width_deg, nulls->first + nulls->second, 0.05);
            EXPECT_NEAR(apart(f.first_null->last_deg, truth.peak_deg + nulls->first), 0, 0.05);
        }
        const auto side = truth.sidelobe();
        ASSERT_EQ(f.sidelobe_db.has_value(), side.has_value());
        if (side) {
            EXPECT_NEAR(*f.sidelobe_db, side->level_db, 0.05);
            // A symmetric antenna has two equal sidelobes: either will do,
            // as long as it is a true maximum at the sidelobe's level.
            const Extreme* nearest = &truth.maxima.front();
            for (const Extreme& m : truth.maxima) {
                if (apart(m.angle_deg, *f.sidelobe_deg) <
                    apart(nearest->angle_deg, *f.sidelobe_deg))
                    nearest = &m;
            }
            EXPECT_NEAR(apart(*f.sidelobe_deg, nearest->angle_deg), 0, 0.05);
            EXPECT_NEAR(nearest->level_db, side->level_db, 0.05);
        }
    }
}

// The pattern between the samples is the antenna's own, everywhere round
// the turn, not only near the figures.
TEST(ContinuousFigures, ReconstructionIsThePatternBetweenTheSamples) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<double> angles = every(c.step_deg);
        const kolva_pattern::Reconstruction r = kolva_pattern::reconstruct(
            kolva_pattern::make_cut(angles, c.array.samples(angles)), c.array.mhz);
        ASSERT_TRUE(r.holds) << r.reason;
        const double peak = std::sqrt(Truth(c.array).peak_power);
        for (double x = 0.05; x < 360; x += 0.37) {
            EXPECT_LT(std::abs(kolva_pattern::evaluate(r, x) - c.array.field(x)), 1e-6 * peak) << x;
        }
    }
}

// A raised cosine of order p on the axis is the series of the modes -p..p
// exactly: the data give N = p, whatever the step.
TEST(ContinuousFigures, ModeCountIsTheBandOfThePattern) {
    for (const double order : {0.0, 1.0, 2.0, 4.0, 8.0}) {
        for (const double step : {5.0, 10.0, 15.0}) {
            if (2 * order + 1 + 4 > 360 / step) continue; // too few angles to check
            SCOPED_TRACE(std::to_string(order) + " every " + std::to_string(step));
            const Figures f = figures_of(single(order, 1000), every(step));
            ASSERT_EQ(f.method, Method::modes) << f.reconstruction.reason;
            EXPECT_EQ(f.modes, static_cast<int>(order));
        }
    }
}

// The worst level near the back: narrow back lobes 20 degrees either side
// of the back, 20 dB down, and higher ones 40 degrees off it, 14 dB down,
// outside the window. A window of 15 or 40 degrees would read otherwise.
TEST(ContinuousFigures, FrontToBackWindowIsThirtyDegrees) {
    Array a{{Element{6, 0, 0, 0, 1.0}, Element{400, 160, 0, 0, 0.1}, Element{400, 200, 0, 0, 0.1},
             Element{400, 140, 0, 0, 0.2}, Element{400, 220, 0, 0, 0.2}, scatter},
            1000,
            23.0};
    const Truth truth(a);
    ASSERT_GT(truth.worst_back(30), truth.worst_back(15) + 3);
    ASSERT_LT(truth.worst_back(30), truth.worst_back(40) - 3);
    const Figures f = figures_of(a, every(0.5));
    ASSERT_EQ(f.method, Method::modes) << f.reconstruction.reason;
    EXPECT_NEAR(*f.front_to_back_30_db, -truth.worst_back(30), 0.05);
    EXPECT_NEAR(*f.front_to_back_30_db, 20, 0.2);
    EXPECT_NEAR(*f.front_to_back_db, -truth.level(truth.peak_deg + 180), 0.05);
}

// Coarse cuts of antennas that lie far off the axis: the phase turns by
// more than half a turn between neighbours and every mode the angles can
// hold carries energy. They are flagged and never reconstructed.
TEST(ContinuousFigures, UnderSampledCutsAreFlagged) {
    struct Coarse {
        double r_m, mhz, step;
    };
    for (const Coarse c : {Coarse{0.6, 3000, 10}, Coarse{1.0, 3000, 10}, Coarse{0.5, 3000, 8},
                           Coarse{0.3, 3000, 15}, Coarse{2.0, 1000, 10}}) {
        SCOPED_TRACE(std::to_string(c.r_m) + " m at " + std::to_string(c.mhz) + " MHz every " +
                     std::to_string(c.step));
        const Array a{{Element{2, 0, c.r_m, 30, 1.0}}, c.mhz, 0};
        const Figures f = figures_of(a, every(c.step));
        EXPECT_EQ(f.method, Method::samples);
        EXPECT_FALSE(f.reconstruction.holds);
        EXPECT_TRUE(f.reconstruction.coefficients.empty());
        EXPECT_NE(f.reconstruction.reason.find("under-sampled"), std::string::npos)
            << f.reconstruction.reason;
        EXPECT_FALSE(f.first_null || f.sidelobe_db);
        // No centre from such a phase either, and the reason says why.
        EXPECT_FALSE(f.centre);
        EXPECT_NE(f.no_centre.find("quarter turn"), std::string::npos) << f.no_centre;
    }
    // The same antenna 0.6 m off the axis at 3 GHz measured every 2
    // degrees is band-limited (k r = 37.7, N about 48 < 89).
    const Array a{{Element{2, 0, 0.6, 30, 1.0}}, 3000, 0};
    EXPECT_EQ(figures_of(a, every(2)).method, Method::modes);
}

// The rule the lab is given: at 3 GHz, 0.5 m off the axis, every 3 degrees
// is enough and reads the figures to the tolerance; every 4 is not, for an
// antenna of some size of its own (order 4), and is flagged. At 1 GHz
// every 7.5 degrees, at 300 MHz and 0.3 m every 12.
TEST(ContinuousFigures, SamplingRuleForALab) {
    struct Rule {
        double r_m, mhz, enough, too_coarse;
    };
    for (const Rule rule :
         {Rule{0.5, 3000, 3, 4}, Rule{0.5, 1000, 7.5, 12}, Rule{0.3, 300, 12, 45}}) {
        SCOPED_TRACE(std::to_string(rule.r_m) + " m at " + std::to_string(rule.mhz) + " MHz");
        // The rule as the manual words it: N = k r0 + 10 modes, a full turn
        // of at least 2.25 N + 1 angles. The steps tried stand either side.
        const double k = 2 * std::numbers::pi * rule.mhz / 299.8;
        const double rule_step = 360 / (2.25 * (k * rule.r_m + 10) + 1);
        EXPECT_LE(rule.enough, rule_step);
        EXPECT_GT(rule.too_coarse, rule_step);
        Array a{{Element{4, 0, rule.r_m, 30, 1.0}, scatter}, rule.mhz, 12.5};
        const Truth truth(a);
        const Figures fine = figures_of(a, every(rule.enough));
        ASSERT_EQ(fine.method, Method::modes) << fine.reconstruction.reason;
        EXPECT_NEAR(apart(*fine.peak_deg, truth.peak_deg), 0, 0.05);
        expect_width("half-power width", fine.half_power, truth.width(-10 * std::log10(2.0)));
        EXPECT_EQ(figures_of(a, every(rule.too_coarse)).method, Method::samples);
    }
}

TEST(ContinuousFigures, SectorsAndWideGapsAreReadFromTheSamples) {
    const Array a = pair_broadside(1000);
    std::vector<double> sector, gap;
    for (double x = -90; x <= 90; x += 5) sector.push_back(wrap(x));
    for (const double x : every(5)) {
        if (x < 100 || x > 130) gap.push_back(x);
    }
    for (const auto& angles : {sector, gap}) {
        const Figures f = figures_of(a, angles);
        EXPECT_EQ(f.method, Method::samples);
        EXPECT_NE(f.reconstruction.reason.find("does not go round"), std::string::npos)
            << f.reconstruction.reason;
    }
    // One angle missing from a full turn is no gap: the fit takes it.
    std::vector<double> one_missing = every(5);
    one_missing.erase(one_missing.begin() + 20);
    const Figures f = figures_of(a, one_missing);
    ASSERT_EQ(f.method, Method::modes) << f.reconstruction.reason;
    EXPECT_NEAR(apart(*f.peak_deg, Truth(a).peak_deg), 0, 0.05);
}

// Uneven steps: a turn of alternating 5 and 15 degree gaps holds the same
// pattern as an even 10 degree one.
TEST(ContinuousFigures, UnevenStepsAreFitted) {
    Array a = pair_broadside(1000);
    a.turned_deg = 33.3;
    std::vector<double> angles;
    for (double x = 0; x < 360; x += 20) {
        angles.push_back(x);
        angles.push_back(x + 5);
    }
    const Truth truth(a);
    const Figures f = figures_of(a, angles);
    ASSERT_EQ(f.method, Method::modes) << f.reconstruction.reason;
    EXPECT_NEAR(apart(*f.peak_deg, truth.peak_deg), 0, 0.05);
    expect_width("half-power width", f.half_power, truth.width(-10 * std::log10(2.0)));
}

// ---- the phase centre ----------------------------------------------------

Array off_axis(double r_m, double towards_deg, double mhz) {
    // No scatter here: its phase would pull the centre.
    return Array{{Element{4, 10, r_m, towards_deg, 1.0}}, mhz, 0};
}

TEST(ContinuousFigures, PhaseCentreNoiseFree) {
    struct Place {
        double r_m, towards_deg, mhz, step;
    };
    for (const Place p : {Place{0.2, 40, 1000, 5}, Place{0.05, 300, 3000, 2},
                          Place{0.35, 170, 500, 5}, Place{0.1, 355, 2000, 3}}) {
        SCOPED_TRACE(std::to_string(p.r_m) + " m towards " + std::to_string(p.towards_deg));
        const Figures f = figures_of(off_axis(p.r_m, p.towards_deg, p.mhz), every(p.step));
        ASSERT_TRUE(f.centre) << f.no_centre;
        EXPECT_NEAR(f.centre->distance_m, p.r_m, 0.5e-3);
        EXPECT_NEAR(apart(f.centre->direction_deg, p.towards_deg), 0, 0.1);
        EXPECT_TRUE(f.centre->has_direction);
        EXPECT_LT(f.centre->distance_se_m, 1e-6);
    }
}

// Complex Gaussian noise added to every reading, the same at every angle:
// the truth lies within 1.96 standard errors in about 95 of 100 trials.
TEST(ContinuousFigures, PhaseCentreStandardErrorsCoverTheTruth) {
    const double r_m = 0.2, towards = 40, mhz = 1000;
    const Array a = off_axis(r_m, towards, mhz);
    const std::vector<double> angles = every(5);
    const std::vector<std::complex<double>> clean = a.samples(angles);
    const int trials = 400;
    int distance_inside = 0, direction_inside = 0;
    std::mt19937_64 random(20270102);
    std::normal_distribution<double> noise(0.0, 0.02); // -34 dB of the peak each way
    for (int t = 0; t < trials; ++t) {
        std::vector<std::complex<double>> v = clean;
        for (auto& x : v) x += std::complex<double>(noise(random), noise(random));
        const auto centre = kolva_pattern::phase_centre(kolva_pattern::make_cut(angles, v), mhz);
        ASSERT_TRUE(centre);
        ASSERT_GT(centre->distance_se_m, 0);
        distance_inside += std::abs(centre->distance_m - r_m) <= 1.96 * centre->distance_se_m;
        direction_inside +=
            apart(centre->direction_deg, towards) <= 1.96 * centre->direction_se_deg;
    }
    // 95% of 400 with three binomial standard deviations (1.1%) either way.
    for (const int inside : {distance_inside, direction_inside}) {
        EXPECT_GE(inside, 0.917 * trials);
        EXPECT_LE(inside, 0.983 * trials);
    }
}

// A centre on the axis has no direction: its distance is no larger than
// its standard error.
TEST(ContinuousFigures, CentreOnTheAxisHasNoDirection) {
    const Array a = off_axis(0, 0, 1000);
    const std::vector<double> angles = every(5);
    std::vector<std::complex<double>> v = a.samples(angles);
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (auto& x : v) x += std::complex<double>(noise(random), noise(random));
    const auto centre = kolva_pattern::phase_centre(kolva_pattern::make_cut(angles, v), a.mhz);
    ASSERT_TRUE(centre);
    EXPECT_LE(centre->distance_m, centre->distance_se_m);
    EXPECT_FALSE(centre->has_direction);
}

// ---- suspect readings ----------------------------------------------------

TEST(ContinuousFigures, ALoneBadReadingIsNamed) {
    for (const Case& c : cases()) {
        if (c.array.turned_deg != 17.3) continue;
        const std::vector<double> angles = every(c.step_deg);
        const Truth truth(c.array);
        // The reading nearest the peak, and one near a half-power edge,
        // 12 dB low.
        for (const double off : {0.0, *truth.crossing(-10 * std::log10(2.0), 1)}) {
            std::vector<std::complex<double>> v = c.array.samples(angles);
            std::size_t bad = 0;
            for (std::size_t i = 0; i < angles.size(); ++i) {
                if (apart(angles[i], truth.peak_deg + off) <
                    apart(angles[bad], truth.peak_deg + off))
                    bad = i;
            }
            SCOPED_TRACE(std::string(c.name) + ", bad reading at " + std::to_string(angles[bad]));
            v[bad] *= std::pow(10.0, -12.0 / 20);
            const Figures f = kolva_pattern::figures(angles, v, c.array.mhz);
            EXPECT_EQ(f.method, Method::samples);
            ASSERT_EQ(f.reconstruction.suspects.size(), 1u) << f.reconstruction.reason;
            const kolva_pattern::Suspect& s = f.reconstruction.suspects[0];
            EXPECT_EQ(s.angle_deg, angles[bad]);
            EXPECT_NEAR(s.excess_db, -12, 0.01);
            EXPECT_NE(f.reconstruction.reason.find("suspect"), std::string::npos);
            // Not repaired: the samples as measured give the figures.
            double largest = 0;
            for (const auto& x : v) largest = std::max(largest, std::norm(x));
            EXPECT_NEAR(*f.peak_db, 10 * std::log10(largest), 1e-9);
        }
    }
}

// Two bad readings: neither alone keeps the cut from being band-limited,
// so none is named; the cut is simply not reconstructed.
TEST(ContinuousFigures, TwoBadReadingsNameNone) {
    const Array a = pair_broadside(1000);
    const std::vector<double> angles = every(5);
    std::vector<std::complex<double>> v = a.samples(angles);
    v[0] *= 0.25;
    v[2] *= 3.0;
    const Figures f = kolva_pattern::figures(angles, v, a.mhz);
    EXPECT_EQ(f.method, Method::samples);
    EXPECT_TRUE(f.reconstruction.suspects.empty());
}

} // namespace
