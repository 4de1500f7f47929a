// The command line of kolva-plot, callable in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kolva_plot {

// Runs kolva-plot with the given arguments (without the program name),
// writing its report and a CSV table sent to "-" to `out` and its messages
// to `err`. Returns the exit status: 0 when done, 1 when the input could not
// be read or the output not written, 2 for a wrong command line.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace kolva_plot
