// How one run over an antenna directory ended, for a program that runs the
// dialogue itself and must tell a finished antenna from a stopped one
// without reading the operator's screen for "OK".
#pragma once

#include <string>
#include <string_view>

#include "textio/console.hpp"
#include "textio/runctl.hpp"

namespace kolva {

struct RunEnding {
    enum class Kind {
        ok,       // CMPLXAMP.TXT written, "OK" shown
        stopped,  // the program's own message, CMPLXAMP.TXT untouched
        reported, // the run-time error report, CMPLXAMP.TXT untouched
    };
    Kind kind = Kind::ok;
    textio::RunReport report; // when reported
};

// The same run as run_on, with the console text byte for byte the same,
// returning how it ended.
RunEnding run_dialogue(textio::Console& console);

// The words of a run's end, on one line: "OK"; a stop's message, which is
// every line the run wrote after its last line of numbers (the echo of a
// record or a frequency's summary) or after the prompt, joined by " / ";
// the report's first line ("*ERR* IO-30 ..."). `console_text` is the run's
// whole console output.
std::string ending_words(const RunEnding& ending, std::string_view console_text);

} // namespace kolva
