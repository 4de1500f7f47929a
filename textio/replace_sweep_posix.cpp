#include "textio/replace_sweep.hpp"

#include <cerrno>
#include <cstddef>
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

constexpr int look = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A new open of the directory: a flock belongs to one open, so the birth
// and the sweep each take their own.
int directory_lock(int dir_fd, int how) {
    const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, how) != 0 && errno == EWOULDBLOCK) {
        close(fd);
        errno = EWOULDBLOCK;
        return -2;
    }
    // Taken, or a file system without locks: either way the caller goes on.
    return fd;
}

bool same_object(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Calls visit(name, d_type) for each entry of the directory open as `fd`
// (its own open: the position of another is not moved). One pass through a
// fixed buffer; a failure ends the pass early.
template <typename Visit>
void each_entry(int fd, Visit visit) {
    const int list = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list < 0) return;
    alignas(8) char buffer[4096];
    for (;;) {
        const ssize_t got = getdents64(list, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            dirent64 entry;
            std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
            visit(static_cast<const char*>(buffer + at + offsetof(dirent64, d_name)), entry.d_type);
            at += entry.d_reclen;
        }
    }
    close(list);
}

bool is_dots(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool is_entry_number(const char* name) {
    if (*name == '\0') return false;
    for (; *name != '\0'; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}

// A new folder staged whole, a numbered entry of a staging area, holds
// nothing but the files of a report: they go, and it does. One that holds a
// folder is not a run's, and stays (and with it the staging area).
void empty_new_folder(int fd, const char* name) {
    const int inner = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) return;
    bool only_files = true;
    each_entry(inner, [&only_files](const char* entry, unsigned char type) {
        if (!is_dots(entry) && type == DT_DIR) only_files = false;
    });
    if (only_files) {
        remove_entries(inner);
        unlinkat(fd, name, AT_REMOVEDIR);
    }
    close(inner);
}

// A dead run's staging area holds nothing but its numbered entries (new
// files, old ones exchanged into it, or a new folder staged whole): they
// are removed relative to the area's own descriptor, so that nothing
// outside it can be reached. A directory that holds anything else is not
// one: it is left whole.
bool empty_staging(int fd) {
    bool only_entries = true;
    each_entry(fd, [&only_entries](const char* name, unsigned char) {
        if (!is_dots(name) && !is_entry_number(name)) only_entries = false;
    });
    if (!only_entries) return false;
    each_entry(fd, [fd](const char* name, unsigned char type) {
        if (is_dots(name)) return;
        if (type == DT_DIR) {
            empty_new_folder(fd, name);
        } else {
            unlinkat(fd, name, 0);
        }
    });
    return true;
}

// Opens `name` of dir_fd as what the listing says it was, without following
// a link or waiting, and checks it is still what stands under the name.
int open_candidate(int dir_fd, const char* name, struct stat& held) {
    int fd = openat(dir_fd, name, O_RDONLY | look);
    // A umask may have left the owner only the write bit.
    if (fd < 0 && errno == EACCES) fd = openat(dir_fd, name, O_WRONLY | look);
    if (fd < 0) return -1;
    if (fstat(fd, &held) != 0 ||
        !(S_ISDIR(held.st_mode) || (S_ISREG(held.st_mode) && held.st_nlink == 1))) {
        close(fd);
        return -1;
    }
    return fd;
}

// Removes `name` from dir_fd if it is a temporary no live run holds: the
// owner keeps an exclusive flock on it from before the name appears until
// the name is gone, so a lock taken here means its run is gone.
void remove_if_stale(int dir_fd, const char* name) {
    struct stat held {};
    const int fd = open_candidate(dir_fd, name, held);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The name may have been renamed away and taken again meanwhile.
        struct stat now {};
        if ((!S_ISDIR(held.st_mode) || empty_staging(fd)) &&
            fstatat(dir_fd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_object(now, held)) {
            unlinkat(dir_fd, name, S_ISDIR(held.st_mode) ? AT_REMOVEDIR : 0);
        }
    }
    close(fd);
}

} // namespace

Birth::Birth(int dir_fd) : fd_(-1) {
    // A sweep holds the directory for a few milliseconds; one that is
    // stopped (SIGSTOP) must not hold this run for ever.
    for (int tries = 0; tries < 2000; ++tries) {
        fd_ = directory_lock(dir_fd, LOCK_SH | LOCK_NB);
        if (fd_ != -2) return;
        const timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
    fd_ = -1;
}

Birth::~Birth() {
    if (fd_ >= 0) close(fd_);
}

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

void remove_entries(int fd) noexcept {
    // An entry removed while the listing goes on may hide one from it: a
    // pass that removed something is followed by another.
    for (int pass = 0; pass < 8; ++pass) {
        bool removed = false;
        each_entry(fd, [fd, &removed](const char* name, unsigned char type) {
            if (!is_dots(name) && type != DT_DIR && unlinkat(fd, name, 0) == 0) removed = true;
        });
        if (!removed) return;
    }
}

void sweep_stale(int dir_fd) {
    const int lock = directory_lock(dir_fd, LOCK_EX | LOCK_NB);
    if (lock == -2) return; // a run is creating its temporary: left for later
    each_entry(dir_fd, [dir_fd](const char* name, unsigned char type) {
        if ((type == DT_REG || type == DT_DIR || type == DT_UNKNOWN) && is_temp_name(name))
            remove_if_stale(dir_fd, name);
    });
    if (lock >= 0) close(lock);
}

void sweep_named(int dir_fd, const std::string_view* names, int count) {
    const int lock = directory_lock(dir_fd, LOCK_EX | LOCK_NB);
    if (lock == -2) return;
    for (int i = 0; i < count; ++i) {
        if (!is_temp_name(names[i])) continue;
        char name[temp_size];
        std::memcpy(name, names[i].data(), names[i].size());
        name[names[i].size()] = '\0';
        remove_if_stale(dir_fd, name);
    }
    if (lock >= 0) close(lock);
}

int sync_fd(int fd) {
    // A medium that has nothing to sync says so with EINVAL.
    if (fsync(fd) == 0 || errno == EINVAL) return 0;
    return errno;
}

} // namespace textio::replace
