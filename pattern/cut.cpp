#include "pattern/cut.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "pattern/has_data.hpp"

namespace kolva_pattern {

namespace {

// Rounding of angles read with ten decimals: two gaps that a turntable made
// equal may differ in the last bits of their difference.
constexpr double gap_slack_deg = 1e-9;

// The gap from a to the next angle b round the circle, in (0, 360]; 360
// for the same angle (a lone point is its own next).
double gap(double a, double b) {
    const double d = b - a;
    return d > 0 ? d : d + 360.0;
}

// The median of the circular gaps between the given ascending angles (the
// mean of the two middle values for an even count); 0 when there are fewer
// than two.
double median_gap(std::vector<double> angles) {
    if (angles.size() < 2) return 0;
    std::vector<double> gaps;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        gaps.push_back(gap(angles[i], angles[(i + 1) % angles.size()]));
    }
    std::sort(gaps.begin(), gaps.end());
    const std::size_t n = gaps.size();
    return n % 2 == 1 ? gaps[n / 2] : 0.5 * (gaps[n / 2 - 1] + gaps[n / 2]);
}

} // namespace

double magnitude(std::complex<double> v) {
    return std::sqrt(v.real() * v.real() + v.imag() * v.imag());
}

double power_db(double ratio) {
    return 10.0 * std::log10(ratio);
}

double power_ratio(double db) {
    return std::pow(10.0, db / 10);
}

double level_db(std::complex<double> value) {
    const double m = magnitude(value);
    if (m == 0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(m);
}

double normal_angle(double angle_deg) {
    double a = std::fmod(angle_deg, 360.0);
    if (a < 0) a += 360.0;
    if (a >= 360.0) a = 0; // -1e-20 + 360 rounds to 360
    return a;
}

bool Cut::full_circle() const {
    return !empty() &&
           std::all_of(linked_after.begin(), linked_after.end(), [](bool b) { return b; });
}

Cut make_cut(std::span<const double> angles_deg, std::span<const std::complex<double>> values) {
    const std::size_t n = std::min(angles_deg.size(), values.size());
    Cut cut;
    cut.missing = std::max(angles_deg.size(), values.size()) - n;

    std::vector<double> all;
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < n; ++k) {
        if (!std::isfinite(angles_deg[k])) {
            ++cut.missing;
            continue;
        }
        all.push_back(normal_angle(angles_deg[k]));
        if (has_data(values[k])) {
            order.push_back(k);
        } else {
            ++cut.missing;
        }
    }
    std::sort(all.begin(), all.end());
    const double link_limit = 2.0 * median_gap(all) + gap_slack_deg;

    std::vector<double> normal(n);
    for (const std::size_t k : order) normal[k] = normal_angle(angles_deg[k]);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return normal[a] < normal[b]; });
    for (const std::size_t k : order) {
        cut.angle_deg.push_back(normal[k]);
        cut.value.push_back(values[k]);
    }
    const std::size_t m = cut.size();
    double largest = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const double a = magnitude(cut.value[i]);
        if (a > largest) largest = a, cut.peak = i;
    }
    const double peak_db = m > 0 ? level_db(cut.value[cut.peak]) : 0.0;
    cut.level_db.reserve(m);
    cut.gap_after_deg.reserve(m);
    cut.linked_after.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        cut.level_db.push_back(level_db(cut.value[i]) - peak_db);
        const double g = gap(cut.angle_deg[i], cut.angle_deg[cut.next(i)]);
        cut.gap_after_deg.push_back(g);
        cut.linked_after.push_back(m > 1 && g <= link_limit);
    }
    // The scan starts behind its widest gap that is no link.
    double widest = -1;
    for (std::size_t i = 0; i < m; ++i) {
        if (!cut.linked_after[i] && cut.gap_after_deg[i] > widest) {
            widest = cut.gap_after_deg[i];
            cut.start = cut.next(i);
        }
    }
    return cut;
}

} // namespace kolva_pattern
