// The antenna data was recorded on a DOS machine: paths use the backslash and
// file names are not case-sensitive. This room hands such a path to the host
// file system, where names copied from DOS media often arrive in lower case.
//
// A path is split at every backslash (or slash). One that begins with a
// separator starts at the host's root directory (on Windows: the root of the
// current drive; "C:\" starts at the root of drive C, "C:" at its current
// directory), any other at the current directory. Empty components are
// skipped; "." and ".." are used as written. Every other component is taken
// as written when it exists, otherwise as the name in its directory that
// differs only in the case of the letters a-z (the first in byte order among
// several); bytes above 127, the national letters of the DOS code page, must
// match exactly on POSIX, while on Windows the file system's own case rule
// decides for them. The case rule is kolva::upper_ascii, the program's one.
// The host's own calls are in hostfile_posix.cpp and hostfile_windows.cpp.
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
        int fd = -1;   // the open descriptor, or -1
        int error = 0; // errno-style cause when fd is -1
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

    // Where a file that the owner writes whole goes (the output file, which
    // replaces the one of an earlier run): the host path of its directory,
    // found as above (ending in the host's separator, or empty for the current directory), and
    // the name there: the existing name that differs only in case, else the
    // name as written, which joins the listing. error is ENOENT, ENOTDIR,
    // EISDIR or ENAMETOOLONG when there is no such place. What stands under
    // the name is for the caller to find out (textio/replace.hpp). The texts
    // stay valid until the next call.
    struct Place {
        std::string_view directory;
        std::string_view name;
        int error = 0;
    };
    Place place_for_writing(std::string_view dos_path);

    // Hands every name of the directory that holds the last component of
    // dos_path to visit, from the listing in memory (listing it now if it was
    // not yet). Returns false when the directory may not be listed, so that
    // any name may be in it; a directory that does not exist has no names.
    bool for_each_name(std::string_view dos_path,
                       const std::function<void(std::string_view)>& visit);

private:
    struct Directories;
    std::unique_ptr<Directories> directories_;
};

} // namespace textio
