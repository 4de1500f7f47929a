// The turntable scan of a measurement in words, for the report's header:
// how many angles, at what step, over what part of the turn.
#pragma once

#include <span>
#include <string>

namespace kolva_plot {

// The angles (degrees, any order; the same direction once, non-finite ones
// left out) as
//   "36 angles every 10°, the full turn"
//   "13 angles every 10°, a sector of 120° from 300° to 60°"
//   "36 angles in steps of 5° to 15°, the full turn"
//   "35 angles in steps of 10° to 20°, the full turn" (one angle missing)
// The steps are those between neighbouring angles, and the scan covers the
// full turn when every angle has its neighbour on both sides, by the rule
// the figures use (pattern/cut.hpp: a gap of at most twice the median
// step). Else the sector runs clockwise from the angle after the gap to
// the angle before it; a scan broken by more gaps is "in N runs".
std::string scan_summary(std::span<const double> angles_deg);

} // namespace kolva_plot
