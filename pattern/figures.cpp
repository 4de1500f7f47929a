/*
 * Turns one cut into its set of figures by one of two readers. The main path reconstructs the cut
 * first and lets the outcome choose between the continuous pattern and the bare samples; the phase
 * centre is taken from the cut in both cases. An empty cut returns with its counts alone, before a
 * reader runs, because the readers index the peak without checking.
 */
#include "pattern/figures.hpp"

#include <cmath>

#include "pattern/continuous.hpp"

namespace kolva_pattern {

namespace {

// The highest measured level within the window about the back of the
// peak: the samples' front-to-back over the window.
std::optional<double> worst_measured_back(const Cut& cut) {
    std::optional<double> worst;
    const double peak = cut.angle_deg[cut.peak];
    for (std::size_t i = 0; i < cut.size(); ++i) {
        // Distance from the back, correct across 0/360: with the peak at 350 and a point at 160,
        // -190 becomes 170, so the point is 10 degrees off.
        const double off = std::abs(normal_angle(cut.angle_deg[i] - peak) - 180.0);
        if (off <= back_window_deg && (!worst || cut.level_db[i] > *worst)) {
            worst = cut.level_db[i];
        }
    }
    return worst;
}

void read_samples(const Cut& cut, Figures& f) {
    const double peak = cut.angle_deg[cut.peak];
    f.peak_db = level_db(cut.value[cut.peak]);
    f.peak_deg = peak;
    f.half_power = beam(cut, half_power_db());
    f.tenth_power = beam(cut, tenth_power_db);
    // The sum may pass 360, as level_at normalises it; with no level there the figure stays
    // absent.
    if (const std::optional<double> back = level_at(cut, peak + 180.0)) {
        f.front_to_back_db = -*back;
    }
    if (const std::optional<double> back = worst_measured_back(cut)) {
        f.front_to_back_30_db = -*back;
    }
    std::size_t lowest = 0;
    for (std::size_t i = 1; i < cut.size(); ++i) {
        if (cut.level_db[i] < cut.level_db[lowest]) lowest = i;
    }
    f.null_deg = cut.angle_deg[lowest];
    f.null_db = cut.level_db[lowest];
    // Levels are relative to the peak, so a null at -12 dB gives a ripple of 12 dB.
    f.ripple_db = -cut.level_db[lowest];
}

void read_centre(const Cut& cut, double frequency_mhz, Figures& f) {
    f.centre = phase_centre(cut, frequency_mhz, &f.no_centre);
}

} // namespace

Figures figures(const Cut& cut, double frequency_mhz) {
    Figures f;
    f.measured = cut.size();
    f.missing = cut.missing;
    if (cut.empty()) return f;

    f.reconstruction = reconstruct(cut, frequency_mhz);
    if (f.reconstruction.holds) {
        f.method = Method::modes;
        f.modes = f.reconstruction.modes;
        read_continuous(f.reconstruction, f);
    } else {
        read_samples(cut, f);
    }
    read_centre(cut, frequency_mhz, f);
    return f;
}

Figures sample_figures(const Cut& cut, double frequency_mhz) {
    Figures f;
    f.measured = cut.size();
    f.missing = cut.missing;
    if (cut.empty()) return f;
    // Kept in the result only: the figures come from the samples even when it holds, and method
    // stays at samples.
    f.reconstruction = reconstruct(cut, frequency_mhz);
    read_samples(cut, f);
    read_centre(cut, frequency_mhz, f);
    return f;
}

Figures figures(std::span<const double> angles_deg, std::span<const std::complex<double>> values,
                double frequency_mhz) {
    return figures(make_cut(angles_deg, values), frequency_mhz);
}

} // namespace kolva_pattern
