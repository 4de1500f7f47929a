/*
 * Turns complex values into phases in degrees and joins a series of phases into one curve without
 * full-turn jumps.
 */
#include "pattern/phase.hpp"

#include <cmath>
#include <numbers>

namespace kolva_pattern {

double phase_deg(std::complex<double> value) {
    if (value.real() == 0 && value.imag() == 0) return 0;
    return std::atan2(value.imag(), value.real()) * 180.0 / std::numbers::pi;
}

std::vector<double> unwrap_deg(std::span<const double> phases_deg) {
    std::vector<double> out;
    out.reserve(phases_deg.size());
    for (std::size_t i = 0; i < phases_deg.size(); ++i) {
        if (i == 0) {
            out.push_back(phases_deg[0]);
        } else {
            // std::remainder brings the step into [-180, 180]: after 170 a phase of -170 differs
            // by -340, which becomes 20, so 190 is stored.
            out.push_back(out.back() + std::remainder(phases_deg[i] - out.back(), 360.0));
        }
    }
    return out;
}

} // namespace kolva_pattern
