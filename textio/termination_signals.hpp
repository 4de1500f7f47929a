// The signals that end a process by default and that a handler can see:
// each ends a run of either program as SIGTERM does, its temporaries gone
// first. A signal of a fault in the program itself (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGTRAP, SIGSYS) is left to its default and to the sanitizers of
// a test build, which report it; SIGINT and SIGPIPE are each program's own
// choice (console_host.hpp). POSIX hosts only.
#pragma once

#include <csignal>

namespace textio {

inline constexpr int fixed_termination_signals[] = {
    SIGTERM, SIGHUP,  SIGXFSZ,   SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
    SIGABRT, SIGPROF, SIGVTALRM, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT,
};

// Calls f(signal) for each, the real-time signals included (their numbers
// are known only at run time).
template <typename F>
void for_each_termination_signal(F f) {
    for (const int s : fixed_termination_signals) f(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

// Blocks them all (and SIGINT, SIGPIPE) for as long as it lives: a handler
// never sees a temporary half named or a set of files half replaced.
class TerminationBlocked {
public:
    TerminationBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for_each_termination_signal([&set](int s) { sigaddset(&set, s); });
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~TerminationBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    TerminationBlocked(const TerminationBlocked&) = delete;
    TerminationBlocked& operator=(const TerminationBlocked&) = delete;

private:
    sigset_t saved_;
};

} // namespace textio
