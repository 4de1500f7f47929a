// Replacing the output file on Windows (the sweep of what dead runs left:
// replace_sweep_windows.cpp): the new content goes to a hidden
// temporary file beside the old one (".kolva-XXXXXXXXXX.tmp", created
// exclusively), is flushed to the medium (FlushFileBuffers) and then moved
// over the old name in one step (MoveFileEx with MOVEFILE_REPLACE_EXISTING
// and MOVEFILE_WRITE_THROUGH, which returns once the move is on the disk).
// A reader of the antenna directory sees the old file or the whole new one.
#include "textio/replace.hpp"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

#include "textio/replace_batch.hpp"
#include "textio/replace_sweep.hpp"
#include "textio/temp_name.hpp"
#include "textio/windows_error.hpp"

namespace textio::replace {

namespace {

// The one replacement under way (one at a time per process): the paths of
// the entry replaced and of the temporary, for the console's close handler
// too, which runs on a thread of its own.
char g_target[MAX_PATH * 2];
char g_temporary[MAX_PATH * 2];
volatile LONG g_named = 0;

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What stands under the name, as far as the replacement must know it.
struct OldEntry {
    enum class Kind { absent, entry, device, read_only, failed } kind = Kind::absent;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL; // the new file's
    HANDLE device = INVALID_HANDLE_VALUE;     // open for writing, when a device
    int error = 0;                            // the cause, when failed
};

OldEntry entry_of(OldEntry::Kind kind, int error = 0) {
    OldEntry entry;
    entry.kind = kind;
    entry.error = error;
    return entry;
}

// Opens the old file for writing, as the replacement would write it, to see
// what it is: a file on the disk (the new one keeps its hidden, system and
// archive marks) or a device.
OldEntry open_old_file(const char* path, DWORD attributes) {
    const HANDLE old = CreateFileA(path, GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (e == ERROR_ACCESS_DENIED || e == ERROR_WRITE_PROTECT)
            return entry_of(OldEntry::Kind::read_only);
        return entry_of(OldEntry::Kind::failed, errno_of_windows_error(e));
    }
    switch (GetFileType(old)) {
    case FILE_TYPE_DISK: {
        CloseHandle(old);
        OldEntry entry = entry_of(OldEntry::Kind::entry);
        const DWORD marks =
            attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
        if (marks != 0) entry.attributes = marks;
        return entry;
    }
    case FILE_TYPE_CHAR: {
        // A device takes the records as they come, in place.
        OldEntry entry = entry_of(OldEntry::Kind::device);
        entry.device = old;
        return entry;
    }
    default:
        CloseHandle(old);
        return entry_of(OldEntry::Kind::failed, ENXIO);
    }
}

OldEntry look_at_entry(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND) return entry_of(OldEntry::Kind::absent);
        return entry_of(OldEntry::Kind::failed, errno_of_windows_error(e));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return entry_of(OldEntry::Kind::failed, EISDIR);
    // A link is replaced as an entry; its target is never opened.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return entry_of(OldEntry::Kind::entry);
    // The read-only attribute protects a data set.
    if (attributes & FILE_ATTRIBUTE_READONLY) return entry_of(OldEntry::Kind::read_only);
    return open_old_file(path, attributes);
}

// A hidden temporary behind the directory's `length` characters in
// g_temporary, created exclusively and known to the close handler before it
// exists. Its handle, or INVALID_HANDLE_VALUE with the cause in `error`.
HANDLE create_temporary(std::size_t length, DWORD attributes, int& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        make_temp_name(g_temporary + length);
        g_named = 1;
        const HANDLE h = CreateFileA(g_temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     CREATE_NEW, attributes, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        g_named = 0;
        const DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) {
            error = errno_of_windows_error(e);
            return INVALID_HANDLE_VALUE;
        }
    }
    error = EEXIST;
    return INVALID_HANDLE_VALUE;
}

} // namespace

void Replacement::release() noexcept {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
    in_place_ = false;
    existed_ = false;
}

Replacement::Start Replacement::begin(HeldDirectory, std::string_view directory,
                                      std::string_view name, int& error,
                                      const Leftovers* leftovers) {
    // The held handle shares no deletion: the path still leads to it.
    return begin(directory, name, error, leftovers);
}

Replacement::Start Replacement::begin(std::string_view directory, std::string_view name, int& error,
                                      const Leftovers*) {
    discard();
    error = 0;
    const std::size_t room = sizeof g_target - temp_size;
    if (directory.size() + name.size() >= room || !keep_name(name)) {
        error = ENAMETOOLONG;
        return Start::failed;
    }
    std::memcpy(g_target, directory.data(), directory.size());
    std::memcpy(g_target + directory.size(), name.data(), name.size());
    g_target[directory.size() + name.size()] = '\0';

    const OldEntry old = look_at_entry(g_target);
    switch (old.kind) {
    case OldEntry::Kind::failed:
        error = old.error;
        return Start::failed;
    case OldEntry::Kind::read_only:
        return Start::read_only;
    case OldEntry::Kind::device:
        fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(old.device), _O_WRONLY | _O_BINARY);
        if (fd_ < 0) {
            CloseHandle(old.device);
            error = EMFILE;
            return Start::failed;
        }
        existed_ = true;
        in_place_ = true;
        return Start::ready;
    case OldEntry::Kind::entry:
        existed_ = true;
        break;
    case OldEntry::Kind::absent:
        break;
    }

    std::memcpy(g_temporary, directory.data(), directory.size());
    g_temporary[directory.size()] = '\0';
    sweep_stale(g_temporary);
    const HANDLE h = create_temporary(directory.size(), old.attributes, error);
    if (h == INVALID_HANDLE_VALUE) {
        release();
        return Start::failed;
    }
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) {
        CloseHandle(h);
        discard();
        error = EMFILE;
        return Start::failed;
    }
    return Start::ready;
}

int Replacement::sync() {
    if (fd_ < 0 || in_place_) return 0;
    return FlushFileBuffers(handle_of(fd_)) ? 0 : errno_of_last_windows_error();
}

int Replacement::commit() {
    if (fd_ < 0) return 0;
    const int fd = fd_;
    fd_ = -1;
    if (in_place_) {
        const int e = _close(fd) == 0 ? 0 : errno;
        release();
        return e;
    }
    if (_close(fd) != 0) {
        const int e = errno;
        discard();
        return e;
    }
    // A file that another process holds open (a virus scanner, an editor,
    // a second run looking at it) cannot be replaced until it lets go: the
    // move is tried again for about a second before the run reports it.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(g_temporary, g_target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            break;
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 20) {
            discard();
            return errno_of_windows_error(error);
        }
        Sleep(50);
    }
    g_named = 0;
    release();
    return 0;
}

void Replacement::discard() noexcept {
    if (fd_ >= 0 && !in_place_) {
        _close(fd_);
        fd_ = -1;
    }
    if (g_named) {
        DeleteFileA(g_temporary);
        g_named = 0;
    }
    release();
}

void remove_temporary_on_signal() noexcept {
    if (g_named) DeleteFileA(g_temporary);
    remove_staging_on_signal();
}

} // namespace textio::replace
