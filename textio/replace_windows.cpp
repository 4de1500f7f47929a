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

} // namespace

Replacement::~Replacement() {
    discard();
}

Replacement::Replacement(Replacement&& other) noexcept {
    *this = static_cast<Replacement&&>(other);
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = other.fd_;
        in_place_ = other.in_place_;
        existed_ = other.existed_;
        std::memcpy(name_, other.name_, sizeof name_);
        other.fd_ = -1;
    }
    return *this;
}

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
    if (directory.size() + name.size() >= room || name.empty() || name.size() >= sizeof name_) {
        error = ENAMETOOLONG;
        return Start::failed;
    }
    std::memcpy(name_, name.data(), name.size());
    name_[name.size()] = '\0';
    std::memcpy(g_target, directory.data(), directory.size());
    std::memcpy(g_target + directory.size(), name.data(), name.size());
    g_target[directory.size() + name.size()] = '\0';

    DWORD keep_attributes = FILE_ATTRIBUTE_NORMAL;
    const DWORD attributes = GetFileAttributesA(g_target);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        existed_ = true;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            release();
            error = EISDIR;
            return Start::failed;
        }
        // A link is replaced as an entry; its target is never opened.
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            // The read-only attribute protects a data set.
            if (attributes & FILE_ATTRIBUTE_READONLY) {
                release();
                return Start::read_only;
            }
            const HANDLE old = CreateFileA(g_target, GENERIC_WRITE, share_all, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (old == INVALID_HANDLE_VALUE) {
                const DWORD e = GetLastError();
                release();
                if (e == ERROR_ACCESS_DENIED || e == ERROR_WRITE_PROTECT) return Start::read_only;
                error = errno_of_windows_error(e);
                return Start::failed;
            }
            switch (GetFileType(old)) {
            case FILE_TYPE_DISK:
                CloseHandle(old);
                // The new file keeps the old one's hidden, system and archive marks.
                keep_attributes = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                FILE_ATTRIBUTE_ARCHIVE);
                if (keep_attributes == 0) keep_attributes = FILE_ATTRIBUTE_NORMAL;
                break;
            case FILE_TYPE_CHAR:
                // A device takes the records as they come, in place.
                fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(old), _O_WRONLY | _O_BINARY);
                if (fd_ < 0) {
                    CloseHandle(old);
                    error = EMFILE;
                    return Start::failed;
                }
                in_place_ = true;
                return Start::ready;
            default:
                CloseHandle(old);
                release();
                error = ENXIO;
                return Start::failed;
            }
        }
    } else {
        const DWORD e = GetLastError();
        if (e != ERROR_FILE_NOT_FOUND) {
            release();
            error = errno_of_windows_error(e);
            return Start::failed;
        }
    }

    std::memcpy(g_temporary, directory.data(), directory.size());
    g_temporary[directory.size()] = '\0';
    sweep_stale(g_temporary);
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        make_temp_name(g_temporary + directory.size());
        g_named = 1;
        h = CreateFileA(g_temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                        keep_attributes, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            g_named = 0;
            const DWORD e = GetLastError();
            if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) {
                release();
                error = errno_of_windows_error(e);
                return Start::failed;
            }
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        release();
        error = EEXIST;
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
