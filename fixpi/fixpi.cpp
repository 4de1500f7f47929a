#include "fixpi/fixpi.hpp"

#include "fixpi/pi.hpp"

namespace kolva {

namespace {
constexpr double full_turn = pi * 2.0;
constexpr double quarter_turn = pi * 0.5;
} // namespace

void fixpi(double& phase, double& reference, std::int32_t& jumps) {
    // Whole turns, truncated toward zero: the remainder keeps the sign of the
    // difference and lies strictly within one turn of the reference.
    const auto turns = static_cast<std::int32_t>((phase - reference) / full_turn);
    phase = phase - static_cast<double>(turns) * full_turn;
    if (phase - reference < -pi) phase = phase + full_turn;
    if (phase - reference > pi) phase = phase - full_turn;
    const double gap = phase - reference;
    if ((gap < 0 ? -gap : gap) > quarter_turn) {
        jumps = jumps + 1;
        return;
    }
    reference = phase;
    jumps = 0;
}

} // namespace kolva
