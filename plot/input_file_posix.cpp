/*
 * Reads a bounded number of bytes from a regular file through POSIX calls and reports failure as a
 * PlotError that begins with the path. The file is opened, its kind checked on the open
 * descriptor, and only then read. Without a limit from the caller the reading has two steps: a
 * head first, from which read_limit works out how far to go on.
 */
#include "plot/input_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plot/cmplxamp_file.hpp"
#include "plot/plot_error.hpp"

namespace kolva_plot {

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// Sole owner of the descriptor: it is closed on every way out, a throw included, and a copy would
// close it twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Appends bytes from fd until `bytes` holds `limit` of them or the file ends.
void read_up_to(int fd, std::string& bytes, std::size_t limit, const std::string& path) {
    std::size_t have = bytes.size();
    bytes.resize(limit);
    // read may deliver fewer bytes than asked for, so only a return of 0 counts as the end of the
    // file.
    while (have < limit) {
        const ssize_t n = ::read(fd, bytes.data() + have, limit - have);
        // A signal arrived before any byte was read; nothing is lost by asking again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw PlotError{path + ": cannot read: " + std::strerror(errno)};
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
}

} // namespace

std::string read_input_file(const std::string& path, std::size_t limit) {
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) throw PlotError{path + ": cannot open: " + std::strerror(errno)};
    struct stat st {};
    // Asking the descriptor, not the path, ties the answer to the very file that is read.
    if (::fstat(fd.get(), &st) != 0) {
        throw PlotError{path + ": cannot open: " + std::strerror(errno)};
    }
    if (!S_ISREG(st.st_mode)) {
        throw PlotError{path + ": " + kind_of(st.st_mode) + ", not a regular file"};
    }
    std::string bytes;
    if (limit > 0) {
        read_up_to(fd.get(), bytes, limit, path);
        return bytes;
    }
    read_up_to(fd.get(), bytes, read_head, path);
    // A head that came up short means the file has ended. Otherwise reading resumes at the
    // descriptor's position, behind the bytes already held.
    if (bytes.size() == read_head) read_up_to(fd.get(), bytes, read_limit(bytes), path);
    return bytes;
}

} // namespace kolva_plot
