#include "textio/line_source.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "textio/runctl.hpp"

namespace textio {

void LineSource::attach(int fd) {
    fd_ = fd;
    ended_ = false;
    error_ = 0;
    pos_ = len_ = 0;
}

void LineSource::detach() {
    attach(-1);
}

namespace {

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

bool LineSource::fill(bool interruptible) {
    for (;;) {
        if (interruptible && !wait_for_input(fd_)) {
            error_ = EINTR;
            return false;
        }
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n > 0) {
            pos_ = 0;
            len_ = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) return false;
        if (errno == EINTR && !interruptible) continue;
        error_ = errno;
        return false;
    }
}

LineSource::Got LineSource::next(char* record, int capacity, int& length, bool console,
                                 bool interruptible) {
    length = 0;
    error_ = 0;
    if (ended_) return Got::end;
    bool any = false;     // a byte of this line has been seen
    bool last_cr = false; // the last byte seen was a carriage return
    long total = 0;       // bytes of the line seen so far
    for (;;) {
        if (pos_ == len_ && !fill(interruptible)) {
            if (error_ != 0) return Got::failure;
            ended_ = true;
            if (!any) return Got::end;
            // A last line without a line end is a record too; a carriage
            // return at its end is an ordinary character.
            return Got::record;
        }
        const char* p = buffer_ + pos_;
        const std::size_t avail = len_ - pos_;
        // The end of the line within what is buffered, then a Ctrl-Z in
        // front of it.
        const void* line_feed = std::memchr(p, '\n', avail);
        std::size_t k =
            line_feed ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - p) : avail;
        if (const void* eof = std::memchr(p, 26, k))
            k = static_cast<std::size_t>(static_cast<const char*>(eof) - p);
        // Keep what still fits, and count the rest, so that a CR in front of
        // the line feed can be told from a character of the record.
        const auto room = static_cast<std::size_t>(capacity - length);
        const std::size_t kept = k < room ? k : room;
        std::memcpy(record + length, p, kept);
        length += static_cast<int>(kept);
        total += static_cast<long>(k);
        if (k > 0) {
            last_cr = p[k - 1] == '\r';
            any = true;
        }
        pos_ += k;
        if (k == avail) continue;
        const char stop = p[k];
        ++pos_;
        if (stop == 26) {
            ended_ = true;
            if (console || !any) return Got::end;
            return Got::record;
        }
        // A line feed: drop the carriage return directly in front of it.
        if (last_cr && total <= capacity) --length;
        return Got::record;
    }
}

bool LineSource::skip_line() {
    if (ended_) return false;
    for (;;) {
        if (pos_ == len_ && !fill(false)) {
            ended_ = true;
            return false;
        }
        const void* lf = std::memchr(buffer_ + pos_, '\n', len_ - pos_);
        if (lf) {
            pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_) + 1;
            return true;
        }
        pos_ = len_;
    }
}

} // namespace textio
