// A file that a run writes as a whole, such as CMPLXAMP.TXT, replaces the one
// an earlier run left: a reader of the antenna directory sees the old file or
// the complete new one, never a part of either, whatever ends the run and
// when (a full disk, a file-size limit, a report, a signal, a power cut).
//
// The new content goes to a temporary file in the same directory, so that
// the last step can be a rename on one file system:
//   - an unnamed file (O_TMPFILE) where the file system offers one: a run
//     killed while writing leaves nothing behind, the kernel drops it;
//   - otherwise a hidden name of the form ".kolva-XXXXXXXXXX.tmp", created
//     exclusively, which no measurement or output name can take, and which
//     the run removes on every end it sees (termination signals included).
// When the content is complete: fsync, the name given to it (an unnamed file
// is linked under such a hidden name first, or straight under its name when
// that is free), rename over the entry, fsync of the directory. Only a kill
// between the link and the rename, two system calls apart, or one that no
// handler sees while a hidden name is written (SIGKILL, a power cut), can
// leave a hidden temporary behind.
//
// Such leftovers would pile up in a lab's antenna directory, a whole output
// each: begin() first sweeps them (replace_sweep.hpp), removing every entry
// of exactly that name pattern that no live run holds (as the directory was
// when the run listed it, or now), checked on the object itself. The owner
// takes an exclusive flock on its temporary before any other run can see
// its name: on the unnamed file before its link; in the hidden-name mode
// while it holds a shared lock on the directory, which no sweep gets past.
// Links, their targets, other types and other names are never touched. On
// Windows the owner's handle, opened without FILE_SHARE_DELETE, refuses the
// delete while the run lives.
//
// What stands under the name decides what happens:
//   - nothing, or a symbolic link (wherever it points, dangling or not): a
//     new file, mode 0666 less the umask; the link is replaced as a
//     directory entry, its target is never opened;
//   - a regular file, also one with other hard links (an input file linked
//     under the output name): the entry is replaced and the other names keep
//     the old content; the new file takes the old one's permission bits (and
//     its owner and group where the process may give them). A file without
//     any write permission bit, or one the process may not write, is
//     read-only: nothing is created, the caller reports it;
//   - a character device (/dev/null or a full device made under the name):
//     written in place as it stands, since a device holds no content to
//     replace and takes the records as they come;
//   - a directory: EISDIR; a FIFO, a socket or a block device: ENXIO.
// The directory must take a new entry: one that may not be written fails
// with the system's cause even when the old file itself could be written.
//
// One replacement at a time per process. Not thread-safe.
#pragma once

#include <cstring>
#include <string_view>
#include <sys/types.h>

namespace textio::replace {

// A directory held open for a run: a descriptor on POSIX, a handle on
// Windows (hostfile.hpp opens and closes it).
#ifdef _WIN32
using HeldDirectory = void*;
inline const HeldDirectory no_directory = nullptr;
#else
using HeldDirectory = int;
inline constexpr HeldDirectory no_directory = -1;
#endif

class Replacement {
public:
    enum class Start { ready, read_only, failed };

    Replacement() = default;
    ~Replacement();
    Replacement(Replacement&&) = delete;
    Replacement& operator=(Replacement&&) = delete;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // The hidden temporaries that a listing of the directory taken earlier
    // in the run showed, so that the sweep need not list it once more; at
    // most `capacity` of them.
    struct Leftovers {
        static constexpr int capacity = 16;
        std::string_view names[capacity];
        int count = 0;
    };

    // Prepares the new version of `name` in the host directory `directory`
    // (ending in '/', or empty for the current directory): ready with fd()
    // open for writing, read_only, or failed with the cause in `error`. The
    // sweep takes `leftovers` where given, else it lists the directory.
    // (On Windows it lists the directory, to see how old each one is.)
    Start begin(std::string_view directory, std::string_view name, int& error,
                const Leftovers* leftovers = nullptr);
    // The same in the directory held open as `directory` (kept by the
    // caller) at the host path `path`: where the run found its input,
    // however the path is changed meanwhile. On POSIX the file is made
    // relative to the descriptor; on Windows the handle, which shares no
    // deletion, keeps the directory from being moved, and the path is used.
    Start begin(HeldDirectory directory, std::string_view path, std::string_view name, int& error,
                const Leftovers* leftovers = nullptr);

    // The descriptor the new content is written to; -1 when not begun.
    int fd() const { return fd_; }
    bool active() const { return fd_ >= 0; }
    // A device written in place: there is nothing to rename.
    bool in_place() const { return in_place_; }
    // Something stood under the name when the replacement began.
    bool replaces_existing() const { return existed_; }

    // The content is on the medium (fsync). 0, or the cause.
    int sync();
    // Puts the new content in the old one's place and makes the directory
    // entry durable. 0, or the cause; on a failure before the rename the old
    // entry is untouched and the new content is gone. Ends the replacement.
    int commit();
    // Drops the new content; the old entry is untouched. Never fails.
    void discard() noexcept;

private:
    void release() noexcept;
    // Keeps the name of the entry replaced; false when it is empty or longer
    // than a directory entry may be.
    bool keep_name(std::string_view name) noexcept;

    int dir_fd_ = -1; // the directory's own descriptor (POSIX; -1 on Windows)
    int fd_ = -1;
    bool in_place_ = false;
    bool existed_ = false;
    bool unnamed_ = false; // O_TMPFILE (POSIX): no name until commit
    char name_[256] = {};  // the entry replaced
};

// Every host holds the same state, so these are written once. A replacement
// stays with its owner: it is neither moved nor copied.
inline Replacement::~Replacement() {
    discard();
}

inline bool Replacement::keep_name(std::string_view name) noexcept {
    if (name.empty() || name.size() >= sizeof name_) return false;
    std::memcpy(name_, name.data(), name.size());
    name_[name.size()] = '\0';
    return true;
}

// For the handlers of termination signals: removes the hidden temporary of
// the replacement under way, if it has a name. Async-signal-safe.
void remove_temporary_on_signal() noexcept;

} // namespace textio::replace
