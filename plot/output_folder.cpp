#include "plot/output_folder.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plot/plot_error.hpp"

namespace kolva_plot {

namespace fs = std::filesystem;

namespace {

std::string cause(int error) {
    return std::strerror(error);
}

int open_directory(int at, const char* name, bool follow_link) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!follow_link) flags |= O_NOFOLLOW;
    return ::openat(at, name, flags);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The temporary file being written, for the signal handler: a report folder
// that a lab keeps must not fill with stray files from runs stopped by
// Ctrl-C, a closed terminal or a shutdown. armed_folder (the folder's
// descriptor, -1 for none) is set after the name and cleared before the next
// one, so that the handler only ever reads a whole name.
volatile std::sig_atomic_t armed_folder = -1;
char armed_name[64];

extern "C" void remove_temporary_and_stop(int signal) {
    if (armed_folder >= 0) ::unlinkat(armed_folder, armed_name, 0);
    // Ended by the same signal, so that the caller sees it in the status:
    // delivered with its default action once this handler returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void arm(int folder, const std::string& name) {
    std::memcpy(armed_name, name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    armed_folder = folder;
}

void disarm() {
    armed_folder = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

} // namespace

void remove_temporary_files_on_signals() {
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_stop;
    sigemptyset(&action.sa_mask);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (const int s : signals) sigaddset(&action.sa_mask, s);
    for (const int s : signals) {
        struct sigaction old {};
        // A signal the caller set to be ignored (nohup, trap '' TERM) stays so.
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            ::sigaction(s, &action, nullptr);
        }
    }
}

OutputFolder::OutputFolder(const fs::path& path, bool follow_link) : path_(path) {
    const std::string p = path.string();
    struct stat st {};
    const bool exists = (follow_link ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        throw PlotError{p + ": a symbolic link, not a folder: give the folder it names with -o"};
    }
    if (exists && !S_ISDIR(st.st_mode)) throw PlotError{p + ": exists and is not a folder"};
    if (!exists) {
        std::error_code ec;
        fs::create_directories(path, ec);
        if (ec) throw PlotError{p + ": cannot make the folder: " + ec.message()};
    }
    fd_ = open_directory(AT_FDCWD, p.c_str(), follow_link);
    if (fd_ < 0) {
        const int e = errno;
        if (e == ELOOP) {
            throw PlotError{p +
                            ": a symbolic link, not a folder: give the folder it names with -o"};
        }
        if (e == ENOTDIR) throw PlotError{p + ": exists and is not a folder"};
        throw PlotError{p + ": cannot open the folder: " + cause(e)};
    }
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
}

OutputFolder::~OutputFolder() {
    if (fd_ >= 0) ::close(fd_);
}

void OutputFolder::write(std::string_view name, std::string_view bytes) const {
    const std::string target(name);
    const std::string shown = path_of(name).string();
    std::string temporary;
    int fd = -1;
    // O_EXCL with O_NOFOLLOW: a name someone else made, a link included, is
    // never opened; the next number is tried instead.
    for (unsigned n = 0; fd < 0; ++n) {
        temporary = ".kolva-plot-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
        static_assert(sizeof armed_name > sizeof ".kolva-plot--.tmp" + 2 * 10);
        arm(fd_, temporary);
        fd = ::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
        const int e = errno;
        if (fd < 0 && (e != EEXIST || n >= 1000)) {
            disarm();
            throw PlotError{shown + ": cannot write: " + cause(e)};
        }
    }
    const bool written = write_all(fd, bytes);
    int e = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) e = errno;
    // The old file goes first: a rename over an existing file makes ext4
    // and its kin write the new one out at once (their guard for programs
    // that never sync), which for a whole report costs ten times its
    // writing. A reader of the folder may find the name missing for that
    // moment, never a file half written.
    if (written && closed) ::unlinkat(fd_, target.c_str(), 0);
    if (written && closed && ::renameat(fd_, temporary.c_str(), fd_, target.c_str()) == 0) {
        disarm();
        return;
    }
    if (written && closed) e = errno;
    ::unlinkat(fd_, temporary.c_str(), 0);
    disarm();
    throw PlotError{shown + ": cannot write: " + cause(e)};
}

} // namespace kolva_plot
