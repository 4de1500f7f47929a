// pi as the double nearest to it, for the phases in radians that atan2 gives
// and for the path phase of the reference point. Loading converts the
// measured degrees with a single-precision value of its own instead
// (kolva/load.cpp): the data sets on file were computed with that one.
#pragma once

namespace kolva {

inline constexpr double pi = 3.141592653589793;

} // namespace kolva
