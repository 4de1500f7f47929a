// On Windows the console's control events end a run as the termination
// signals do on POSIX. The handlers run on a thread of their own; each
// returns FALSE, so that the next handler, and last the system's own
// handling, ends the process.
#include "textio/termination.hpp"

#include <windows.h>

#include "textio/replace.hpp"

namespace textio {

namespace {

// The console closed, the user logging off, the system shutting down: the
// process ends as by default, without the temporaries. Ctrl-C and
// Ctrl-Break are the console's keyboard interrupt (console_host_windows.cpp).
BOOL WINAPI remove_on_closing_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        replace::remove_temporary_on_signal();
    }
    return FALSE;
}

BOOL WINAPI remove_on_every_event(DWORD) {
    replace::remove_temporary_on_signal();
    return FALSE;
}

} // namespace

// Without a handler the system ends the process at the event as it does
// now: the temporaries stay, for the next run's sweep to remove.
void remove_temporaries_on_termination() {
    const BOOL installed = SetConsoleCtrlHandler(remove_on_closing_event, TRUE);
    static_cast<void>(installed);
}

void end_by_termination_signals() {
    const BOOL installed = SetConsoleCtrlHandler(remove_on_every_event, TRUE);
    static_cast<void>(installed);
}

} // namespace textio
