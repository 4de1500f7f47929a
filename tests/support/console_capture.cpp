/*
 * Runs a console on two temporary files, one preloaded with the input text, the other collecting
 * what is written, which output() flushes and reads back from its start.
 */
#include "support/console_capture.hpp"

#include <stdexcept>
#include <unistd.h>

namespace testing_support {

ConsoleCapture::ConsoleCapture(std::string_view input) : in_(std::tmpfile()), out_(std::tmpfile()) {
    if (!in_ || !out_) throw std::runtime_error("tmpfile failed");
    if (!input.empty()) std::fwrite(input.data(), 1, input.size(), in_);
    std::fflush(in_);
    std::rewind(in_);
    console_ = std::make_unique<textio::Console>(fileno(in_), fileno(out_));
}

ConsoleCapture::~ConsoleCapture() {
    // The console goes before the descriptors it works on are closed.
    console_.reset();
    std::fclose(in_);
    std::fclose(out_);
}

std::string ConsoleCapture::output() {
    console_->flush_quietly();
    std::string s;
    char buf[4096];
    const int fd = fileno(out_);
    off_t at = 0;
    for (;;) {
        // pread leaves the file offset alone, so the console's next write continues where it was
        // and output() can be called again.
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0) break;
        s.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return s;
}

} // namespace testing_support
