// Splitting a byte stream into records, for files and the console.
//
// Files written on DOS end their lines with CR LF, files from elsewhere with
// LF alone; both read alike. The byte 26 (Ctrl-Z) ends a DOS text file, and
// old instruments pad their last block with it.
#pragma once

#include <cstddef>

namespace textio {

class LineSource {
public:
    enum class Got { record, end, failure };

    void attach(int fd);
    void detach();
    int fd() const { return fd_; }

    // Reads the next line into record (at most `capacity` characters kept;
    // the rest of a longer line is skipped). On the console a byte 26 anywhere
    // in the line ends the input; in a file it ends the file after the
    // characters in front of it. `failure` leaves errno in error().
    // With `interruptible`, a read interrupted by a signal fails (EINTR);
    // otherwise it is resumed.
    Got next(char* record, int capacity, int& length, bool console, bool interruptible);

    // Reads and drops bytes up to and including the next line feed. Returns
    // false when the input has ended first.
    bool skip_line();

    int error() const { return error_; }

private:
    bool fill(bool interruptible);

    int fd_ = -1;
    bool ended_ = false;
    int error_ = 0;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    char buffer_[65536];
};

} // namespace textio
