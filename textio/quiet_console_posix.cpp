/*
 * Keeps console output in an anonymous memory file, which text() flushes into and then copies out
 * from the start.
 */
#include "textio/quiet_console.hpp"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace textio {

QuietConsole::QuietConsole() : fd_(::memfd_create("kolva-console", MFD_CLOEXEC)) {
    if (fd_ >= 0) console_ = std::make_unique<Console>(fd_, fd_);
}

QuietConsole::~QuietConsole() {
    // The console goes first, while the descriptor it was given is still open.
    console_.reset();
    if (fd_ >= 0) ::close(fd_);
}

std::string QuietConsole::text() {
    std::string s;
    if (!console_) return s;
    console_->flush_quietly();
    char buf[4096];
    for (off_t at = 0;;) {
        // Reading at an explicit offset leaves the descriptor's own position unmoved, so later
        // writes are not displaced.
        const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        s.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return s;
}

} // namespace textio
