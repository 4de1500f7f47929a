// Reading the input file on Windows: the same bounds, through Win32 handles.
#include "plot/input_file.hpp"

#include <cerrno>
#include <cstring>
#include <windows.h>

#include "plot/cmplxamp_file.hpp"
#include "plot/plot_error.hpp"

namespace kolva_plot {

namespace {

// The C library's words for the system's error.
std::string cause(DWORD error) {
    // Several codes share one text: a file that another program holds without sharing reads as a
    // refused permission, and a code not listed as an input/output error.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
        return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return std::strerror(EACCES);
    default:
        return std::strerror(EIO);
    }
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        // CreateFileA reports failure with INVALID_HANDLE_VALUE, not with null.
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

void read_up_to(HANDLE h, std::string& bytes, std::size_t limit, const std::string& path) {
    std::size_t have = bytes.size();
    bytes.resize(limit);
    while (have < limit) {
        DWORD n = 0;
        // ReadFile counts in 32 bits, so one call asks for 1 MiB at most and the loop fetches the
        // rest. The explicit template argument also keeps a min macro from windows.h from being
        // expanded here.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(limit - have, 1u << 20));
        if (!ReadFile(h, bytes.data() + have, want, &n, nullptr)) {
            throw PlotError{path + ": cannot read: " + cause(GetLastError())};
        }
        // Success with no bytes is the end of the file.
        if (n == 0) break;
        have += n;
    }
    bytes.resize(have);
}

} // namespace

std::string read_input_file(const std::string& path) {
    // Directories are looked for before the open, because CreateFileA with these flags refuses one
    // with an access error, and the message would not say what the path is.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        throw PlotError{path + ": cannot open: " + cause(GetLastError())};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        throw PlotError{path + ": a directory, not a regular file"};
    }
    // Sharing all three kinds of access lets the open succeed beside a program that is writing the
    // file, if that program shares it for reading.
    const Handle h(CreateFileA(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) {
        throw PlotError{path + ": cannot open: " + cause(GetLastError())};
    }
    switch (GetFileType(h.get())) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        throw PlotError{path + ": a FIFO, not a regular file"};
    case FILE_TYPE_CHAR:
        throw PlotError{path + ": a character device, not a regular file"};
    default:
        throw PlotError{path + ": not a file, not a regular file"};
    }
    std::string bytes;
    read_up_to(h.get(), bytes, read_head, path);
    // A first read that came up short has met the end of the file, so nothing is left to fetch.
    if (bytes.size() == read_head) read_up_to(h.get(), bytes, read_limit(bytes), path);
    return bytes;
}

} // namespace kolva_plot
