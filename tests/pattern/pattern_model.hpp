// Patterns computed from formulas, for the tests of the figures: a field
// shape turned to a chosen peak angle, sampled at chosen turntable angles,
// with the phase of a phase centre at a known place, and the answers each
// figure must give, worked out from the formula itself (never from the code
// under test).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "plot/cmplxamp_file.hpp"

namespace pattern_test {

inline constexpr double pi = std::numbers::pi;
inline constexpr double deg = pi / 180.0;

// A real field shape over the angle from its peak (radians); it may change
// sign, which is a phase jump of half a turn.
struct Shape {
    std::string name;
    std::function<double(double)> field;
};

inline std::vector<Shape> shapes() {
    return {
        {"cos", [](double t) { return std::cos(t); }},
        {"cardioid", [](double t) { return (1 + std::cos(t)) / 2; }},
        {"one_plus_half_cos", [](double t) { return 1 + 0.5 * std::cos(t); }},
        {"constant", [](double) { return 1.0; }},
    };
}

// The received field of a shape and a phase centre:
//   magnitude scale * sqrt(g^2 + floor^2), the floor filling exact nulls
//   (an exact zero would read as a series without data);
//   phase phi0 + k r cos(theta - alpha), plus half a turn where g < 0.
struct Model {
    Shape shape;
    double peak_deg = 0;    // the turntable angle of the shape's peak
    double scale = 2.5;     // the peak magnitude (before the floor)
    double floor = 1e-3;    // fills the nulls 60 dB down
    double mhz = 300;       // frequency
    double centre_m = 0.3;  // phase centre distance from the axis
    double centre_deg = 30; // and its direction
    double phi0 = 0.7;      // radians

    double k() const { return 2 * pi * mhz / 299.8; }
    double g(double angle_deg) const { return shape.field((angle_deg - peak_deg) * deg); }
    double magnitude(double angle_deg) const {
        const double v = g(angle_deg);
        return scale * std::sqrt(v * v + floor * floor);
    }
    // The level in dB relative to the peak of the continuous pattern.
    double level_db(double angle_deg) const {
        return 20 * std::log10(magnitude(angle_deg) / magnitude(peak_deg));
    }
    double phase_rad(double angle_deg) const {
        return phi0 + k() * centre_m * std::cos((angle_deg - centre_deg) * deg) +
               (g(angle_deg) < 0 ? pi : 0.0);
    }
    std::complex<double> value(double angle_deg) const {
        return std::polar(magnitude(angle_deg), phase_rad(angle_deg));
    }
};

// Turntable angles: every `step` degrees round the circle from 0, or the
// sector from peak - half to peak + half, each in [0, 360).
inline std::vector<double> full_turn(double step) {
    std::vector<double> a;
    for (int i = 0; i * step < 360 - 1e-9; ++i) a.push_back(i * step);
    return a;
}
inline std::vector<double> sector(double peak_deg, double half, double step) {
    std::vector<double> a;
    for (double d = -half; d <= half + 1e-9; d += step) {
        a.push_back(std::fmod(peak_deg + d + 360.0, 360.0));
    }
    std::sort(a.begin(), a.end());
    return a;
}

// A file of angle series (ascending angle, at 2 m) holding the model at
// the given frequencies.
inline kolva_plot::ComplexAmplitudeFile file_of(const std::vector<Model>& at_frequencies,
                                                const std::vector<double>& angles) {
    kolva_plot::ComplexAmplitudeFile f;
    f.directory = "MODEL";
    f.angles_deg = angles;
    f.heights_m.assign(angles.size(), 2.0);
    for (const Model& m : at_frequencies) {
        f.frequencies_mhz.push_back(m.mhz);
        std::vector<std::complex<double>> row;
        for (const double a : angles) row.push_back(m.value(a));
        f.amplitudes.push_back(row);
    }
    return f;
}

// Where the continuous level first falls to `level` walking from the peak
// in steps of 0.01 degree (up when dir = +1, down when -1), refined by
// bisection; the offset from the peak in degrees, or nothing within
// `limit` degrees.
inline std::optional<double> crossing(const Model& m, double level, int dir, double limit) {
    const double fine = 0.01;
    for (double d = fine; d <= limit + 1e-12; d += fine) {
        if (m.level_db(m.peak_deg + dir * d) <= level) {
            double lo = d - fine, hi = d;
            for (int i = 0; i < 60; ++i) {
                const double mid = (lo + hi) / 2;
                (m.level_db(m.peak_deg + dir * mid) <= level ? hi : lo) = mid;
            }
            return (lo + hi) / 2;
        }
    }
    return std::nullopt;
}

// How far linear interpolation in dB between samples `step` degrees apart
// may put a crossing of the level at offset `at` (degrees from the peak)
// from the true one: over the step [a, a + step] that holds it, the
// interpolated level is off by at most step^2 / 8 * max |L''| (L in dB over
// radians), and a level error e moves the crossing by at most
// e / min |L'|. The derivatives are central differences of the formula.
inline double crossing_bound_deg(const Model& m, double at, int dir, double step) {
    const double a = std::floor(at / step + 1e-9) * step;
    const double h = 1e-3; // degrees, for the differences
    double most_curved = 0;
    double least_slope = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= 400; ++i) {
        const double d = a + step * i / 400.0;
        const auto L = [&](double x) { return m.level_db(m.peak_deg + dir * x); };
        const double slope = (L(d + h) - L(d - h)) / (2 * h * deg);
        const double curve = (L(d + h) - 2 * L(d) + L(d - h)) / (h * deg * h * deg);
        most_curved = std::max(most_curved, std::fabs(curve));
        least_slope = std::min(least_slope, std::fabs(slope));
    }
    const double level_error = (step * deg) * (step * deg) / 8 * most_curved;
    return level_error / least_slope / deg;
}

inline double turn(double a) {
    return std::fmod(std::fmod(a, 360.0) + 360.0, 360.0);
}

// The angular distance between two directions.
inline double apart(double a, double b) {
    return std::fabs(std::remainder(a - b, 360.0));
}

// The largest offset from the peak that the scan reaches on the side dir.
inline double reach(const Model& m, const std::vector<double>& angles, int dir) {
    double most = 0;
    for (const double a : angles) {
        const double off = turn(dir * (a - m.peak_deg));
        if (off <= 180) most = std::max(most, off);
    }
    return most;
}

// The expected beam at a level: the crossings of the formula on both sides,
// if the scan's samples reach below the level on both; with the bound that
// the step allows.
struct ExpectedBeam {
    std::optional<double> width;
    double tolerance = 0;
};

inline ExpectedBeam expected_beam(const Model& m, const std::vector<double>& angles, double level,
                                  double step) {
    ExpectedBeam e;
    double width = 0;
    for (const int dir : {+1, -1}) {
        const double limit = reach(m, angles, dir);
        const std::optional<double> at = crossing(m, level, dir, limit);
        // The samples must fall to the level too: the first sample beyond
        // the crossing has to lie within the scan.
        if (!at || std::ceil(*at / step - 1e-9) * step > limit + 1e-9) return {};
        width += *at;
        e.tolerance += crossing_bound_deg(m, *at, dir, step);
    }
    e.width = width;
    e.tolerance += 2e-6; // the file's ten decimals
    return e;
}

} // namespace pattern_test
