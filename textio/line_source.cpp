#include "textio/line_source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textio/console_host.hpp"

namespace textio {

void LineSource::attach(int fd) {
    fd_ = fd;
    ended_ = false;
    error_ = 0;
    pos_ = len_ = stop_ = 0;
}

void LineSource::detach() {
    attach(-1);
}

bool LineSource::fill(bool interruptible) {
    const long n = read_input(fd_, buffer_, sizeof buffer_ - 1, interruptible);
    if (n > 0) {
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        buffer_[len_] = '\0';
        find_stop();
        return true;
    }
    if (n < 0) error_ = errno;
    return false;
}

void LineSource::find_stop() {
    const void* eof = std::memchr(buffer_ + pos_, 26, len_ - pos_);
    stop_ = eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - buffer_) : len_;
}

// The end of the input, a line cut, or one that the buffer does not hold
// with its line feed.
LineSource::Got LineSource::next_slowly(std::string_view& line, int capacity, bool console,
                                        bool interruptible) {
    line = {};
    error_ = 0;
    if (ended_) return Got::end;
    const auto room = static_cast<std::size_t>(std::clamp(capacity, 0, max_capacity));
    const char* p = buffer_ + pos_;
    if (const void* lf = std::memchr(p, '\n', stop_ - pos_)) {
        // A line that is cut: what follows the kept part is the line's own.
        pos_ += static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1;
        std::memcpy(assembled_, p, room);
        assembled_[room] = '\0';
        line = {assembled_, room};
        return Got::record;
    }
    return assemble(line, room, console, interruptible);
}

// A line that ends behind what is buffered, at a Ctrl-Z, or at the end of
// the input.
LineSource::Got LineSource::assemble(std::string_view& line, std::size_t room, bool console,
                                     bool interruptible) {
    std::size_t length = 0; // characters kept
    bool any = false;       // a byte of this line has been seen
    bool last_cr = false;   // the last byte seen was a carriage return
    std::size_t total = 0;  // bytes of the line seen so far
    for (;;) {
        if (pos_ == len_ && !fill(interruptible)) {
            if (error_ != 0) return Got::failure;
            ended_ = true;
            if (!any) return Got::end;
            // A last line without a line end is a record too; a carriage
            // return at its end is an ordinary character.
            break;
        }
        const char* p = buffer_ + pos_;
        const std::size_t avail = stop_ - pos_;
        const void* line_feed = std::memchr(p, '\n', avail);
        const std::size_t k =
            line_feed ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - p) : avail;
        // Keep what still fits, and count the rest, so that a CR in front of
        // the line feed can be told from a character of the record.
        const std::size_t kept = std::min(k, room - length);
        std::memcpy(assembled_ + length, p, kept);
        length += kept;
        total += k;
        if (k > 0) {
            last_cr = p[k - 1] == '\r';
            any = true;
        }
        pos_ += k;
        if (pos_ == len_) continue;
        ++pos_;
        if (p[k] == 26) {
            ended_ = true;
            if (console || !any) return Got::end;
            break;
        }
        // A line feed: drop the carriage return directly in front of it.
        if (last_cr && total <= room) --length;
        break;
    }
    assembled_[length] = '\0';
    line = {assembled_, length};
    return Got::record;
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
            // A Ctrl-Z passed over with the line is not the end of the input.
            if (pos_ > stop_) find_stop();
            return true;
        }
        pos_ = len_;
    }
}

} // namespace textio
