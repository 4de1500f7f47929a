// The product of two complex numbers as the textbook writes it. The
// library's operator also rescues products of infinities, with a test and a
// call on every product; the fits and the series only ever multiply finite
// values, in loops that run for every mode at every angle.
#pragma once

#include <complex>

namespace kolva_pattern {

inline std::complex<double> times(std::complex<double> a, std::complex<double> b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

} // namespace kolva_pattern
