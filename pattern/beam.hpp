// Beamwidths and levels between measured angles.
//
// Levels are interpolated linearly in dB against the angle, between
// neighbouring measured angles only (cut.hpp), across 0/360 degrees when
// the scan goes round. That is exact where the level in dB is a straight
// line, and otherwise off by at most
//     h^2 / 8 * max |L''|                 (dB)
// for a step of h radians and a level L(theta) in dB whose second
// derivative is bounded by max |L''| over the step. A crossing of a level
// found that way is then off by at most that error divided by the smallest
// slope |L'| over the step (radians). The tests work this bound out for
// each pattern they use.
#pragma once

#include <optional>

#include "pattern/cut.hpp"

namespace kolva_pattern {

// The main lobe between the two angles, one on either side of the peak,
// where the level first falls to `below_peak_db` (a negative level relative
// to the peak).
struct Beam {
    double width_deg; // from `first_deg` clockwise (ascending angle) to `last_deg`
    double first_deg; // in [0, 360)
    double last_deg;  // in [0, 360)
};

// The beam at the given level, or nothing when the level is not reached on
// both sides of the peak before the scan ends or a gap interrupts it (an
// omnidirectional pattern, the edge of a sector scan), or when fewer than
// three measured angles lie on the lobe between the two crossings (the
// peak and one either side of it): a width interpolated across a single
// sample says nothing of the lobe's shape.
std::optional<Beam> beam(const Cut& cut, double below_peak_db);

// The fewest measured angles on a lobe for a width read off the samples.
inline constexpr std::size_t fewest_on_lobe = 3;

// The half-power level, -10 log10(2) = -3.0103 dB, and the -10 dB level.
double half_power_db();
inline constexpr double tenth_power_db = -10.0;

// The level relative to the peak at the given angle: the measured level at
// a measured angle, else interpolated between the two neighbours on either
// side; nothing when the angle lies in a gap or outside a sector scan.
std::optional<double> level_at(const Cut& cut, double angle_deg);

} // namespace kolva_pattern
