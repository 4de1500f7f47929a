// Whether a series holds a measurement at a frequency.
//
// A received amplitude is never exactly zero: noise alone keeps it above
// zero. kolva stores an exact zero only where a series has no value at all,
// as when an angle file ends before the last frequencies. So an exact zero
// is "no data", never a deep null; a value that is not finite (a field that
// could not be written) is no data either.
#pragma once

#include <cmath>
#include <complex>

namespace kolva_pattern {

inline bool has_data(std::complex<double> value) {
    return (value.real() != 0 || value.imag() != 0) && std::isfinite(value.real()) &&
           std::isfinite(value.imag());
}

} // namespace kolva_pattern
