#include "textio/quiet_console.hpp"

#include <io.h>

namespace textio {

QuietConsole::QuietConsole() : file_(std::tmpfile()) {
    if (!file_) return;
    fd_ = _fileno(file_);
    console_ = std::make_unique<Console>(fd_, fd_);
}

QuietConsole::~QuietConsole() {
    console_.reset();
    if (file_) std::fclose(file_);
}

std::string QuietConsole::text() {
    std::string s;
    if (!console_) return s;
    console_->flush_quietly();
    // The console wrote past the stream's buffer: a seek makes the stream
    // read what is in the file.
    if (std::fseek(file_, 0, SEEK_SET) != 0) return s;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) s.append(buf, n);
    return s;
}

} // namespace textio
