/*
 * Collects records in out_ and sends them in bulk. A record takes two steps: room_for_record gives
 * a place behind the used_ bytes, and put_formed ends the text formed there and counts it. The
 * first failed send sets broken_; flush also raises the error, while the quiet paths go on without
 * a word.
 */
#include "textio/console.hpp"

#include <cerrno>
#include <cstring>

#include "textio/console_host.hpp"

namespace textio {

Console::Console(int input_fd, int output_fd) : out_fd_(output_fd) {
    in_.attach(input_fd);
}

bool Console::send(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // One call may take only part: of 100 bytes with 60 taken, the next round offers the other
        // 40.
        const long n = write_output(out_fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void Console::flush(const Statement& where) {
    // After a failure the buffer is still emptied, so later records find room and are dropped
    // here.
    if (used_ == 0 || broken_) {
        used_ = 0;
        return;
    }
    Operation op;
    const bool ok = send({out_, used_});
    const int cause = errno;
    used_ = 0;
    if (!ok) {
        broken_ = true;
        raise_system_error(cause, where);
    }
    op.finish(where);
}

void Console::flush_quietly() {
    if (!broken_ && used_ > 0 && !send({out_, used_})) broken_ = true;
    used_ = 0;
}

void Console::put_record(std::string_view text, const Statement& where) {
    char* const at = room_for_record(text.size(), where);
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    put_formed(text.size(), where);
}

char* Console::room_for_record(std::size_t width, const Statement& where) {
    // The 2 is for CR LF: with 65530 bytes used, a width of 4 just fits and 5 flushes first.
    if (used_ + width + 2 > sizeof out_) flush(where);
    return out_ + used_;
}

void Console::put_formed(std::size_t width, const Statement&) {
    char* const end = out_ + used_ + width;
    end[0] = '\r';
    end[1] = '\n';
    used_ += width + 2;
}

ReadError Console::get_line(std::string_view& line, const Statement& where) {
    flush(where);
    Operation op;
    const auto got = in_.next(line, record_length, true, true);
    const int cause = in_.error();
    op.finish(where);
    switch (got) {
    case LineSource::Got::record:
        return ReadError::none;
    case LineSource::Got::end:
        return ReadError::end_of_file;
    case LineSource::Got::failure:
        break;
    }
    errno = cause;
    return ReadError::system;
}

void Console::pause(std::string_view text) {
    flush_quietly();
    if (!broken_) {
        std::memcpy(out_, text.data(), text.size());
        used_ = text.size();
        flush_quietly();
    }
    // Reached even when the output is broken, so the wait does not depend on the text being shown.
    in_.skip_line();
}

void Console::write_report(const RunReport& report) {
    char text[report_text_capacity];
    const int n = format_report(report, text);
    // Buffered records go first, so that the report follows them.
    flush_quietly();
    if (!broken_ && !send({text, static_cast<std::size_t>(n)})) broken_ = true;
}

} // namespace textio
