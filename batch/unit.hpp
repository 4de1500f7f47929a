// One unit of a batch: kolva's dialogue run on its antenna directory, in
// this process, as if the operator had typed the name at the prompt in the
// folder that holds it (and Enter at every pause), then the figures of what
// the run wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/gain.hpp"

namespace kolva_batch {

struct UnitResult {
    // ok, stopped (kolva's own message), reported (its run-time error
    // report), refused (the batch could not hand the name to kolva),
    // crashed (the unit's process died), interrupted (the batch was stopped
    // during it), not-run (the batch was stopped before it).
    std::string status;
    std::string words; // "OK", kolva's message or what went wrong
    // kolva-plot's figures table of the unit's CMPLXAMP.TXT, when ok, with
    // gain_dbi and gain_dbd when a gain reference is given.
    std::string figures_csv;
    // Why the unit has no gain at all (its measurement files cannot be
    // read); empty when it has, or when none was asked.
    std::string gain_error;
    // Why a row of figures_csv has no gain, one per row (empty where it has).
    std::vector<std::string> gain_faults;
    // When the run did not end with OK: the frequencies of the files read
    // before it stopped, in MHz (empty when none was read).
    std::vector<double> frequencies_mhz;
    // What failed after kolva's run, whatever its own status: the console
    // text that could not be kept in DIR/kolva.log (a FIFO or a read-only
    // folder there), the figures of a CMPLXAMP.TXT that cannot be read. The
    // unit fails.
    std::string after_run_fault;
};

// Runs the unit in the current process, which it changes: its current
// directory, its signal handlers and kolva's run state. Writes the console
// text whole to DIR/kolva.log (through a temporary, never through a link)
// when DIR is a directory. With a reference, the gain by substitution.
UnitResult run_unit(const std::string& dir, const kolva_plot::GainReference* reference);

// The result as text and back, for the parent of the process that ran it.
std::string result_text(const UnitResult& r);
UnitResult parse_result(std::string_view text);

} // namespace kolva_batch
