#include "textio/hostfile.hpp"

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textio::hostfile {

static_assert(max_name == NAME_MAX);

namespace {

Kind kind_of(unsigned char type) {
    switch (type) {
    case DT_REG:
        return Kind::file;
    case DT_DIR:
        return Kind::directory;
    case DT_LNK:
        return Kind::link;
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK:
        return Kind::special;
    default:
        return Kind::unknown;
    }
}

int not_regular(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : ENXIO;
}

// fd was opened without waiting (a FIFO's open would otherwise block until
// the other side comes); it stays open only when it is a regular file, and
// then blocking.
HostFs::Opened keep_if_regular(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int e = errno;
        close(fd);
        return HostFs::Opened{-1, e};
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return HostFs::Opened{-1, not_regular(st.st_mode)};
    }
    // It was opened with no status flag but O_NONBLOCK: clearing them all
    // clears that one.
    if (fcntl(fd, F_SETFL, 0) == -1) {
        const int e = errno;
        close(fd);
        return HostFs::Opened{-1, e};
    }
    return HostFs::Opened{fd, 0};
}

} // namespace

Start start_of(std::string_view dos_path) {
    if (!dos_path.empty() && (dos_path.front() == '\\' || dos_path.front() == '/')) {
        return Start{1, "/"};
    }
    return Start{0, ""};
}

Listing list(const std::string& host, ListingSink& sink, Identity& id, bool& identified,
             int& error) {
    identified = false;
    DIR* h = opendir(host.empty() ? "." : host.c_str());
    if (h == nullptr) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR || e == ELOOP || e == ENAMETOOLONG) {
            error = e;
            return Listing::missing;
        }
        return Listing::unlisted; // e.g. no read permission: names as written
    }
    struct stat st;
    if (fstat(dirfd(h), &st) == 0) {
        id = Identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        identified = true;
        if (sink.seen(id)) {
            closedir(h);
            return Listing::seen;
        }
    }
    errno = 0;
    while (const dirent* de = readdir(h)) {
        const std::size_t n = std::strlen(de->d_name);
        if (n == 0 || (de->d_name[0] == '.' && (n == 1 || (n == 2 && de->d_name[1] == '.'))))
            continue;
        sink.add(std::string_view(de->d_name, n), kind_of(de->d_type));
    }
    const bool complete = errno == 0;
    closedir(h);
    return complete ? Listing::listed : Listing::unlisted;
}

replace::HeldDirectory hold_directory(const std::string& host) {
    return ::open(host.empty() ? "." : host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void release_directory(replace::HeldDirectory directory) noexcept {
    if (directory >= 0) ::close(directory);
}

HostFs::Opened open_reading(const char* host_path) {
    const int fd = open(host_path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return HostFs::Opened{-1, errno};
    return keep_if_regular(fd);
}

int rewind_file(int fd) noexcept {
    return ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno;
}

int close_file(int fd) noexcept {
    // Linux frees the descriptor even when close reports EINTR: it is never
    // closed twice.
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace textio::hostfile
