#include "textio/line_source.hpp"

#include <cerrno>
#include <cstring>

#include "textio/console_host.hpp"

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

bool LineSource::fill(bool interruptible) {
    const long n = read_input(fd_, buffer_, sizeof buffer_, interruptible);
    if (n > 0) {
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        return true;
    }
    if (n < 0) error_ = errno;
    return false;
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
