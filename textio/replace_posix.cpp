#include "textio/replace.hpp"

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "textio/replace_batch.hpp"
#include "textio/replace_sweep.hpp"
#include "textio/temp_name.hpp"
#include "textio/termination_signals.hpp"

namespace textio::replace {

namespace {

// The hidden temporary that exists now, for the termination handlers: the
// only state of a replacement a signal handler must reach. Written only
// while those signals are blocked, so a handler never sees half a name.
volatile std::sig_atomic_t g_named = 0;
int g_dir_fd = -1;
char g_name[temp_size];

void forget_name() {
    const TerminationBlocked blocked;
    g_named = 0;
    g_dir_fd = -1;
}

// Gives `make(dir, name)` fresh hidden names until one is created; the name
// is known to the handlers before it exists, so none outlives a signal.
template <typename Make>
int create_named(int dir_fd, Make make) {
    // No sweep looks between the create and the lock that `make` takes.
    const Birth birth(dir_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        {
            const TerminationBlocked blocked;
            make_temp_name(g_name);
            g_dir_fd = dir_fd;
            g_named = 1;
        }
        const int result = make(dir_fd, static_cast<const char*>(g_name));
        if (result >= 0) return result;
        const int e = errno;
        forget_name();
        if (e != EEXIST) {
            errno = e;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// Links the unnamed file fd under `name` in dir_fd.
int link_unnamed(int fd, int dir_fd, const char* name) {
    // The path by plain digits: the formatted print would bring its share of
    // the C library into memory for this one name.
    char proc[40] = "/proc/self/fd/";
    constexpr std::size_t prefix = sizeof "/proc/self/fd/" - 1;
    *std::to_chars(proc + prefix, proc + sizeof proc - 1, fd).ptr = '\0';
    if (linkat(AT_FDCWD, proc, dir_fd, name, AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return -1;
    // No /proc: the descriptor itself, which needs the right to search any
    // directory (the superuser has it).
    return linkat(fd, "", dir_fd, name, AT_EMPTY_PATH);
}

// What stands under the name, as far as the replacement must know it.
enum class Standing { absent, link, regular, device, read_only, failed };

struct OldEntry {
    Standing standing = Standing::absent;
    struct stat st {};
    int error = 0; // the cause, when failed
};

OldEntry failed_entry(int cause) {
    OldEntry entry;
    entry.standing = Standing::failed;
    entry.error = cause;
    return entry;
}

// Looks at the entry itself, never through a link.
OldEntry look_at_entry(int dir_fd, const char* name) {
    OldEntry entry;
    if (fstatat(dir_fd, name, &entry.st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return failed_entry(errno);
        return entry;
    }
    const mode_t mode = entry.st.st_mode;
    if (S_ISDIR(mode)) return failed_entry(EISDIR);
    if (S_ISCHR(mode)) {
        entry.standing = Standing::device;
    } else if (S_ISLNK(mode)) {
        entry.standing = Standing::link;
    } else if (!S_ISREG(mode)) {
        return failed_entry(ENXIO);
    } else if ((mode & 0222) == 0) {
        // The DOS read-only attribute: no write bit protects a data set
        // even from the superuser.
        entry.standing = Standing::read_only;
    } else if (faccessat(dir_fd, name, W_OK, AT_EACCESS) != 0) {
        const int e = errno;
        if (e != EACCES && e != EPERM && e != EROFS) return failed_entry(e);
        entry.standing = Standing::read_only;
    } else {
        entry.standing = Standing::regular;
    }
    return entry;
}

// The new content's file in dir_fd, locked so that the sweep of another run
// sees it live: unnamed where the file system offers that (`unnamed` is set),
// else under a hidden name. Its descriptor, or -1 with the cause in errno.
int create_temporary(int dir_fd, bool& unnamed) {
    const int fd = openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed = fd >= 0;
    if (fd >= 0) {
        // Held before the file has a name, so no sweep can take it. Where
        // the file system has no locks, no sweep can take one either.
        (void)flock(fd, LOCK_EX | LOCK_NB);
        return fd;
    }
    // EOPNOTSUPP, or EISDIR from a kernel that does not know the flag: a
    // hidden name instead.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    return create_named(dir_fd, [](int d, const char* n) {
        const int named = openat(d, n, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // The lock that tells the sweep of another run this one lives,
        // taken before any sweep can see the name (Birth).
        if (named >= 0) (void)flock(named, LOCK_EX | LOCK_NB);
        return named;
    });
}

// The new file takes the old one's owner and group where the process may
// give them, and its permission bits. 0, or the cause.
int take_owner_and_mode(int fd, const struct stat& old) {
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
        // Only the superuser may give a file away; anyone else keeps it.
        (void)!fchown(fd, old.st_uid, old.st_gid);
    }
    // A DOS medium gives every file the same bits and refuses to change
    // them (EPERM): the new file has the old one's bits already.
    const mode_t mode = old.st_mode & 0777;
    struct stat now {};
    if (fstat(fd, &now) == 0 && (now.st_mode & 0777) == mode) return 0;
    if (fchmod(fd, mode) == 0 || errno == EPERM || errno == EOPNOTSUPP) return 0;
    return errno;
}

} // namespace

void Replacement::release() noexcept {
    if (fd_ >= 0) close(fd_);
    if (dir_fd_ >= 0) close(dir_fd_);
    fd_ = -1;
    dir_fd_ = -1;
    in_place_ = false;
    existed_ = false;
    unnamed_ = false;
}

Replacement::Start Replacement::begin(std::string_view directory, std::string_view name, int& error,
                                      const Leftovers* leftovers) {
    char dir[PATH_MAX];
    if (directory.size() >= sizeof dir) {
        discard();
        error = ENAMETOOLONG;
        return Start::failed;
    }
    std::memcpy(dir, directory.data(), directory.size());
    dir[directory.size()] = '\0';
    const int fd = open(directory.empty() ? "." : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        discard();
        error = errno;
        return Start::failed;
    }
    const Start started = begin(fd, directory, name, error, leftovers);
    close(fd);
    return started;
}

Replacement::Start Replacement::begin(HeldDirectory directory, std::string_view,
                                      std::string_view name, int& error,
                                      const Leftovers* leftovers) {
    discard();
    error = 0;
    if (!keep_name(name)) {
        error = ENAMETOOLONG;
        return Start::failed;
    }
    dir_fd_ = fcntl(directory, F_DUPFD_CLOEXEC, 0);
    if (dir_fd_ < 0) {
        error = errno;
        return Start::failed;
    }
    auto fail = [&](int cause) {
        release();
        error = cause;
        return Start::failed;
    };
    const OldEntry old = look_at_entry(dir_fd_, name_);
    switch (old.standing) {
    case Standing::failed:
        return fail(old.error);
    case Standing::read_only:
        release();
        return Start::read_only;
    case Standing::device:
        existed_ = true;
        fd_ = openat(dir_fd_, name_, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        if (fd_ < 0) return fail(errno);
        in_place_ = true;
        return Start::ready;
    case Standing::absent:
        break;
    case Standing::link:
    case Standing::regular:
        existed_ = true;
        break;
    }

    if (leftovers == nullptr) {
        sweep_stale(dir_fd_);
    } else {
        sweep_named(dir_fd_, leftovers->names, leftovers->count);
    }
    fd_ = create_temporary(dir_fd_, unnamed_);
    if (fd_ < 0) return fail(errno);
    if (old.standing == Standing::regular) {
        const int e = take_owner_and_mode(fd_, old.st);
        if (e != 0) {
            discard();
            error = e;
            return Start::failed;
        }
    }
    return Start::ready;
}

int Replacement::sync() {
    if (fd_ < 0 || in_place_) return 0;
    return sync_fd(fd_);
}

int Replacement::commit() {
    if (fd_ < 0) return 0;
    if (in_place_) {
        const int fd = fd_;
        fd_ = -1;
        const int e = close(fd) == 0 ? 0 : errno;
        release();
        return e;
    }
    int e = 0;
    bool renamed = false;
    if (unnamed_) {
        // A name that was free takes the file at once; one that is taken
        // (also by a run beside this one) is replaced by a rename.
        errno = EEXIST;
        if (!existed_ && link_unnamed(fd_, dir_fd_, name_) == 0) {
            renamed = true;
        } else if (errno != EEXIST) {
            e = errno;
        } else {
            const int fd = fd_;
            if (create_named(dir_fd_,
                             [fd](int d, const char* n) { return link_unnamed(fd, d, n); }) < 0) {
                e = errno;
            }
        }
    }
    if (e == 0 && !renamed) {
        if (renameat(dir_fd_, g_name, dir_fd_, name_) == 0) {
            renamed = true;
            forget_name();
        } else {
            e = errno;
        }
    }
    if (!renamed) {
        discard();
        return e;
    }
    // The new entry survives a power cut only once the directory is synced.
    e = sync_fd(dir_fd_);
    release();
    return e;
}

void Replacement::discard() noexcept {
    if (g_named && dir_fd_ >= 0 && g_dir_fd == dir_fd_) {
        unlinkat(dir_fd_, g_name, 0);
        forget_name();
    }
    release();
}

void remove_temporary_on_signal() noexcept {
    if (g_named) unlinkat(g_dir_fd, g_name, 0);
    remove_staging_on_signal();
}

} // namespace textio::replace
