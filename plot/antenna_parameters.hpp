// PATHLEN and HEIGHT of an antenna directory, for the header of the report:
// read from its ANTPAR.TXT by kolva's own parameter reading, so that the
// report shows exactly the values a run of kolva on that directory used.
#pragma once

#include <optional>
#include <string>

namespace kolva_plot {

struct AntennaParameters {
    // Set together when the parameter file could be read.
    std::optional<double> pathlen_m; // how far the phase reference moved towards the transmitter
    std::optional<double> height_m;  // the height of every angle file
    int height_step_dm = 0;          // the step of the height-file search; 0: none sought
    std::string problem;             // why they were not read, in kolva's words where it has them
};

// Runs kolva's reading of DIRECTORY\ANTPAR.TXT without its dialogue. The
// directory is named as kolva takes it: at most 68 characters without a
// blank (a longer name is tried relative to the current directory).
AntennaParameters read_antenna_parameters(const std::string& directory);

} // namespace kolva_plot
