// The state of one run, owned by the driver and handed to each phase in turn.
// The run owns the host file system (its directory listings) and hands it to
// its two file channels and to discovery's name index: a directory is listed
// once per run, and a new run, or a test, sees the disk as it is now.
#pragma once

#include <cstdint>

#include "kolva/pathfield.hpp"
#include "kolva/store.hpp"
#include "textio/console.hpp"
#include "textio/files.hpp"
#include "textio/hostfs.hpp"

namespace kolva {

struct Run {
    explicit Run(textio::Console& c) : console(c) {}

    textio::Console& console;
    textio::HostFs host;             // made before the channels that use it
    textio::InputFile input{host};   // ANTPAR.TXT, then one measurement file after another
    textio::OutputFile output{host}; // CMPLXAMP.TXT, in the antenna directory held open

    PathField DIRBUF;
    std::int32_t NDIR = 0; // length of the directory name, 0 to 68

    double PLEN = 0;        // metres the phase reference moves towards the transmitter
    double HPAR = 0;        // metres: the height of every angle file
    std::int32_t HSTEP = 0; // decimetres between height sweeps; 0: no height files

    Store store;
};

// The phases, in the order the driver runs them.
void read_parameters(Run& run);
void discover(Run& run);
void load_series(Run& run);
void refer(Run& run);
void report_frequencies(Run& run);
void write_cmplxamp(Run& run);

} // namespace kolva
