// Faults of the medium injected into a real kolva process at the boundary
// of the kernel: this program starts the command under ptrace and makes
// chosen system calls fail, as a full or failing medium would, whatever the
// program is linked with.
//
//   fault_tracer PROGRAM [ARGUMENT...]
//
//   KOLVA_FAULT=call:n:cause[,call:n:cause...]
//       the n-th call (from 1) of `call` fails with errno `cause`, given as
//       a name (ENOSPC, EIO, EDQUOT, EXDEV, EMLINK, EACCES, EOPNOTSUPP, EPERM,
//       EROFS, EFBIG, EINVAL) or a number, and has no effect; `call` is one of
//         write     a write to a file the program opened for writing
//                   (never the console, nor a sanitizer's own pipes)
//         close     the close of such a file (the descriptor is closed
//                   all the same, as the kernel does)
//         fsync     the file's, then the directory's
//         tmpfile   an open with O_TMPFILE
//         create    an exclusive create (O_CREAT | O_EXCL)
//         linkat, renameat, fchmod
//         read      a read of the file named by KOLVA_FAULT_READ_FILE
//       With n = 0 every call fails. When several match a call, the last
//       one gives the cause. A cause PAUSEms (PAUSE500) does not fail the
//       call either: the program is held that many milliseconds once the
//       call is done, as a busy machine may hold it there. A cause SIGINT, SIGTERM, SIGHUP or
//       SIGKILL does not fail the call: the signal comes as soon as it is done (an operator's
//       Ctrl-C or a kill arriving at that very moment).
//   KOLVA_FAULT_READ_FILE=name
//       the last component of the path whose reads `read` counts (a
//       measurement file, say); the reads of any other file pass untouched.
//   KOLVA_FAULT_LOG=path
//       appends one line per call of the above (and of unlinkat) to path:
//       "write", "close", "read", "fsync", "tmpfile", "create", "linkat NAME",
//       "renameat FROM TO", "unlinkat NAME", "fchmod MODE".
//
// The tracer ends as the program does: with its exit status, or killed by
// the signal that killed it. SIGINT, SIGTERM and SIGHUP sent to the tracer
// are passed on to the program; a SIGKILL takes the program with it.
//
// Every thread of the program is traced, each call counted in the order
// the tracer sees it. Only what the tests need, for x86-64 Linux; nothing
// here knows the program's code.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Fault {
    char call[16];
    long nth;
    int cause; // an errno, or minus a signal
    long calls;
    int pause_ms;
};

Fault g_faults[8];
int g_fault_count = 0;
pid_t g_child = -1;
pid_t g_current = -1; // the thread stopped at the call being looked at

int cause_of(const char* text) {
    static const struct {
        const char* name;
        int value;
    } names[] = {{"ENOSPC", ENOSPC},         {"EIO", EIO},        {"EDQUOT", EDQUOT},
                 {"EXDEV", EXDEV},           {"EMLINK", EMLINK},  {"EACCES", EACCES},
                 {"EROFS", EROFS},           {"EFBIG", EFBIG},    {"EPERM", EPERM},
                 {"EOPNOTSUPP", EOPNOTSUPP}, {"EINVAL", EINVAL},  {"SIGINT", -SIGINT},
                 {"SIGTERM", -SIGTERM},      {"SIGHUP", -SIGHUP}, {"SIGKILL", -SIGKILL}};
    for (const auto& n : names)
        if (std::strcmp(n.name, text) == 0) return n.value;
    return std::atoi(text);
}

void load_faults() {
    const char* faults = std::getenv("KOLVA_FAULT");
    if (faults == nullptr) return;
    char copy[256];
    std::snprintf(copy, sizeof copy, "%s", faults);
    char* save = nullptr;
    for (char* item = strtok_r(copy, ",", &save); item != nullptr && g_fault_count < 8;
         item = strtok_r(nullptr, ",", &save)) {
        Fault f{};
        char cause[32] = {};
        if (std::sscanf(item, "%15[^:]:%ld:%31s", f.call, &f.nth, cause) != 3) continue;
        if (std::strncmp(cause, "PAUSE", 5) == 0) {
            f.pause_ms = std::atoi(cause + 5);
        } else {
            f.cause = cause_of(cause);
        }
        g_faults[g_fault_count++] = f;
    }
}

// What this call of `call` is to do: 0 to pass, an errno to fail, or minus
// the signal that comes once it is done; `pause_ms`, how long the program
// is held after it.
int verdict(const char* call, int& pause_ms) {
    int result = 0;
    for (int i = 0; i < g_fault_count; ++i) {
        Fault& f = g_faults[i];
        if (std::strcmp(f.call, call) != 0) continue;
        ++f.calls;
        if (f.nth == 0 || f.nth == f.calls) {
            result = f.cause;
            if (f.pause_ms > 0) pause_ms = f.pause_ms;
        }
    }
    return result;
}

