#include "pattern/beam.hpp"

#include <cmath>

namespace kolva_pattern {

namespace {

// The distance in degrees from the peak, walking in ascending angle when
// `up` and else in descending angle, to the first place where the level
// falls to `threshold`; nothing if a gap or the whole circle comes first.
std::optional<double> reach(const Cut& cut, double threshold, bool up) {
    std::size_t i = cut.peak;
    double walked = 0;
    for (std::size_t step = 1; step < cut.size(); ++step) {
        const std::size_t j = up ? cut.next(i) : cut.previous(i);
        const std::size_t before = up ? i : j; // the point whose gap we cross
        if (!cut.linked_after[before]) return std::nullopt;
        const double g = cut.gap_after_deg[before];
        if (cut.level_db[j] <= threshold) {
            // level_db[i] is above the threshold, so the fraction is in (0, 1].
            const double t = (cut.level_db[i] - threshold) / (cut.level_db[i] - cut.level_db[j]);
            return walked + t * g;
        }
        walked += g;
        i = j;
    }
    return std::nullopt;
}

} // namespace

double half_power_db() {
    return -10.0 * std::log10(2.0);
}

std::optional<Beam> beam(const Cut& cut, double below_peak_db) {
    if (cut.empty()) return std::nullopt;
    const std::optional<double> up = reach(cut, below_peak_db, true);
    const std::optional<double> down = reach(cut, below_peak_db, false);
    if (!up || !down) return std::nullopt;
    const double peak = cut.angle_deg[cut.peak];
    const Beam b{*up + *down, normal_angle(peak - *down), normal_angle(peak + *up)};
    std::size_t on_lobe = 0;
    for (const double a : cut.angle_deg) {
        on_lobe += normal_angle(a - b.first_deg) < b.width_deg;
    }
    if (on_lobe < fewest_on_lobe) return std::nullopt;
    return b;
}

std::optional<double> level_at(const Cut& cut, double angle_deg) {
    const double a = normal_angle(angle_deg);
    for (std::size_t i = 0; i < cut.size(); ++i) {
        if (cut.angle_deg[i] == a) return cut.level_db[i];
    }
    for (std::size_t i = 0; i < cut.size(); ++i) {
        if (!cut.linked_after[i]) continue;
        const double into = normal_angle(a - cut.angle_deg[i]);
        const double g = cut.gap_after_deg[i];
        if (into < g) {
            const double l0 = cut.level_db[i];
            const double l1 = cut.level_db[cut.next(i)];
            return l0 + (l1 - l0) * into / g;
        }
    }
    return std::nullopt;
}

} // namespace kolva_pattern
