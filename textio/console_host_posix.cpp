#include "textio/console_host.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "textio/replace.hpp"
#include "textio/runctl.hpp"
#include "textio/termination_signals.hpp"

namespace textio {

namespace {

extern "C" void on_interrupt(int) {
    note_interrupt();
}

extern "C" void on_termination(int signal) {
    replace::remove_temporary_on_signal();
    // The handler was reset to the default on entry and the signal is not
    // blocked in here: raising it again ends the process by it.
    raise(signal);
}

// Handles `signal` with on_termination unless the caller ignores it.
void end_by_signal(int signal) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = on_termination;
    sigfillset(&sa.sa_mask);
    sigdelset(&sa.sa_mask, signal);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signal, &sa, nullptr);
}

// Waits until the console has input. The keyboard interrupt is let through
// only while waiting (and an interrupt that came before is seen), so that an
// interrupt arriving just as the read begins cannot leave the operator
// waiting at the prompt. False with errno EINTR when interrupted.
bool wait_for_input(int fd) {
    sigset_t interrupt, before;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &before);
    int ready = 0;
    if (interrupt_pending()) {
        ready = -1;
        errno = EINTR;
    } else {
        pollfd p{fd, POLLIN, 0};
        ready = ::ppoll(&p, 1, nullptr, &before);
    }
    const int cause = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = cause;
    return ready >= 0 || errno != EINTR;
}

} // namespace

void prepare_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    }
}

void install_interrupt_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a console read that the operator interrupts ends at once.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    // A closed pipe on the console is a failed write, reported like any other,
    // not a death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    for_each_termination_signal(end_by_signal);
}

void end_by_termination_signals() {
    for_each_termination_signal(end_by_signal);
    end_by_signal(SIGINT);
    // A reader of a table on standard output that goes away (| head) ends
    // the run as it ends any program that writes to it.
    end_by_signal(SIGPIPE);
}

long write_output(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}

long read_input(int fd, char* buffer, std::size_t size, bool interruptible) {
    for (;;) {
        if (interruptible && !wait_for_input(fd)) return -1;
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return n;
        if (errno == EINTR && !interruptible) continue;
        return -1;
    }
}

} // namespace textio