void log_line(const std::string& line) {
    const char* path = std::getenv("KOLVA_FAULT_LOG");
    if (path == nullptr) return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string text = line + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

// A NUL-terminated string of the traced program, at most 4095 bytes.
std::string string_at(unsigned long address) {
    std::string s;
    while (s.size() < 4095) {
        errno = 0;
        const long word = ptrace(PTRACE_PEEKDATA, g_current, address + s.size(), nullptr);
        if (errno != 0) break;
        char bytes[sizeof word];
        std::memcpy(bytes, &word, sizeof word);
        for (const char c : bytes) {
            if (c == '\0') return s;
            s += c;
        }
    }
    return s;
}

// The descriptor of the file whose reads are counted, or -1. A descriptor
// number handed out again for another file is that file's.
int g_read_fd = -1;

void opened(const std::string& path, long fd) {
    if (fd < 0) return;
    const char* name = std::getenv("KOLVA_FAULT_READ_FILE");
    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name != nullptr && last == name) {
        g_read_fd = static_cast<int>(fd);
    } else if (fd == g_read_fd) {
        g_read_fd = -1;
    }
}

// The descriptors the program opened for writing.
constexpr int max_fd = 1024;
bool g_writable[max_fd];

bool writable(unsigned long long fd) {
    return fd < max_fd && g_writable[fd];
}

// What the tracer decided at a call's entry, for its exit.
struct Pending {
    int fail = 0;   // the errno it returns
    int signal = 0; // the signal that follows it
    int pause_ms = 0;
    bool open = false;
    bool for_writing = false;
    std::string path; // of an open
};

// An open: the exit learns the descriptor and the path; an exclusive create
// and an unnamed file are counted calls of their own.
std::string open_call(const __ptrace_syscall_info& info, Pending& p) {
    const auto& a = info.entry.args;
    const bool at = info.entry.nr == SYS_openat;
    const auto flags = static_cast<long>(at ? a[2] : a[1]);
    p.open = true;
    p.for_writing = (flags & O_ACCMODE) != O_RDONLY;
    p.path = string_at(at ? a[1] : a[0]);
    if ((flags & O_TMPFILE) == O_TMPFILE) return "tmpfile";
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) return "create";
    return "";
}

// The name of the call as KOLVA_FAULT counts it, or "" for one it does not
// count; a call whose log line names its arguments is logged here.
std::string counted_call(const __ptrace_syscall_info& info, Pending& p) {
    const auto& a = info.entry.args;
    switch (info.entry.nr) {
    case SYS_write:
        return writable(a[0]) ? "write" : "";
    case SYS_close: {
        const bool counted = writable(a[0]);
        if (a[0] < max_fd) g_writable[a[0]] = false;
        return counted ? "close" : "";
    }
    case SYS_read:
        return g_read_fd >= 0 && static_cast<long>(a[0]) == g_read_fd ? "read" : "";
    case SYS_open:
    case SYS_openat:
        return open_call(info, p);
    case SYS_fsync:
        return "fsync";
    case SYS_linkat:
        log_line("linkat " + string_at(a[3]));
        return "linkat";
    case SYS_renameat:
    case SYS_renameat2:
        log_line("renameat " + string_at(a[1]) + " " + string_at(a[3]));
        return "renameat";
    case SYS_unlinkat:
        log_line("unlinkat " + string_at(a[1]));
        return "";
    case SYS_fchmod: {
        char mode[16];
        std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(a[1]));
        log_line(std::string("fchmod ") + mode);
        return "fchmod";
    }
    default:
        return "";
    }
}

Pending on_entry(const __ptrace_syscall_info& info) {
    Pending p;
    const std::string call = counted_call(info, p);
    if (call.empty()) return p;
    if (call != "linkat" && call != "renameat" && call != "fchmod") log_line(call);
    const int v = verdict(call.c_str(), p.pause_ms);
    if (v > 0) p.fail = v;
    if (v < 0) p.signal = -v;
    return p;
}

[[noreturn]] void end_as(int status) {
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);
}

extern "C" void pass_on(int signal) {
    if (g_child > 0) ::kill(g_child, signal);
}

// The call's result at its exit: a failure decided at its entry, or an open
// that names a descriptor; then the signal or pause that was to follow it.
void on_exit(const __ptrace_syscall_info& info, const Pending& pending) {
    if (pending.fail != 0) {
        user_regs_struct regs{};
        ptrace(PTRACE_GETREGS, g_current, nullptr, &regs);
        regs.rax = static_cast<unsigned long long>(-static_cast<long long>(pending.fail));
        ptrace(PTRACE_SETREGS, g_current, nullptr, &regs);
    } else if (pending.open) {
        opened(pending.path, info.exit.rval);
        const long fd = info.exit.rval;
        if (fd >= 0 && fd < max_fd) g_writable[fd] = pending.for_writing;
    }
    if (pending.signal != 0) ::kill(g_child, pending.signal);
    if (pending.pause_ms > 0) ::usleep(static_cast<useconds_t>(pending.pause_ms) * 1000);
}

