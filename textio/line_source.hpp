// Splitting a byte stream into records, for files and the console.
//
// Files written on DOS end their lines with CR LF, files from elsewhere with
// LF alone; both read alike. The byte 26 (Ctrl-Z) ends a DOS text file, and
// old instruments pad their last block with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace textio {

class LineSource {
public:
    enum class Got { record, end, failure };

    // The longest line kept; the rest of a longer line is skipped.
    static constexpr int max_capacity = 1024;

    void attach(int fd);
    void detach();
    int fd() const { return fd_; }

    // The next line, without its line end, as a view that stays valid until
    // the next call: at most `capacity` characters (0 to max_capacity) are
    // kept. The byte behind the view can be read and is none of the line's:
    // the CR or LF that ends it, a Ctrl-Z, or a NUL, so that a parser can
    // scan for the end of an item without counting. On the console a byte
    // 26 anywhere in the line ends the input; in a file it ends the file
    // after the characters in front of it. `failure` leaves errno in
    // error(). With `interruptible`, a read interrupted by a signal fails
    // (EINTR); otherwise it is resumed.
    Got next(std::string_view& line, int capacity, bool console, bool interruptible) {
        // Mostly the buffer holds the whole line and its line feed, and the
        // line is handed over where it lies.
        const char* const p = buffer_ + pos_;
        if (const void* lf = ended_ ? nullptr : std::memchr(p, '\n', stop_ - pos_)) {
            const auto k = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
            // The carriage return directly in front of the line feed is not
            // part of the line.
            const std::size_t length = k > 0 && p[k - 1] == '\r' ? k - 1 : k;
            if (length <= static_cast<std::size_t>(std::clamp(capacity, 0, max_capacity))) {
                pos_ += k + 1;
                error_ = 0;
                line = {p, length};
                return Got::record;
            }
        }
        return next_slowly(line, capacity, console, interruptible);
    }

    // Reads and drops bytes up to and including the next line feed. Returns
    // false when the input has ended first.
    bool skip_line();

    int error() const { return error_; }

private:
    bool fill(bool interruptible);
    // Finds the first Ctrl-Z from pos_ on.
    void find_stop();
    Got next_slowly(std::string_view& line, int capacity, bool console, bool interruptible);
    Got assemble(std::string_view& line, std::size_t room, bool console, bool interruptible);

    int fd_ = -1;
    bool ended_ = false;
    int error_ = 0;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    // Where the first Ctrl-Z of the buffered bytes is, or len_: nothing of
    // the input behind it is ever a record, so it is looked for once a read.
    std::size_t stop_ = 0;
    // A line that the buffer does not hold whole, or that is cut, is put
    // together here, followed by a NUL.
    char assembled_[max_capacity + 1];
    // The bytes read, followed by a NUL for a last line without a line end.
    char buffer_[65536 + 1];
};

} // namespace textio
