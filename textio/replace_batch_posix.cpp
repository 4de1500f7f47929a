#include "textio/replace_batch.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "textio/replace_sweep.hpp"
#include "textio/temp_name.hpp"
#include "textio/termination_signals.hpp"
#include "textio/write_all.hpp"

namespace textio::replace {

namespace {

// The staging areas of the batch under way, for the signal handlers: a
// folder that a lab keeps must not fill with stray files from runs stopped
// by Ctrl-C, a closed terminal or a shutdown. A slot is filled while the
// signals are held back, so that a handler never sees half of one.
//
// A new folder staged whole is a slot too: its staging area holds the
// folder as its entry 0 (`inner`), with the files under their own names,
// and `folder` is the name that the commit gives it.
struct Place {
    volatile std::sig_atomic_t live = 0;
    volatile std::sig_atomic_t files = 0;  // entries numbered from 0
    volatile std::sig_atomic_t whole = 0;  // a new folder staged whole
    volatile std::sig_atomic_t placed = 0; // that folder given its name
    int parent = -1;
    int staging = -1;
    int inner = -1;
    dev_t device = 0; // of the directory that takes the files
    ino_t inode = 0;
    char name[temp_size] = {};
    char folder[NAME_MAX + 1] = {};
};
constexpr int max_places = 4;
Place g_places[max_places];

// An entry's name in its staging area: its number in digits.
struct Number {
    char text[12];
    explicit Number(int n) { *std::to_chars(text, text + sizeof text - 1, n).ptr = '\0'; }
};

void empty_place(Place& p) noexcept {
    if (p.inner >= 0 && !p.placed) {
        remove_entries(p.inner);
        unlinkat(p.staging, "0", AT_REMOVEDIR);
    } else if (p.staging >= 0 && !p.whole) {
        for (int i = 0; i < p.files; ++i) unlinkat(p.staging, Number(i).text, 0);
    }
    unlinkat(p.parent, p.name, AT_REMOVEDIR);
}

void close_place(Place& p) noexcept {
    {
        const TerminationBlocked blocked;
        empty_place(p);
        p.live = 0;
    }
    if (p.inner >= 0) close(p.inner);
    if (p.staging >= 0) close(p.staging);
    close(p.parent);
    p = Place{};
}

// Makes the staging area of slot p in the directory p.parent.
int open_staging(Place& p) {
    sweep_stale(p.parent);
    const Birth birth(p.parent);
    for (int attempt = 0; attempt < 100; ++attempt) {
        {
            const TerminationBlocked blocked;
            make_temp_name(p.name);
            p.live = 1;
        }
        if (mkdirat(p.parent, p.name, 0700) == 0) break;
        const int e = errno;
        p.live = 0;
        if (e != EEXIST) return e;
    }
    if (!p.live) return EEXIST;
    const int fd = openat(p.parent, p.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    // The lock that tells the sweep of another run this one lives.
    (void)flock(fd, LOCK_EX | LOCK_NB);
    const TerminationBlocked blocked;
    p.staging = fd;
    return 0;
}

// The new folder, entry 0 of slot p's staging area, with the bits a folder
// made here takes (the umask's share removed), as the report keeps them.
// The handlers see it made and open, or not made at all.
int open_inner(Place& p, struct stat& st) {
    {
        const TerminationBlocked blocked;
        if (mkdirat(p.staging, "0", 0777) != 0) return errno;
        const int fd = openat(p.staging, "0", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            unlinkat(p.staging, "0", AT_REMOVEDIR);
            return e;
        }
        p.inner = fd;
    }
    return fstat(p.inner, &st) == 0 ? 0 : errno;
}

// What stands under the name: 0 with the permission bits a new file takes
// (`mode`, 0 for the default) and whether anything does (`present`), or the
// cause.
int examine(int dir_fd, const char* name, mode_t& mode, bool& present) {
    mode = 0;
    present = false;
    struct stat old {};
    if (fstatat(dir_fd, name, &old, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    present = true;
    if (S_ISDIR(old.st_mode)) return EISDIR;
    if (S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
    if (S_ISREG(old.st_mode) || S_ISLNK(old.st_mode)) return 0;
    return ENXIO;
}

// How an entry went in: exchanged with the old one, moved to a free name,
// or renamed over the old one (which cannot be put back).
enum : unsigned char { exchanged = 1, moved = 2, replaced = 3 };

// A name that held nothing when its file was staged (`fresh`) most likely
// holds nothing still: it is first given to the new file as a free name, so
// that a new folder costs one rename per file.
int put_in_place(const Place& p, int number, const char* name, bool fresh, unsigned char& how) {
    const Number n(number);
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!fresh) {
            if (renameat2(p.staging, n.text, p.parent, name, RENAME_EXCHANGE) == 0) {
                how = exchanged;
                return 0;
            }
            if (errno != ENOENT) break;
        }
        if (renameat2(p.staging, n.text, p.parent, name, RENAME_NOREPLACE) == 0) {
            how = moved;
            return 0;
        }
        if (errno != EEXIST) break;
        fresh = false; // taken meanwhile: exchange it
    }
    if (errno == EEXIST) return EEXIST;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot exchange: the old entry is replaced
    // whole all the same, but it cannot be put back.
    if (renameat(p.staging, n.text, p.parent, name) != 0) return errno;
    how = replaced;
    return 0;
}

} // namespace

Batch::~Batch() {
    discard();
}

int Batch::place_for(int dir_fd, int& error) {
    struct stat st {};
    if (fstat(dir_fd, &st) != 0) {
        error = errno;
        return -1;
    }
    int free_slot = -1;
    for (int i = 0; i < max_places; ++i) {
        const Place& p = g_places[i];
        if (p.parent >= 0 && p.device == st.st_dev && p.inode == st.st_ino) return i;
        if (p.parent < 0 && free_slot < 0) free_slot = i;
    }
    if (free_slot < 0) {
        error = EMFILE;
        return -1;
    }
    Place& p = g_places[free_slot];
    p.parent = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (p.parent < 0) {
        error = errno;
        return -1;
    }
    p.device = st.st_dev;
    p.inode = st.st_ino;
    error = open_staging(p);
    if (error != 0) {
        close_place(p);
        return -1;
    }
    return free_slot;
}

int Batch::add(std::string_view directory, std::string_view name, std::string_view bytes) {
    NewFile file;
    if (const int e = open_new(directory, name, file); e != 0) return e;
    return write_or_drop(file, bytes);
}

int Batch::add(int dir_fd, std::string_view name, std::string_view bytes) {
    NewFile file;
    if (const int e = open_new(dir_fd, name, file); e != 0) return e;
    return write_or_drop(file, bytes);
}

// A file that add could not write leaves the batch as it was.
int Batch::write_or_drop(NewFile& file, std::string_view bytes) {
    const int e = write_new(file, bytes);
    if (e != 0) {
        const Place& p = g_places[file.place];
        if (p.whole) {
            unlinkat(p.inner, entries_.back().name.c_str(), 0);
        } else {
            unlinkat(p.staging, Number(file.number).text, 0);
        }
        entries_.pop_back();
    }
    return e;
}

int Batch::open_new(std::string_view directory, std::string_view name, NewFile& file) {
    char dir[PATH_MAX];
    if (directory.size() >= sizeof dir) return ENAMETOOLONG;
    std::memcpy(dir, directory.data(), directory.size());
    dir[directory.size()] = '\0';
    const int fd = open(directory.empty() ? "." : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int e = open_new(fd, name, file);
    close(fd);
    return e;
}

int Batch::open_new(int dir_fd, std::string_view name, NewFile& file) {
    if (name.empty() || name.size() > NAME_MAX) return ENAMETOOLONG;
    const std::string target(name);
    for (int i = 0; i < max_places; ++i) {
        if (g_places[i].whole && g_places[i].inner == dir_fd)
            return open_in_folder(i, target, file);
    }
    mode_t mode = 0;
    bool present = false;
    if (const int e = examine(dir_fd, target.c_str(), mode, present); e != 0) return e;
    int error = 0;
    const int slot = place_for(dir_fd, error);
    if (slot < 0) return error;
    Place& p = g_places[slot];
    const int number = p.files;
    // Known to the handlers before it exists: one store of a signal-safe
    // counter, which no handler can see half done.
    p.files = number + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const Number n(number);
    const int fd =
        openat(p.staging, n.text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    struct stat st {};
    int e = fstat(fd, &st) == 0 ? 0 : errno;
    // A DOS medium refuses to change the bits (EPERM): they are its own.
    if (e == 0 && mode != 0 && (st.st_mode & 07777) != mode && fchmod(fd, mode) != 0 &&
        errno != EPERM && errno != EOPNOTSUPP)
        e = errno;
    if (e != 0) {
        close(fd);
        unlinkat(p.staging, n.text, 0);
        return e;
    }
    entries_.push_back(
        Entry{slot, number, target, static_cast<unsigned long long>(st.st_ino), !present});
    file = NewFile{fd, slot, number};
    return 0;
}

// A file of a new folder staged whole: nothing stands in the folder but
// what this run put there, so its file is created under its own name.
int Batch::open_in_folder(int slot, const std::string& name, NewFile& file) {
    const Place& p = g_places[slot];
    constexpr int create = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(p.inner, name.c_str(), create, 0666);
    // The same name given twice in one run: the last one stays, as it
    // would in any folder.
    if (fd < 0 && errno == EEXIST && unlinkat(p.inner, name.c_str(), 0) == 0)
        fd = openat(p.inner, name.c_str(), create, 0666);
    if (fd < 0) return errno;
    entries_.push_back(Entry{slot, -1, name, 0, true});
    file = NewFile{fd, slot, -1};
    return 0;
}

int Batch::add_folder(int dir_fd, std::string_view name, int& folder_fd) {
    if (name.empty() || name.size() > NAME_MAX || name == "." || name == ".." ||
        name.find('/') != std::string_view::npos)
        return EINVAL;
    int slot = -1;
    for (int i = 0; i < max_places && slot < 0; ++i) {
        if (g_places[i].parent < 0) slot = i;
    }
    if (slot < 0) return EMFILE;
    Place& p = g_places[slot];
    p.parent = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (p.parent < 0) return errno;
    std::memcpy(p.folder, name.data(), name.size());
    p.folder[name.size()] = '\0';
    {
        const TerminationBlocked blocked;
        p.whole = 1;
    }
    struct stat st {};
    int e = fstatat(p.parent, p.folder, &st, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST : 0;
    if (e == 0) e = open_staging(p);
    if (e == 0) e = open_inner(p, st);
    if (e != 0) {
        close_place(p);
        return e;
    }
    p.device = st.st_dev;
    p.inode = st.st_ino;
    folder_fd = p.inner;
    return 0;
}

int Batch::write_new(NewFile& file, std::string_view bytes) noexcept {
    int e = write_all(file.handle, bytes);
    if (close(file.handle) != 0 && e == 0) e = errno;
    file.handle = -1;
    return e;
}

void Batch::abandon(NewFile& file) noexcept {
    if (file.handle >= 0) close(file.handle);
    file.handle = -1;
}

void Batch::roll_back(std::size_t done, const std::vector<unsigned char>& how) noexcept {
    for (std::size_t i = done; i-- > 0;) {
        const Entry& e = entries_[i];
        const Place& p = g_places[e.place];
        const Number n(e.number);
        if (how[i] == exchanged) {
            (void)renameat2(p.staging, n.text, p.parent, e.name.c_str(), RENAME_EXCHANGE);
        } else if (how[i] == moved) {
            // Back into the staging area, while the name is still the new file.
            struct stat now {};
            if (fstatat(p.parent, e.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_ino == e.id)
                (void)renameat2(p.parent, e.name.c_str(), p.staging, n.text, RENAME_NOREPLACE);
        }
    }
}

namespace {

// Gives each new folder staged whole its name, with one rename that takes
// no name already there. 0, or the cause with `failed` its slot and every
// folder as it was.
int place_folders(int& failed) {
    for (int i = 0; i < max_places; ++i) {
        Place& p = g_places[i];
        if (!p.whole || p.inner < 0) continue;
        int e = renameat2(p.staging, "0", p.parent, p.folder, RENAME_NOREPLACE) == 0 ? 0 : errno;
        if (e == EINVAL || e == ENOSYS) {
            // A file system that cannot refuse: a rename over an empty
            // folder would take its place, so the name is looked at first.
            struct stat st {};
            e = fstatat(p.parent, p.folder, &st, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST
                : renameat(p.staging, "0", p.parent, p.folder) == 0        ? 0
                                                                           : errno;
        }
        if (e != 0) {
            failed = i;
            for (int j = i; j-- > 0;) {
                Place& q = g_places[j];
                if (q.placed &&
                    renameat2(q.parent, q.folder, q.staging, "0", RENAME_NOREPLACE) == 0)
                    q.placed = 0;
            }
            return e;
        }
        p.placed = 1; // the run's output now: no handler removes it
    }
    return 0;
}

// The files of each new folder staged whole survive a power cut only once
// the folder is synced, before its name appears.
// 0, or the cause with `failed` the slot of the folder.
int sync_folders(int& failed) {
    for (int i = 0; i < max_places; ++i) {
        if (g_places[i].inner < 0) continue;
        if (const int e = sync_fd(g_places[i].inner); e != 0) {
            failed = i;
            return e;
        }
    }
    return 0;
}

} // namespace

int Batch::commit(int& failed) {
    failed = -1;
    std::vector<unsigned char> how(entries_.size(), 0);
    int folder = -1;
    int e = sync_folders(folder);
    if (e != 0) failed = first_entry_in(folder);
    if (e == 0) e = put_all_in_place(how, failed);
    // The new entries survive a power cut only once each directory is synced.
    for (const Place& p : g_places) {
        if (p.live && e == 0) e = sync_fd(p.parent);
    }
    if (failed < 0) remove_old_files(how);
    discard();
    return e;
}

// The first file staged in slot `place`, for the message of a folder that
// could not be put in place (0 when it holds none).
int Batch::first_entry_in(int place) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].place == place) return static_cast<int>(i);
    }
    return 0;
}

// Each file into its place, then each new folder, with every termination
// signal held back: all of them, or none.
int Batch::put_all_in_place(std::vector<unsigned char>& how, int& failed) {
    const TerminationBlocked blocked;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (g_places[entry.place].whole) continue;
        const int e = put_in_place(g_places[entry.place], entry.number, entry.name.c_str(),
                                   entry.fresh, how[i]);
        if (e != 0) {
            roll_back(i, how);
            failed = static_cast<int>(i);
            return e;
        }
    }
    int folder = -1;
    const int e = place_folders(folder);
    if (e != 0) {
        roll_back(entries_.size(), how);
        failed = first_entry_in(folder);
    }
    return e;
}

// Once every new file is in place, a staging area holds only the old files
// that were exchanged out: those alone are removed, not a name for every
// file of a report written into a new folder.
void Batch::remove_old_files(const std::vector<unsigned char>& how) noexcept {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (how[i] == exchanged) unlinkat(g_places[e.place].staging, Number(e.number).text, 0);
    }
    for (Place& p : g_places) p.files = 0;
}

void Batch::discard() noexcept {
    for (Place& p : g_places) {
        if (p.parent >= 0) close_place(p);
    }
    entries_.clear();
}

void remove_staging_on_signal() noexcept {
    for (Place& p : g_places) {
        if (p.live) empty_place(p);
    }
}

} // namespace textio::replace
