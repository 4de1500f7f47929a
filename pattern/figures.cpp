#include "pattern/figures.hpp"

namespace kolva_pattern {

Figures figures(const Cut& cut, double frequency_mhz) {
    Figures f;
    f.measured = cut.size();
    f.missing = cut.missing;
    if (cut.empty()) return f;

    const double peak = cut.angle_deg[cut.peak];
    f.peak_db = level_db(cut.value[cut.peak]);
    f.peak_deg = peak;
    f.half_power = beam(cut, half_power_db());
    f.tenth_power = beam(cut, tenth_power_db);
    if (const std::optional<double> back = level_at(cut, peak + 180.0)) {
        f.front_to_back_db = -*back;
    }
    std::size_t lowest = 0;
    for (std::size_t i = 1; i < cut.size(); ++i) {
        if (cut.level_db[i] < cut.level_db[lowest]) lowest = i;
    }
    f.null_deg = cut.angle_deg[lowest];
    f.null_db = cut.level_db[lowest];
    f.ripple_db = -cut.level_db[lowest];
    f.centre = phase_centre(cut, frequency_mhz);
    if (!f.centre) f.no_centre = no_centre_reason(cut, frequency_mhz);
    f.reconstruction = reconstruct(cut, frequency_mhz);
    if (f.reconstruction.holds) {
        f.method = Method::modes;
        f.modes = f.reconstruction.modes;
    }
    return f;
}

Figures figures(std::span<const double> angles_deg, std::span<const std::complex<double>> values,
                double frequency_mhz) {
    return figures(make_cut(angles_deg, values), frequency_mhz);
}

} // namespace kolva_pattern
