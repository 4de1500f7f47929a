// The main line of the program: the dialogue with the operator and the order
// of the phases of one run over one antenna directory.
#pragma once

namespace kolva {

// Runs the whole program on the process's console. Returns the exit status,
// which is 0 however the run ends.
int run_program();

} // namespace kolva
