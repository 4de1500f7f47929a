#include "plot/scan_summary.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "pattern/cut.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

using kolva_pattern::normal_angle;

// Angles are stored with ten decimals: steps that differ by less are one.
constexpr double same_step_deg = 1e-6;

std::string degrees(double a) {
    return short_decimal(a) + "\u00B0";
}

} // namespace

std::string scan_summary(std::span<const double> angles_deg) {
    // The scan as the figures see it (cut.hpp): which angles are
    // neighbours, and so whether it goes round.
    std::vector<double> a;
    for (const double x : angles_deg) {
        if (std::isfinite(x)) a.push_back(kolva_pattern::normal_angle(x));
    }
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    const std::vector<std::complex<double>> ones(a.size(), 1.0);
    const kolva_pattern::Cut cut = kolva_pattern::make_cut(a, ones);
    const std::size_t n = cut.size();
    if (n == 0) return "no angles";
    if (n == 1) return "1 angle, at " + degrees(cut.angle_deg[0]);
    const bool full = cut.full_circle();
    // The steps between neighbours; the gaps where the scan breaks off
    // are no steps.
    double lo = 360, hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!cut.linked_after[i]) continue;
        lo = std::min(lo, cut.gap_after_deg[i]), hi = std::max(hi, cut.gap_after_deg[i]);
    }
    std::string s = std::to_string(n) + " angles ";
    if (hi > 0) {
        s += hi - lo <= same_step_deg ? "every " + degrees(lo)
                                      : "in steps of " + degrees(lo) + " to " + degrees(hi);
    }
    if (full) return s + ", the full turn";
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < n; ++i) breaks += !cut.linked_after[i];
    if (breaks > 1) return s + ", in " + std::to_string(breaks) + " runs";
    const std::size_t first = cut.start, last = cut.previous(cut.start);
    const double span = normal_angle(cut.angle_deg[last] - cut.angle_deg[first]);
    return s + ", a sector of " + degrees(span) + " from " + degrees(cut.angle_deg[first]) +
           " to " + degrees(cut.angle_deg[last]);
}

} // namespace kolva_plot
