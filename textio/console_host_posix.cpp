#include "textio/console_host.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "textio/runctl.hpp"

namespace textio {

namespace {

extern "C" void on_interrupt(int) {
    note_interrupt();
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
            // The lowest free descriptor is this one, so the null device
            // takes its place at once; moving it there is for a host that
            // gives another. Without a null device the stream stays closed,
            // and its reads and writes fail as the caller left them to.
            const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                const int moved = ::dup2(null, fd);
                static_cast<void>(moved);
                ::close(null);
            }
        }
    }
}

void carry_bytes_as_they_are(int) {}

void install_interrupt_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a console read that the operator interrupts ends at once.
    sa.sa_flags = 0;
    // Setting the handler of a real signal cannot fail; were it to, Ctrl-C
    // would end the run by the signal, as it ends a program without one.
    const int set = sigaction(SIGINT, &sa, nullptr);
    static_cast<void>(set);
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
