/*
 * Turns a cut and its figures into positions on a polar frame. Every level is taken against one
 * reference, the figures' peak, so curve and dots share the same 0 dB. The curve is either
 * evaluated from the reconstruction at the angles of curve_angles or joined from the measured
 * points by cut_traces.
 */
#include "plot/polar_picture.hpp"

#include <algorithm>
#include <cmath>

#include "pattern/cut.hpp"
#include "pattern/reconstruction.hpp"

namespace kolva_plot {

namespace {

using kolva_pattern::Figures;
using kolva_pattern::normal_angle;

PolarDot dot(const PolarFrame& frame, double angle_deg, double level_db) {
    const double a = normal_angle(angle_deg);
    // The negated comparison also flags a level that is not a number; a level equal to the floor
    // counts as below it.
    return {a, level_db, frame.point(a, level_db), !(level_db > frame.floor_db)};
}

Trace reconstructed_curve(const PolarFrame& frame, const Figures& f, double peak_power) {
    Trace t{{}, true};
    for (const double a : curve_angles(f)) {
        t.points.push_back(frame.point(a, level_db_at(f.reconstruction, a, peak_power)));
    }
    return t;
}

} // namespace

std::vector<double> curve_angles(const Figures& f) {
    // 30 modes give 480 angles, 0.75 degrees apart; up to 22 modes the 360 prevails. The inner max
    // keeps a negative count from wrapping to a huge unsigned number.
    const std::size_t n =
        std::max<std::size_t>(360, 16 * static_cast<std::size_t>(std::max(f.modes, 0)));
    std::vector<double> a;
    a.reserve(n + 3);
    for (std::size_t i = 0; i < n; ++i) {
        a.push_back(360.0 * static_cast<double>(i) / static_cast<double>(n));
    }
    if (f.peak_deg) a.push_back(normal_angle(*f.peak_deg));
    // The figures' own angles, where the curve turns sharpest: the nulls
    // (a cusp in dB) and the edges the plot marks.
    for (const auto& beam : {f.half_power, f.first_null}) {
        if (!beam) continue;
        a.push_back(normal_angle(beam->first_deg));
        a.push_back(normal_angle(beam->last_deg));
    }
    if (f.null_deg) a.push_back(normal_angle(*f.null_deg));
    std::sort(a.begin(), a.end());
    // Only exact repeats go, and sorting must come first, since unique compares neighbours.
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

PolarPicture polar_picture(const PolarFrame& frame, const kolva_pattern::Cut& cut,
                           const Figures& f) {
    PolarPicture p;
    if (cut.empty() || !f.peak_db || !f.peak_deg) return p;
    p.reconstructed = f.method == kolva_pattern::Method::modes && f.reconstruction.holds;
    p.reference_db = *f.peak_db;
    if (p.reconstructed) {
        p.curve.push_back(
            reconstructed_curve(frame, f, kolva_pattern::power_ratio(p.reference_db)));
    } else {
        // The levels of the cut are relative to its largest sample, which
        // is the peak of the samples' figures.
        p.curve = cut_traces(frame, cut);
    }
    for (std::size_t i = 0; i < cut.size(); ++i) {
        p.samples.push_back(
            dot(frame, cut.angle_deg[i], kolva_pattern::level_db(cut.value[i]) - p.reference_db));
    }
    // A suspect's point is an index into the cut, which samples follows one for one, so this must
    // run after the samples are filled.
    for (const kolva_pattern::Suspect& s : f.reconstruction.suspects) {
        if (s.point < p.samples.size()) p.suspects.push_back(p.samples[s.point]);
    }
    p.peak = dot(frame, *f.peak_deg, 0);
    if (f.half_power) {
        for (const double a : {f.half_power->first_deg, f.half_power->last_deg}) {
            p.half_power.push_back({normal_angle(a), frame.at(normal_angle(a), 0),
                                    frame.at(normal_angle(a), frame.outer)});
        }
    }
    return p;
}

} // namespace kolva_plot
