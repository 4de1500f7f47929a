// What the batch settles before its first unit runs: a line of hundreds of
// units can take many minutes, and a fault found only at the end would
// leave the operator with every unit run and no summary.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kolva_batch {

// The batch's own output file cannot be written where it is named.
struct OutputPlaceError {
    std::string text;
};

// Throws OutputPlaceError naming `name` when its folder is missing, is not a
// folder or cannot take a new file, or when a folder, FIFO, device or socket
// stands under the name itself (a link there is replaced, as the file is).
void check_output_place(const std::string& name);

// The directories in the order given, each antenna directory once: the same
// folder named twice (U1/DIPOLE, ./U1/DIPOLE, U1/../U1/DIPOLE) is one unit,
// and two runs of kolva in it at once would write the same files. Says on
// `err` which names were dropped. A name that does not exist stays, for the
// run to report.
std::vector<std::string> distinct_units(const std::vector<std::string>& dirs, std::ostream& err);

} // namespace kolva_batch
