// What the signals that end a process do to a run (on Windows, the
// console's control events): the temporaries of the replacement under way
// are removed first, and the process then ends as the signal does by
// default, so that a script or a supervisor sees the run killed, not
// finished with the status 0 of every finished run. A signal the caller
// ignores (nohup, a shell's trap '' XFSZ) stays ignored. The set of signals
// is termination_signals.hpp's. One implementation per host
// (termination_posix.cpp, termination_windows.cpp).
#pragma once

namespace textio {

// For kolva, beside its keyboard interrupt (console_host.hpp): SIGTERM,
// SIGHUP, SIGXFSZ (a file-size limit) and every other termination signal
// end the run, its temporaries gone; SIGINT stays the console's; a closed
// pipe (SIGPIPE) is a failed write, reported like any other, not a death by
// signal. On Windows the console's close, log-off and shut-down events play
// the part of the termination signals, and Ctrl-C and Ctrl-Break stay the
// console's.
void remove_temporaries_on_termination();

// For a program without the console's interrupt (kolva-plot): every
// termination signal, SIGINT and SIGPIPE among them, ends the process, its
// temporaries gone; on Windows every console control event, Ctrl-C
// included.
void end_by_termination_signals();

} // namespace textio
