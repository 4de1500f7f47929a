// Running the units of a batch side by side, each in a process of its own.
//
// kolva's run keeps state for the whole process: the keyboard interrupt's
// flags, the statement trace, the name of the output's hidden temporary for
// the termination signals, its console buffer. A unit in a forked process
// has all of it to itself, and a unit whose process dies (a fault of the
// program, a signal, an exhausted memory) takes no other unit with it.
//
// The first SIGINT, SIGTERM or SIGHUP stops the batch: no unit starts any
// more, the running ones finish (each a few milliseconds: its log and its
// CMPLXAMP.TXT are whole), and the ones that did not start come back as
// not-run. A second such signal ends the running units too, by SIGTERM,
// which kolva meets by removing its temporary: an output left whole or as
// it was. The units run in a process group of their own, so that Ctrl-C at
// the terminal reaches the batch alone.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "batch/unit.hpp"

namespace kolva_batch {

struct PoolRun {
    std::vector<UnitResult> results; // in the order of the directories
    int stopped_by = 0;              // the signal that stopped the batch, or 0
};

// Runs `work` for every directory, at most `jobs` at once. `done` is called
// in the batch's process after every unit that ran, with its index and result.
PoolRun run_units(const std::vector<std::string>& dirs, int jobs,
                  const std::function<UnitResult(const std::string&)>& work,
                  const std::function<void(std::size_t, const UnitResult&)>& done);

} // namespace kolva_batch
