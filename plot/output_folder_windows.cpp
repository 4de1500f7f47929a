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

} // namespace

// A Windows console stops a program with control events (Ctrl-C, closing the
// window), not with the POSIX signals the other build catches; none is caught
// here yet, so a run stopped while it writes may leave its temporary file
// behind, under a ".kolva-plot-" name that no plot carries.
void remove_temporary_files_on_signals() {}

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
        h = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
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
        return;
    }
    if (written && closed) e = GetLastError();
    DeleteFileA(temporary.c_str());
    throw PlotError{target + ": cannot write: " + cause(e)};
}

} // namespace kolva_plot
