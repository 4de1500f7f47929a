// Arithmetic that no measurement guards.
//
// A frequency that only height series hold has a norm of zero, and an absurd
// dB value or path length leaves the double range. Such a run ends with the
// run-time error report, KO-01 for a zero divisor and KO-02 for a result
// outside the double range, instead of writing "nan" or "inf" into
// CMPLXAMP.TXT. `where` is the statement the report names.
#pragma once

#include <cmath>

#include "textio/statement.hpp"

namespace kolva {

// The two reports, raised out of line: the checks sit in the inner loops of
// reference processing.
[[noreturn]] void raise_divide_by_zero(const textio::Statement& where);
[[noreturn]] void raise_overflow(const textio::Statement& where);

// x itself; KO-02 when it is infinite or not a number.
inline double finite(double x, const textio::Statement& where) {
    if (!std::isfinite(x)) raise_overflow(where);
    return x;
}

// a / b; KO-01 when b is zero, KO-02 when the quotient is not finite.
inline double divided(double a, double b, const textio::Statement& where) {
    if (b == 0.0) raise_divide_by_zero(where);
    return finite(a / b, where);
}

} // namespace kolva
