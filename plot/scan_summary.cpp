#include "plot/scan_summary.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pattern/cut.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

// Angles are stored with ten decimals: steps that differ by less are one.
constexpr double same_step_deg = 1e-6;

std::string degrees(double a) {
    return short_decimal(a) + "\u00B0";
}

} // namespace

std::string scan_summary(std::span<const double> angles_deg) {
    std::vector<double> a;
    for (const double x : angles_deg) {
        if (std::isfinite(x)) a.push_back(kolva_pattern::normal_angle(x));
    }
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    const std::size_t n = a.size();
    if (n == 0) return "no angles";
    if (n == 1) return "1 angle, at " + degrees(a[0]);
    // gap[i]: from a[i] clockwise to the next angle round the turn.
    std::vector<double> gap(n);
    for (std::size_t i = 0; i < n; ++i) gap[i] = i + 1 < n ? a[i + 1] - a[i] : a[0] + 360 - a[i];
    const auto widest =
        static_cast<std::size_t>(std::max_element(gap.begin(), gap.end()) - gap.begin());
    const double narrowest = *std::min_element(gap.begin(), gap.end());
    const bool full = gap[widest] <= 1.5 * narrowest;
    // The steps of the scan: every gap of a full turn, all but the widest
    // of a sector.
    double lo = 360, hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!full && i == widest) continue;
        lo = std::min(lo, gap[i]), hi = std::max(hi, gap[i]);
    }
    std::string s = std::to_string(n) + " angles ";
    s += hi - lo <= same_step_deg ? "every " + degrees(lo)
                                  : "in steps of " + degrees(lo) + " to " + degrees(hi);
    if (full) return s + ", the full turn";
    const double from = a[(widest + 1) % n], to = a[widest];
    return s + ", a sector of " + degrees(360 - gap[widest]) + " from " + degrees(from) + " to " +
           degrees(to);
}

} // namespace kolva_plot