// A stop at the entry or the exit of a system call.
void on_system_call(Pending& pending) {
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, g_current, sizeof info, &info) <= 0) return;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        pending = on_entry(info);
        if (pending.fail != 0) {
            // The call is not made: its number becomes one that does not
            // exist, and its result the errno.
            user_regs_struct regs{};
            ptrace(PTRACE_GETREGS, g_current, nullptr, &regs);
            regs.orig_rax = static_cast<unsigned long long>(-1);
            ptrace(PTRACE_SETREGS, g_current, nullptr, &regs);
        }
    } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
        on_exit(info, pending);
        pending = Pending{};
    }
}

// The next stop of the program's first thread, or false when the wait
// failed.
bool wait_for_child(int& status) {
    pid_t got;
    while ((got = ::waitpid(g_child, &status, 0)) < 0 && errno == EINTR) {
    }
    return got == g_child;
}

// The next stop of any thread of the program: the thread, -1 when the
// wait failed, or 0 with `flags` WNOHANG when none has stopped.
pid_t wait_for_thread(int& status, int flags) {
    pid_t got;
    while ((got = ::waitpid(-1, &status, __WALL | flags)) < 0 && errno == EINTR) {
    }
    return got;
}

// Starts the program stopped for tracing; false when no child was made.
bool start_program(char** argv, const sigset_t& original) {
    const pid_t tracer = ::getpid();
    g_child = ::fork();
    if (g_child < 0) return false;
    if (g_child > 0) return true;
    // A tracer killed before it could take the program along (SIGKILL right
    // after the start) takes it along this way.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != tracer) ::_exit(126);
    // The program gets the signal dispositions, mask and limits the tracer
    // was started with.
    sigprocmask(SIG_SETMASK, &original, nullptr);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
    ::raise(SIGSTOP);
    ::execv(argv[1], argv + 1);
    ::_exit(127);
}

// What the stop `status` of thread `tid` asks: the signal to resume it
// with, or -1 when it is gone. The program's end ends the tracer.
int on_stop(pid_t tid, int status, std::map<pid_t, Pending>& pending, std::set<pid_t>& started) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
        if (tid == g_child) end_as(status);
        pending.erase(tid);
        return -1;
    }
    if (!WIFSTOPPED(status)) return -1;
    const int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
        g_current = tid;
        on_system_call(pending[tid]);
        return 0;
    }
    const int event = status >> 16;
    if (event == PTRACE_EVENT_EXEC || event == PTRACE_EVENT_CLONE) return 0;
    // A new thread's first stop is the tracer's, not the program's.
    if (stop == SIGSTOP && started.insert(tid).second) return 0;
    // A signal for the program: it gets it as it would untraced.
    return stop;
}

// Runs the traced program to its end, and ends as it does. Each thread
// has its call in progress. The threads are resumed in rounds: every stop
// already there is taken before any thread goes on, so that one thread
// that spins on a lock (a sanitizer's allocator yields in a loop) cannot
// keep the thread that holds it stopped for ever.
int trace_program() {
    int status = 0;
    if (!wait_for_child(status)) return 126;
    if (!WIFSTOPPED(status)) end_as(status);
    ptrace(PTRACE_SETOPTIONS, g_child, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC | PTRACE_O_TRACECLONE);
    std::map<pid_t, Pending> pending;
    std::set<pid_t> started{g_child};
    std::vector<std::pair<pid_t, int>> stopped{{g_child, 0}};
    for (;;) {
        for (const auto& [tid, signal] : stopped) {
            ptrace(PTRACE_SYSCALL, tid, nullptr,
                   reinterpret_cast<void*>(static_cast<long>(signal)));
        }
        stopped.clear();
        pid_t tid = wait_for_thread(status, 0);
        if (tid < 0) return 126;
        for (; tid > 0; tid = wait_for_thread(status, WNOHANG)) {
            const int signal = on_stop(tid, status, pending, started);
            if (signal >= 0) stopped.emplace_back(tid, signal);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fault_tracer PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    load_faults();
    // A signal for the program that comes before the tracer is ready waits
    // until it is, and is passed on then.
    sigset_t passed, original;
    sigemptyset(&passed);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&passed, s);
    sigprocmask(SIG_BLOCK, &passed, &original);
    if (!start_program(argv, original)) return 126;
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction sa {};
        sa.sa_handler = pass_on;
        sigemptyset(&sa.sa_mask);
        sigaction(s, &sa, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN); // the tracer's own log is never cut short by a signal
    sigprocmask(SIG_SETMASK, &original, nullptr);
    return trace_program();
}
