// The power, the magnitude and the phase of a complex amplitude of the
// store, as reference processing and the frequency report take them.
#pragma once

#include <cmath>
#include <complex>

#include "kolva/checked.hpp"
#include "textio/statement.hpp"

namespace kolva {

// An amplitude this small has no meaningful phase: its phase is taken as 0.
inline constexpr double magnitude_floor = 1.0E-25;

// The power of c, re * re + im * im, written out.
inline double power(std::complex<double> c) {
    return c.real() * c.real() + c.imag() * c.imag();
}

// A running power total with c added, in the order the stored data sets were
// summed: (sum + re * re) + im * im.
inline double add_power(double sum, std::complex<double> c) {
    return (sum + c.real() * c.real()) + c.imag() * c.imag();
}

// The root of the power: std::abs goes through hypot, which can differ in
// the last bit. KO-02 beyond the double range.
inline double magnitude(std::complex<double> c, const textio::Statement& where) {
    return finite(std::sqrt(power(c)), where);
}

// The phase of c in radians, or 0 when size is not above the floor. size is
// the magnitude of c, or its power where the frequency report looks at the
// second series.
inline double floored_phase(double size, std::complex<double> c) {
    return size > magnitude_floor ? std::atan2(c.imag(), c.real()) : 0.0;
}

} // namespace kolva
