// The output folder on Windows: each file written whole under a temporary
// name created exclusively (CREATE_NEW never opens a name that is there, a
// link included), then moved over its own name.
#include "plot/output_folder.hpp"

#include <cerrno>
#include <cstring>
#include <windows.h>

#include "plot/plot_error.hpp"

namespace kolva_plot {

namespace fs = std::filesystem;

namespace {

std::string cause(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return std::strerror(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::strerror(ENOSPC);
    default:
        return std::strerror(EIO);
    }
}

bool write_all(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(h, bytes.data(), want, &n, nullptr)) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

// The temporary file being written, for the console's control handler: a
// report folder that a lab keeps must not fill with stray files from runs
// stopped by Ctrl-C, a closed console window, a log-off or a shut-down. The
// handler runs on a thread of its own while the main thread goes on, so the
// name is written and its file created under g_naming: the handler either
// comes first and no temporary is made at all, or finds the whole name of a
// file that is there. Once it has the lock it keeps it, so that no further
// temporary is begun while the process ends.
char g_pending[MAX_PATH * 2];
volatile LONG g_armed = 0;
SRWLOCK g_naming = SRWLOCK_INIT;

BOOL WINAPI remove_temporary_and_stop(DWORD) {
    AcquireSRWLockExclusive(&g_naming);
    // Open in the main thread, shared for deletion: the name goes at once
    // and the file with the process's last handle.
    if (InterlockedCompareExchange(&g_armed, 0, 0) != 0) DeleteFileA(g_pending);
    // Not handled: the system's own handling ends the process, with the
    // status a stopped run had before.
    return FALSE;
}

// Creates `path` exclusively, its name armed for the handler first.
HANDLE create_armed(const std::string& path) {
    AcquireSRWLockExclusive(&g_naming);
    std::memcpy(g_pending, path.c_str(), path.size() + 1);
    InterlockedExchange(&g_armed, 1);
    // FILE_SHARE_DELETE: the handler's DeleteFileA must succeed while this
    // thread holds the file open.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD e = GetLastError();
    if (h == INVALID_HANDLE_VALUE) InterlockedExchange(&g_armed, 0);
    ReleaseSRWLockExclusive(&g_naming);
    SetLastError(e);
    return h;
}

// After the move or the removal: the name is no longer a file of this run.
void disarm() {
    InterlockedExchange(&g_armed, 0);
}

} // namespace

// A Windows console stops a program with control events, not with the POSIX
// signals the other build catches. The handler is added to the system's own,
// which still ends the run once the temporary is gone.
void remove_temporary_files_on_signals() {
    SetConsoleCtrlHandler(remove_temporary_and_stop, TRUE);
}

OutputFolder::OutputFolder(const fs::path& path, bool follow_link) : path_(path) {
    const std::string p = path.string();
    const DWORD attributes = GetFileAttributesA(p.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && !follow_link && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        throw PlotError{p + ": a symbolic link, not a folder: give the folder it names with -o"};
    }
    if (exists && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw PlotError{p + ": exists and is not a folder"};
    }
    if (!exists) {
        std::error_code ec;
        fs::create_directories(path, ec);
        if (ec) throw PlotError{p + ": cannot make the folder: " + ec.message()};
    }
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
}

OutputFolder::~OutputFolder() = default;

void OutputFolder::write(std::string_view name, std::string_view bytes) const {
    const std::string target = path_of(name).string();
    std::string temporary;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (unsigned n = 0; h == INVALID_HANDLE_VALUE; ++n) {
        temporary = path_of(".kolva-plot-" + std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(n) + ".tmp")
                        .string();
        if (temporary.size() >= sizeof g_pending) {
            throw PlotError{target + ": cannot write: " + std::strerror(ENAMETOOLONG)};
        }
        h = create_armed(temporary);
        const DWORD e = GetLastError();
        if (h == INVALID_HANDLE_VALUE && (e != ERROR_FILE_EXISTS || n >= 1000)) {
            throw PlotError{target + ": cannot write: " + cause(e)};
        }
    }
    const bool written = write_all(h, bytes);
    DWORD e = GetLastError();
    const bool closed = CloseHandle(h) != 0;
    if (written && !closed) e = GetLastError();
    if (written && closed &&
        MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        disarm();
        return;
    }
    if (written && closed) e = GetLastError();
    DeleteFileA(temporary.c_str());
    disarm();
    throw PlotError{target + ": cannot write: " + cause(e)};
}

} // namespace kolva_plot
