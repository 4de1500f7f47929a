// Phases of a series, in degrees, and their unwrapping.
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace kolva_pattern {

// atan2(im, re) in degrees, in (-180, 180]; 0 for zero.
double phase_deg(std::complex<double> value);

// The phases with whole turns added so that each lies within half a turn
// of the one before: the phase of a pattern followed continuously from the
// first value. Turns are added, never taken from the first value.
std::vector<double> unwrap_deg(std::span<const double> phases_deg);

} // namespace kolva_pattern
