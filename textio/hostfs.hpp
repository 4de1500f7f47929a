// The antenna data was recorded on a DOS machine: paths use the backslash and
// file names are not case-sensitive. This room hands such a path to the host
// file system, where names copied from DOS media often arrive in lower case.
//
// A path is split at every backslash (or slash). One that begins with a
// separator starts at the host's root directory, any other at the current
// directory. Empty components are skipped; "." and ".." are used as written.
// Every other component is taken as written when it exists, otherwise as the
// name in its directory that differs only in the case of the letters a-z (the
// first in byte order among several); bytes above 127, the national letters
// of the DOS code page, must match exactly. The case rule is
// kolva::upper_ascii, the program's one.
//
// A HostFs lists each directory at most once and keeps the listing, so that a
// name that is not there costs no system call. A run owns one HostFs and hands
// it to its two file channels; a test builds its own, and a new one sees the
// directories as they are now. Files and directories that appear behind its
// back are not seen; the files it creates itself are. A directory that may not
// be listed is used with the names as written. Paths relative to the current
// directory rely on the owner never changing it while the object lives.
//
// A listing is kept sorted by the upper-cased name and then by the name, and
// searched by halving: a look-up costs about log2(n) name comparisons however
// the names were chosen, and listing a directory is one sort. Discovery does
// not lean on the look-up for the names that are missing (its name index
// passes over those), so nothing here is tuned for speed beyond that.
//
// Not thread-safe: the program runs on one thread.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace textio {

class HostFs {
public:
    struct Opened {
        int fd = -1;            // the open descriptor, or -1
        int error = 0;          // errno-style cause when fd is -1
        bool read_only = false; // open for writing: the file exists and may not be written
    };

    HostFs();
    ~HostFs();
    // The channels keep a pointer to it: it stays where it was made.
    HostFs(const HostFs&) = delete;
    HostFs& operator=(const HostFs&) = delete;

    // Opens an existing regular file for reading (O_RDONLY, close-on-exec,
    // blocking). Fails (fd -1) when any component is missing (ENOENT) or not
    // a directory (ENOTDIR), when the name is a directory (EISDIR), a FIFO,
    // device or socket (ENXIO; such a name is never waited on), or when the
    // file cannot be opened. Never writes anything.
    Opened open_existing(std::string_view dos_path);

    // Opens a file for writing from its start, without emptying it, creating
    // it when missing (mode 0666 less the umask, with the name as written, in
    // the directory found as above; an existing file whose name differs only
    // in case is the one opened). An existing file that has no write
    // permission bit, or that cannot be opened for writing for lack of
    // permission or on a read-only medium, gives read_only set and fd -1: the
    // DOS read-only attribute, reported by the first write; this holds for
    // the superuser too. A character device (a name linked to /dev/null, say)
    // is opened for writing as it is. Any other failure (missing directory:
    // ENOENT, a directory of that name: EISDIR, a FIFO or socket: ENXIO, ...)
    // gives fd -1 and its errno.
    Opened open_for_writing(std::string_view dos_path);

    // Hands every name of the directory that holds the last component of
    // dos_path to visit, from the listing in memory (listing it now if it was
    // not yet). Returns false when the directory may not be listed, so that
    // any name may be in it; a directory that does not exist has no names.
    bool for_each_name(std::string_view dos_path,
                       const std::function<void(std::string_view)>& visit);

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

} // namespace textio
