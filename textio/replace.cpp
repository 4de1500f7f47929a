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

#include "textio/temp_name.hpp"

namespace textio::replace {

namespace {

// The hidden temporary that exists now, for the termination handlers: the
// only state of a replacement a signal handler must reach. Written only
// while those signals are blocked, so a handler never sees half a name.
volatile std::sig_atomic_t g_named = 0;
int g_dir_fd = -1;
char g_name[temp_size];

// The signals whose handlers remove the temporary.
class TerminationBlocked {
public:
    TerminationBlocked() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        sigaddset(&set, SIGXFSZ);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~TerminationBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    TerminationBlocked(const TerminationBlocked&) = delete;
    TerminationBlocked& operator=(const TerminationBlocked&) = delete;

private:
    sigset_t saved_;
};

void make_temp_name(char* out) {
    unsigned char bytes[temp_random];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Only uniqueness matters here: the exclusive create retries.
        static unsigned counter = 0;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long x = static_cast<unsigned long long>(now.tv_nsec) ^
                               (static_cast<unsigned long long>(getpid()) << 32) ^ ++counter;
        for (unsigned char& b : bytes) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    write_temp_name(out, bytes);
}

// Removes `name` from dir_fd if it is a regular file no live run holds: the
// owner keeps an exclusive flock on its temporary from before the name
// appears until the rename, so a lock taken here means its run is gone.
void remove_if_stale(int dir_fd, const char* name) {
    struct stat seen {};
    if (fstatat(dir_fd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) return;
    // Non-blocking and no link followed: whatever stands there now, nothing
    // waits and nothing outside the directory is opened.
    constexpr int how = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(dir_fd, name, O_RDONLY | how);
    // A umask may have left the owner only the write bit.
    if (fd < 0 && errno == EACCES) fd = openat(dir_fd, name, O_WRONLY | how);
    if (fd < 0) return;
    struct stat held {};
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_dev == seen.st_dev &&
        held.st_ino == seen.st_ino && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The name may have been renamed away and taken again meanwhile.
        struct stat now {};
        if (fstatat(dir_fd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == held.st_dev &&
            now.st_ino == held.st_ino) {
            unlinkat(dir_fd, name, 0);
        }
    }
    close(fd);
}

// The hidden temporaries that runs killed before their rename (SIGKILL, a
// power cut) left in the directory: nothing else would ever remove them.
// One pass over the entries, through a fixed buffer; any failure just
// leaves the rest for the next run.
void sweep_stale(int dir_fd) {
    const int list = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list < 0) return;
    alignas(8) char buffer[4096];
    for (;;) {
        const ssize_t got = getdents64(list, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            dirent64 entry;
            std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
            const char* name = buffer + at + offsetof(dirent64, d_name);
            if ((entry.d_type == DT_REG || entry.d_type == DT_UNKNOWN) && is_temp_name(name))
                remove_if_stale(dir_fd, name);
            at += entry.d_reclen;
        }
    }
    close(list);
}

void forget_name() {
    const TerminationBlocked blocked;
    g_named = 0;
    g_dir_fd = -1;
}

// Gives `make(dir, name)` fresh hidden names until one is created; the name
// is known to the handlers before it exists, so none outlives a signal.
template <typename Make>
int create_named(int dir_fd, Make make) {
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

// A medium that has nothing to sync says so with EINVAL.
int sync_fd(int fd) {
    if (fsync(fd) == 0 || errno == EINVAL) return 0;
    return errno;
}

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
        dir_fd_ = other.dir_fd_;
        fd_ = other.fd_;
        in_place_ = other.in_place_;
        existed_ = other.existed_;
        unnamed_ = other.unnamed_;
        std::memcpy(name_, other.name_, sizeof name_);
        other.dir_fd_ = -1;
        other.fd_ = -1;
    }
    return *this;
}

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
    discard();
    error = 0;
    char dir[PATH_MAX];
    if (directory.size() >= sizeof dir || name.empty() || name.size() >= sizeof name_) {
        error = ENAMETOOLONG;
        return Start::failed;
    }
    std::memcpy(dir, directory.data(), directory.size());
    dir[directory.size()] = '\0';
    std::memcpy(name_, name.data(), name.size());
    name_[name.size()] = '\0';

    dir_fd_ = open(directory.empty() ? "." : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) {
        error = errno;
        return Start::failed;
    }
    auto fail = [&](int cause) {
        release();
        error = cause;
        return Start::failed;
    };

    mode_t mode = 0666; // a new file: less the umask, as the create applies it
    bool keep_mode = false;
    struct stat old {};
    if (fstatat(dir_fd_, name_, &old, AT_SYMLINK_NOFOLLOW) == 0) {
        existed_ = true;
        if (S_ISDIR(old.st_mode)) return fail(EISDIR);
        if (S_ISCHR(old.st_mode)) {
            fd_ = openat(dir_fd_, name_, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
            if (fd_ < 0) return fail(errno);
            in_place_ = true;
            return Start::ready;
        }
        if (S_ISREG(old.st_mode)) {
            // The DOS read-only attribute: no write bit protects a data set
            // even from the superuser.
            if ((old.st_mode & 0222) == 0) {
                release();
                return Start::read_only;
            }
            if (faccessat(dir_fd_, name_, W_OK, AT_EACCESS) != 0) {
                const int e = errno;
                if (e == EACCES || e == EPERM || e == EROFS) {
                    release();
                    return Start::read_only;
                }
                return fail(e);
            }
            mode = old.st_mode & 0777;
            keep_mode = true;
        } else if (!S_ISLNK(old.st_mode)) {
            return fail(ENXIO);
        }
    } else if (errno != ENOENT) {
        return fail(errno);
    }

    if (leftovers == nullptr) {
        sweep_stale(dir_fd_);
    } else {
        for (int i = 0; i < leftovers->count; ++i) {
            char temp[temp_size];
            const std::string_view n = leftovers->names[i];
            if (!is_temp_name(n)) continue;
            std::memcpy(temp, n.data(), n.size());
            temp[n.size()] = '\0';
            remove_if_stale(dir_fd_, temp);
        }
    }
    fd_ = openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = fd_ >= 0;
    if (fd_ < 0) {
        // EOPNOTSUPP, or EISDIR from a kernel that does not know the flag:
        // a hidden name instead.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
        fd_ = create_named(dir_fd_, [](int d, const char* n) {
            const int fd = openat(d, n, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            // The lock that tells the sweep of another run this one lives.
            // A sweep between the create and the lock removes the name:
            // this run's rename then fails (IO-09) and the old file stays.
            if (fd >= 0) (void)flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        });
        if (fd_ < 0) return fail(errno);
    } else {
        // Held before the file has a name, so no sweep can take it. Where
        // the file system has no locks, no sweep can take one either.
        (void)flock(fd_, LOCK_EX | LOCK_NB);
    }
    if (keep_mode) {
        if (old.st_uid != geteuid() || old.st_gid != getegid()) {
            // Only the superuser may give a file away; anyone else keeps it.
            (void)!fchown(fd_, old.st_uid, old.st_gid);
        }
        // A DOS medium gives every file the same bits and refuses to change
        // them (EPERM): the new file has the old one's bits already.
        struct stat now {};
        if (fstat(fd_, &now) != 0 || (now.st_mode & 0777) != mode) {
            if (fchmod(fd_, mode) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
                const int e = errno;
                discard();
                error = e;
                return Start::failed;
            }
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
}

} // namespace textio::replace
