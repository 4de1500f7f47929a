// Following a phase that may have wrapped by whole turns.
//
// A phase measured at successive frequencies comes out of atan2 cut to
// (-pi, pi]; to compare two series frequency by frequency, the phase of one is
// brought within half a turn of the other, and the comparison trusts only the
// frequencies where the two lie within a quarter turn.
#pragma once

#include <cstdint>

namespace kolva {

// Shifts phase by whole turns into [reference - pi, reference + pi]. When the
// two then lie within a quarter turn, reference follows phase and jumps
// becomes 0; otherwise reference stays and jumps counts one more.
void fixpi(double& phase, double& reference, std::int32_t& jumps);

} // namespace kolva
