#include "textio/termination.hpp"

#include <csignal>

#include "textio/replace.hpp"
#include "textio/termination_signals.hpp"

namespace textio {

namespace {

extern "C" void on_termination(int signal) {
    replace::remove_temporary_on_signal();
    // The handler was reset to the default on entry and the signal is not
    // blocked in here: raising it again ends the process by it.
    raise(signal);
}

// Handles `signal` with on_termination unless the caller ignores it. A
// signal whose action cannot be read or set (none of the set, which are all
// real signals) keeps the one it has: the default ends the process too,
// only without the clean-up.
void end_by_signal(int signal) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = on_termination;
    sigfillset(&sa.sa_mask);
    sigdelset(&sa.sa_mask, signal);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    const int set = sigaction(signal, &sa, nullptr);
    static_cast<void>(set); // the action it had stays, as said above
}

} // namespace

void remove_temporaries_on_termination() {
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    // Ignoring a real signal cannot fail; were it to, a closed pipe would
    // end the run by the signal, which leaves the files as any end does.
    const int set = sigaction(SIGPIPE, &ignored, nullptr);
    static_cast<void>(set);
    for_each_termination_signal(end_by_signal);
}

void end_by_termination_signals() {
    for_each_termination_signal(end_by_signal);
    end_by_signal(SIGINT);
    // A reader of a table on standard output that goes away (| head) ends
    // the run as it ends any program that writes to it.
    end_by_signal(SIGPIPE);
}

} // namespace textio
