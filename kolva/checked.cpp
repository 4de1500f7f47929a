/*
 * Out-of-line throws behind the inline checks finite and divided, each passing its fixed report
 * number and statement on.
 */
#include "kolva/checked.hpp"

#include "textio/runctl.hpp"

namespace kolva {

void raise_divide_by_zero(const textio::Statement& where) {
    textio::raise_report("KO", 1, "floating-point divide by zero", where);
}

void raise_overflow(const textio::Statement& where) {
    textio::raise_report("KO", 2, "floating-point overflow", where);
}

} // namespace kolva
