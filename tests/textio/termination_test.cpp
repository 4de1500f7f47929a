// Which call sets up which signal: the console's keyboard interrupt and the
// clean-up at a termination signal each own their own signals, and neither
// takes the other's. Each case runs in a child process, whose signal
// actions are its own.
#include "textio/termination.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "textio/console_host.hpp"

namespace {

enum class Action { standard, ignored, handled };

Action action_of(int signal) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) != 0) return Action::standard;
    if (now.sa_handler == SIG_DFL) return Action::standard;
    return now.sa_handler == SIG_IGN ? Action::ignored : Action::handled;
}

// Runs `set_up` in a child whose signals start at their defaults but for
// SIGUSR2, which its caller ignores (as nohup ignores SIGHUP), and whose
// expectations are checked there; true when every one held.
bool holds_in_child(const std::function<void()>& set_up,
                    const std::function<bool()>& expectations) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) std::signal(s, SIG_DFL);
        std::signal(SIGUSR2, SIG_IGN);
        set_up();
        ::_exit(expectations() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SignalOwners, TheKeyboardInterruptTakesSigintAlone) {
    EXPECT_TRUE(holds_in_child([] { textio::install_interrupt_handler(); },
                               [] {
                                   return action_of(SIGINT) == Action::handled &&
                                          action_of(SIGTERM) == Action::standard &&
                                          action_of(SIGHUP) == Action::standard &&
                                          action_of(SIGPIPE) == Action::standard;
                               }));
}

TEST(SignalOwners, TheCleanUpOfARunLeavesSigintToTheConsole) {
    EXPECT_TRUE(holds_in_child([] { textio::remove_temporaries_on_termination(); },
                               [] {
                                   return action_of(SIGINT) == Action::standard &&
                                          action_of(SIGTERM) == Action::handled &&
                                          action_of(SIGHUP) == Action::handled &&
                                          action_of(SIGXFSZ) == Action::handled &&
                                          action_of(SIGRTMIN) == Action::handled &&
                                          action_of(SIGRTMAX) == Action::handled &&
                                          action_of(SIGPIPE) == Action::ignored &&
                                          action_of(SIGUSR2) == Action::ignored;
                               }));
}

TEST(SignalOwners, BothTogetherAsKolvaSetsThemUp) {
    EXPECT_TRUE(holds_in_child(
        [] {
            textio::install_interrupt_handler();
            textio::remove_temporaries_on_termination();
        },
        [] {
            return action_of(SIGINT) == Action::handled && action_of(SIGTERM) == Action::handled &&
                   action_of(SIGPIPE) == Action::ignored;
        }));
}

TEST(SignalOwners, AProgramWithoutTheConsoleEndsAtEverySignal) {
    EXPECT_TRUE(holds_in_child([] { textio::end_by_termination_signals(); },
                               [] {
                                   return action_of(SIGINT) == Action::handled &&
                                          action_of(SIGPIPE) == Action::handled &&
                                          action_of(SIGTERM) == Action::handled &&
                                          action_of(SIGUSR2) == Action::ignored;
                               }));
}

} // namespace
