// The antenna data was recorded on a DOS machine: paths use the backslash and
// file names are not case-sensitive. This room hands such a path to the host
// file system, where names copied from DOS media often arrive in lower case.
//
// Each directory is listed at most once per run and kept in memory, so that
// discovery can try hundreds of thousands of names that are not there without
// a system call for any of them.
#pragma once

#include <string_view>

namespace textio::hostfs {

struct Opened {
    int fd = -1;            // the open descriptor, or -1
    int error = 0;          // errno-style cause when fd is -1
    bool read_only = false; // open for writing: the file exists and may not be written
};

// Opens an existing regular file for reading. Fails (fd -1) when any component
// is missing, when the name is a directory, FIFO or other non-regular file, or
// when the file cannot be opened. Names are matched as written first, then
// without regard to the case of a-z (first in byte order among several).
Opened open_existing(std::string_view dos_path);

// Opens a file for writing from its start, without emptying it, creating it
// when missing (with the name as written, in the directory found as above; an
// existing file whose name differs only in case is the one opened). An
// existing file that has no write permission bit, or that cannot be opened for
// writing for lack of permission, gives read_only set and fd -1: the DOS
// read-only attribute, reported by the first write. Any other failure (missing
// directory, a directory of that name, ...) gives fd -1 and its errno.
Opened open_for_writing(std::string_view dos_path);

// Forgets every cached listing (tests; a new run).
void forget_listings();

} // namespace textio::hostfs
