// The free-space wavenumber, as kolva computes wavelengths: 299.8 divided by
// the frequency in MHz gives the wavelength in metres.
#pragma once

#include <numbers>

namespace kolva_pattern {

inline constexpr double metres_per_microsecond = 299.8;

// k = 2 pi f / 299.8 in radians per metre, f in MHz.
inline double wavenumber_per_m(double frequency_mhz) {
    return 2.0 * std::numbers::pi * frequency_mhz / metres_per_microsecond;
}

} // namespace kolva_pattern
