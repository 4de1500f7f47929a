// The figures read from the continuous pattern of a reconstruction: the
// pattern is evaluated on a grid of at least sixteen points to a period of
// its highest mode (so that no lobe falls between grid points), and each
// maximum, minimum and crossing the grid brackets is refined by bisection
// on the derivative of |E|^2 or on the level itself, to 1e-9 degrees.
#pragma once

#include "pattern/figures.hpp"
#include "pattern/reconstruction.hpp"

namespace kolva_pattern {

// A null is a minimum that the pattern climbs at least this far out of on
// both sides before it falls lower again (dB).
inline constexpr double null_depth_db = 0.5;
// Front-to-back also as the worst level within this angle either side of
// the back (degrees).
inline constexpr double back_window_deg = 30.0;

// Fills the peak, widths, front-to-back, the deepest null, the first-null
// width and the highest sidelobe of `f` from the reconstruction `r`, which
// holds.
void read_continuous(const Reconstruction& r, Figures& f);

} // namespace kolva_pattern
