// Reading the input file on Windows: the same bounds, through Win32 handles.
#include "plot/input_file.hpp"

#include <cerrno>
#include <cstring>
#include <windows.h>

#include "plot/cmplxamp_file.hpp"
#include "plot/plot_error.hpp"
#include "textio/windows_error.hpp"

namespace kolva_plot {

namespace {

// Sole owner of the handle, closed also when a PlotError is thrown. CreateFileA reports failure as
// INVALID_HANDLE_VALUE, not as null, hence the test in the destructor.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// Appends behind what bytes already holds, up to limit in total; limit must not be less than the
// present size.
void read_up_to(HANDLE h, std::string& bytes, std::size_t limit, const std::string& path) {
    std::size_t have = bytes.size();
    bytes.resize(limit);
    while (have < limit) {
        DWORD n = 0;
        // ReadFile takes a 32-bit count, so a request is capped at 1 MiB before the cast. A limit
        // of 1,048,577 takes at least two calls, the second for the last byte.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(limit - have, 1u << 20));
        if (!ReadFile(h, bytes.data() + have, want, &n, nullptr)) {
            throw PlotError{
                path + ": cannot read: " + std::strerror(textio::errno_of_last_windows_error())};
        }
        // Success with no bytes is how ReadFile reports the end of a file.
        if (n == 0) break;
        have += n;
    }
    bytes.resize(have);
}

} // namespace

std::string read_input_file(const std::string& path, std::size_t limit) {
    // Directories are sorted out before the open, since CreateFileA without backup semantics fails
    // on them and the message would not name the cause.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        throw PlotError{path +
                        ": cannot open: " + std::strerror(textio::errno_of_last_windows_error())};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        throw PlotError{path + ": a directory, not a regular file"};
    }
    // Sharing all three kinds of access lets the open succeed while another program has the file
    // open for writing.
    const Handle h(CreateFileA(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) {
        throw PlotError{path +
                        ": cannot open: " + std::strerror(textio::errno_of_last_windows_error())};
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
    if (limit > 0) {
        read_up_to(h.get(), bytes, limit, path);
        return bytes;
    }
    read_up_to(h.get(), bytes, read_head, path);
    // Only a full head can have more behind it; the handle's position is then just past it, so the
    // second call continues there.
    if (bytes.size() == read_head) read_up_to(h.get(), bytes, read_limit(bytes), path);
    return bytes;
}

} // namespace kolva_plot
