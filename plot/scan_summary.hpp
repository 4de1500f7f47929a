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
// A scan covers the full turn when no gap between neighbouring angles is
// more than one and a half times the narrowest; else the widest gap is
// where the scan is not, and the sector runs clockwise from the angle
// after it to the angle before it.
std::string scan_summary(std::span<const double> angles_deg);

} // namespace kolva_plot
