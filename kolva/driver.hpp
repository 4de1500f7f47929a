// The main line of the program: the dialogue with the operator and the order
// of the phases of one run over one antenna directory.
#pragma once

#include "textio/console.hpp"

namespace kolva {

// One run on the given console. Returns the exit status: 0 however the run
// ends, after "OK", an error message or the run-time error report.
int run_on(textio::Console& console);

// The program: one run on the process's standard input and output.
int run_program();

} // namespace kolva
