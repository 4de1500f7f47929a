// The magnitude and the phase of a complex amplitude of the store, as
// reference processing and the frequency report take them.
#pragma once

#include "textio/statement.hpp"
#include <cmath>
#include <complex>

#include "kolva/checked.hpp"

namespace kolva {

// An amplitude this small has no meaningful phase: its phase is taken as 0.
inline constexpr double magnitude_floor = 1.0E-25;

// The root of re * re + im * im, written out: std::abs goes through hypot,
// which can differ in the last bit. KO-02 beyond the double range.
inline double magnitude(std::complex<double> c, const textio::Statement& where) {
    return finite(std::sqrt(c.real() * c.real() + c.imag() * c.imag()), where);
}

// The phase of c in radians, or 0 when size is not above the floor. size is
// the magnitude of c, or its power where the frequency report looks at the
// second series.
inline double floored_phase(double size, std::complex<double> c) {
    return size > magnitude_floor ? std::atan2(c.imag(), c.real()) : 0.0;
}

} // namespace kolva
