// kolva-batch's command line: options, the run of every unit, the summary,
// the report page and the exit status.
#pragma once

#include <string>
#include <vector>

namespace kolva_batch {

// Returns the exit status: 0 when every unit passed, 1 when one failed its
// limits or its run, 2 for a wrong command line or limits file. A batch
// stopped by a signal writes its summary and then ends by that signal.
int run_command(const std::vector<std::string>& args);

} // namespace kolva_batch
