// The host's own calls beneath the DOS file system: where a path starts,
// listing a directory, telling one directory from another, opening a file.
// One implementation per host (hostfile_posix.cpp, hostfile_windows.cpp);
// the listing cache and the case rule above them (hostfs.cpp) are the same
// source on every host.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/hostfs.hpp"
#include "textio/replace.hpp"

namespace textio::hostfile {

#ifdef _WIN32
inline constexpr char separator = '\\';
#else
inline constexpr char separator = '/';
#endif

// Longest single name the host accepts; anything longer cannot be there.
// (NAME_MAX on POSIX, the component limit of Win32 paths on Windows.)
inline constexpr std::size_t max_name = 255;

// Whether the host's file system matches the national letters (bytes above
// 127 in the active code page) without regard to their case, by its own
// upper-case table, as FAT and NTFS do on Windows. A name with such a letter
// that the listing lacks is then asked of the system, which applies its own
// rule; discovery's names are plain ASCII and never cost a call.
#ifdef _WIN32
inline constexpr bool folds_national_letters = true;
#else
inline constexpr bool folds_national_letters = false;
#endif

// What a listing says a name is.
enum class Kind : unsigned char {
    unknown,   // the listing does not say: open it to see
    file,      // a regular file
    directory, // a directory
    link,      // a link, to a file or a directory
    special,   // a FIFO, device or socket: never a measurement file
};

// The directory a DOS path starts from: the first `length` bytes of the path
// name it, `host` is its host spelling (ending in the separator, or empty for
// the current directory). On POSIX a leading separator is the root; on
// Windows a drive letter and colon name that drive ("C:\" its root, "C:" its
// current directory) and a leading separator the root of the current drive.
struct Start {
    std::size_t length = 0;
    std::string host;
};
Start start_of(std::string_view dos_path);

// Which directory a host path leads to, whatever its spelling.
struct Identity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    auto operator<=>(const Identity&) const = default;
};

enum class Listing { listed, unlisted, missing, seen };

// What a listing hands its names to.
struct ListingSink {
    // True when the run has already listed the directory `id` under another
    // spelling: it is not listed again.
    virtual bool seen(const Identity& id) = 0;
    virtual void add(std::string_view name, Kind kind) = 0;

protected:
    ~ListingSink() = default;
};

// Lists the directory `host` (a host path ending in the separator, or empty
// for the current directory), handing each name but "." and ".." to the
// sink. `missing` (error set: ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG) when
// there is no such directory; `unlisted` when it may not be listed, or the
// listing broke off (the names handed over are then to be dropped); `seen`
// when the sink knew it already. `identified` tells whether `id` was found.
Listing list(const std::string& host, ListingSink& sink, Identity& id, bool& identified,
             int& error);

// Opens the directory at the host path (ending in the separator, or empty
// for the current directory) to hold it for a run: replace::no_directory
// when it cannot be opened. On Windows the handle shares no deletion, so
// that the directory cannot be renamed or removed while it is held.
replace::HeldDirectory hold_directory(const std::string& host);
void release_directory(replace::HeldDirectory directory) noexcept;

// Opens the existing regular file at the host path for reading; a
// directory gives EISDIR, a FIFO, device or socket ENXIO (never waited on).
HostFs::Opened open_reading(const char* host_path);

// Moves a file that open_reading gave back to its first byte, for a second
// pass over a measurement file: 0, or the errno of the failure.
int rewind_file(int fd) noexcept;

// Closes a file that open_reading gave: 0, or the errno of the failure. The
// descriptor is gone either way; a file that was only read loses nothing.
int close_file(int fd) noexcept;

} // namespace textio::hostfile
