// Faults of the medium injected into a real kolva process: preloaded
// (LD_PRELOAD), this library stands in front of the C library's calls that
// write and replace the output file, and makes chosen ones fail.
//
//   KOLVA_FAULT=call:n:cause[,call:n:cause...]
//       the n-th call (from 1) of `call` fails with errno `cause`, given as
//       a name (ENOSPC, EIO, EDQUOT, EXDEV, EMLINK, EACCES, EOPNOTSUPP, EPERM,
//       EROFS) or a number; `call` is one of
//         write     a write to a descriptor above 2 (never the console)
//         fsync     the file's, then the directory's
//         tmpfile   an open with O_TMPFILE
//         create    an exclusive create (O_CREAT | O_EXCL)
//         linkat, renameat, fchmod
//       With n = 0 every call fails. When several match a call, the last
//       one gives the cause. A cause SIGINT, SIGTERM, SIGHUP or SIGKILL
//       does not fail the call: the signal is raised once it is done (an
//       operator's Ctrl-C or a kill arriving at that very moment).
//   KOLVA_FAULT_LOG=path
//       appends one line per call of the above (and of unlinkat) to path:
//       "write", "fsync", "tmpfile", "create" (an exclusive create),
//       "linkat NAME", "renameat FROM TO", "unlinkat NAME", "fchmod MODE".
//
// Only what the tests need; nothing here knows the program's code.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fault {
    char call[16];
    long nth;
    int cause;
};

Fault g_faults[8];
int g_fault_count = -1;
long g_calls[8];

int cause_of(const char* text) {
    static const struct {
        const char* name;
        int value;
    } names[] = {
        {"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EDQUOT", EDQUOT}, {"EXDEV", EXDEV},
        {"EMLINK", EMLINK}, {"EACCES", EACCES}, {"EROFS", EROFS},   {"EOPNOTSUPP", EOPNOTSUPP},
        {"EFBIG", EFBIG},   {"EPERM", EPERM}};
    for (const auto& n : names) {
        if (std::strcmp(n.name, text) == 0) return n.value;
    }
    // a signal: raised once the call itself is done
    static const struct {
        const char* name;
        int value;
    } signals[] = {
        {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGKILL", SIGKILL}};
    for (const auto& n : signals) {
        if (std::strcmp(n.name, text) == 0) return -n.value;
    }
    return std::atoi(text);
}

int g_raise = 0; // the signal to raise when the current call is done

// Raises the signal a fault asked for, behind the call it came with.
template <typename R>
R then_raise(R result) {
    if (g_raise != 0) {
        const int saved = errno;
        const int signal = g_raise;
        g_raise = 0;
        raise(signal);
        errno = saved;
    }
    return result;
}

void load_faults() {
    if (g_fault_count >= 0) return;
    g_fault_count = 0;
    const char* faults = std::getenv("KOLVA_FAULT");
    if (faults == nullptr) return;
    char copy[256];
    std::snprintf(copy, sizeof copy, "%s", faults);
    char* save = nullptr;
    for (char* item = strtok_r(copy, ",", &save); item != nullptr && g_fault_count < 8;
         item = strtok_r(nullptr, ",", &save)) {
        char call[16] = {}, cause[32] = {};
        long nth = 0;
        if (std::sscanf(item, "%15[^:]:%ld:%31s", call, &nth, cause) != 3) continue;
        Fault& f = g_faults[g_fault_count];
        std::memcpy(f.call, call, sizeof f.call);
        f.nth = nth;
        f.cause = cause_of(cause);
        g_calls[g_fault_count] = 0;
        ++g_fault_count;
    }
}

// True (errno set) when this call of `call` is to fail.
bool fails(const char* call) {
    load_faults();
    bool fail = false;
    for (int i = 0; i < g_fault_count; ++i) {
        if (std::strcmp(g_faults[i].call, call) != 0) continue;
        ++g_calls[i];
        if (g_faults[i].nth == 0 || g_faults[i].nth == g_calls[i]) {
            if (g_faults[i].cause < 0) {
                g_raise = -g_faults[i].cause;
            } else {
                errno = g_faults[i].cause;
                fail = true;
            }
        }
    }
    return fail;
}

void log_line(const char* format, ...) {
    const char* path = std::getenv("KOLVA_FAULT_LOG");
    if (path == nullptr) return;
    char line[600];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    std::size_t len = std::strlen(line);
    line[len++] = '\n';
    const int saved = errno;
    using open_fn = int (*)(const char*, int, ...);
    using write_fn = ssize_t (*)(int, const void*, size_t);
    static const auto real_open = reinterpret_cast<open_fn>(dlsym(RTLD_NEXT, "open"));
    static const auto real_write = reinterpret_cast<write_fn>(dlsym(RTLD_NEXT, "write"));
    const int fd = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!real_write(fd, line, len);
        close(fd);
    }
    errno = saved;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd > 2) {
        log_line("write");
        if (fails("write")) return -1;
    }
    return then_raise(real(fd, buf, n));
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    log_line("fsync");
    if (fails("fsync")) return -1;
    return then_raise(real(fd));
}

int openat(int dir, const char* path, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        log_line("tmpfile");
        if (fails("tmpfile")) return -1;
    } else if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
        log_line("create");
        if (fails("create")) return -1;
    }
    return then_raise(real(dir, path, flags, mode));
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    log_line("linkat %s", to);
    if (fails("linkat")) return -1;
    return then_raise(real(from_dir, from, to_dir, to, flags));
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    log_line("renameat %s %s", from, to);
    if (fails("renameat")) return -1;
    return then_raise(real(from_dir, from, to_dir, to));
}

int unlinkat(int dir, const char* path, int flags) {
    static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
    log_line("unlinkat %s", path);
    return real(dir, path, flags);
}

int fchmod(int fd, mode_t mode) {
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    log_line("fchmod %o", static_cast<unsigned>(mode));
    if (fails("fchmod")) return -1;
    return then_raise(real(fd, mode));
}

} // extern "C"
