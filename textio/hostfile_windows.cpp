// The Win32 calls beneath the DOS file system. Names are bytes in the active
// code page, as the DOS program saw them: the ANSI ("A") functions take them
// as they are.
#include "textio/hostfile.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "textio/windows_error.hpp"

namespace textio::hostfile {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

HostFs::Opened failed(DWORD error) {
    return HostFs::Opened{-1, errno_of_windows_error(error)};
}

// A C run-time descriptor in binary mode for the handle: the records carry
// their own CR LF, and a byte 26 in a file is data, not its end.
HostFs::Opened as_descriptor(HANDLE h, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return HostFs::Opened{-1, EMFILE};
    }
    return HostFs::Opened{fd, 0};
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

Start start_of(std::string_view dos_path) {
    if (dos_path.size() >= 2 && is_drive_letter(dos_path[0]) && dos_path[1] == ':') {
        const char drive = static_cast<char>(dos_path[0] & ~0x20);
        if (dos_path.size() >= 3 && is_separator(dos_path[2])) return Start{3, {drive, ':', '\\'}};
        return Start{2, {drive, ':'}}; // that drive's current directory
    }
    if (!dos_path.empty() && is_separator(dos_path.front())) return Start{1, "\\"};
    return Start{0, ""};
}

Listing list(const std::string& host, ListingSink& sink, Identity& id, bool& identified,
             int& error) {
    identified = false;
    // The directory itself, opened for its identity only.
    const std::string self = host.empty() ? std::string(".") : host;
    const DWORD attributes = GetFileAttributesA(self.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        const int cause = errno_of_windows_error(e);
        if (cause == ENOENT || cause == ENOTDIR || cause == ENAMETOOLONG) {
            error = cause;
            return Listing::missing;
        }
        return Listing::unlisted;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = ENOTDIR;
        return Listing::missing;
    }
    const HANDLE dir = CreateFileA(self.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(dir, &info)) {
            id = Identity{info.dwVolumeSerialNumber,
                          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
            identified = true;
        }
        CloseHandle(dir);
        if (identified && sink.seen(id)) return Listing::seen;
    }
    // One listing per directory: FindFirstFile, then FindNextFile to the end.
    const std::string pattern = host + "*";
    WIN32_FIND_DATAA found;
    const HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
        // An empty root directory has not even "." and "..".
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Listing::listed : Listing::unlisted;
    }
    bool complete = true;
    for (;;) {
        const char* name = found.cFileName;
        const std::size_t n = std::strlen(name);
        const bool dots = n == 0 || (name[0] == '.' && (n == 1 || (n == 2 && name[1] == '.')));
        if (!dots) {
            Kind kind = Kind::file;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                kind = Kind::link;
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                kind = Kind::directory;
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
                kind = Kind::special;
            }
            sink.add(std::string_view(name, n), kind);
        }
        if (!FindNextFileA(h, &found)) {
            complete = GetLastError() == ERROR_NO_MORE_FILES;
            break;
        }
    }
    FindClose(h);
    return complete ? Listing::listed : Listing::unlisted;
}

HostFs::Opened open_reading(const char* host_path) {
    const DWORD attributes = GetFileAttributesA(host_path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return HostFs::Opened{-1, EISDIR};
    const HANDLE h = CreateFileA(host_path, GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(GetLastError());
    // A console, a printer port or a pipe is never a measurement file.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return HostFs::Opened{-1, ENXIO};
    }
    return as_descriptor(h, _O_RDONLY);
}

replace::HeldDirectory hold_directory(const std::string& host) {
    // Shared for reading and writing, never for deletion: the antenna
    // directory can be neither renamed nor removed while the run holds it.
    const HANDLE h = CreateFileA(host.empty() ? "." : host.c_str(), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return h == INVALID_HANDLE_VALUE ? replace::no_directory : h;
}

void release_directory(replace::HeldDirectory directory) noexcept {
    if (directory != replace::no_directory) CloseHandle(directory);
}

int rewind_file(int fd) noexcept {
    return _lseeki64(fd, 0, SEEK_SET) == 0 ? 0 : errno;
}

int close_file(int fd) noexcept {
    return _close(fd) == 0 ? 0 : errno;
}

} // namespace textio::hostfile
