#include "support/e2e.hpp"

#include <gtest/gtest.h>

#include "plot/cmplxamp_file.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/personality.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kolva-e2e-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only files and folders left by a test must not stop the clean-up.
    for (auto& entry : fs::recursive_directory_iterator(path_, ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
    const fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view relative) const {
    return read_file((fs::path(path_) / relative).string());
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(std::string_view relative) const {
    return fs::exists(fs::path(path_) / relative);
}

void TempDir::mkdir(std::string_view relative) const {
    fs::create_directories(fs::path(path_) / relative);
}

namespace {

const char* windows_build() {
    const char* value = std::getenv("KOLVA_E2E_WINDOWS");
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

bool under_wine() {
    return windows_build() != nullptr;
}

const char* kolva_binary() {
    static const std::string exe =
        under_wine() ? std::string(windows_build()) + "/kolva.exe" : std::string(KOLVA_BINARY);
    return exe.c_str();
}

const char* wine_loader() {
    return KOLVA_WINE;
}

std::string wine_prefix() {
    return under_wine() ? std::string(windows_build()) + "/wine" : std::string();
}

namespace {

// In the child that becomes a Wine process. Wine maps a page at a fixed
// address, which a randomised address space takes now and then ("failed to
// map the shared user data"): the process runs without the randomisation.
void enter_wine_prefix() {
    ::personality(ADDR_NO_RANDOMIZE);
    ::setenv("WINEPREFIX", wine_prefix().c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
}

} // namespace

std::string windows_path(const std::string& host_path) {
    std::string p = "Z:" + host_path;
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    return p;
}

int run_windows_command(const std::vector<std::string>& command) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        enter_wine_prefix();
        std::vector<char*> argv{const_cast<char*>("wine64")};
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KOLVA_WINE, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

WindowsRun run_windows_program(const std::vector<std::string>& command) {
    WindowsRun r;
    int out[2];
    if (::pipe(out) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0) ::_exit(126);
        ::dup2(null, 0), ::dup2(out[1], 1);
        for (int fd = 3; fd < 256; ++fd) ::close(fd);
        enter_wine_prefix();
        ::alarm(120);
        std::vector<char*> argv{const_cast<char*>("wine64")};
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KOLVA_WINE, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    read_to_end(out[0], r.output);
    ::close(out[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    return r;
}

pid_t start_plot_exe(const std::string& cwd, const std::vector<std::string>& args,
                     unsigned limit_seconds) {
    const std::string exe = (fs::path(kolva_binary()).parent_path() / "kolva-plot.exe").string();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
    for (int fd = 3; fd < 256; ++fd) ::close(fd);
    ::signal(SIGINT, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    enter_wine_prefix();
    ::alarm(limit_seconds);
    std::vector<char*> argv{const_cast<char*>("wine64"), const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KOLVA_WINE, argv.data());
    ::_exit(127);
}

void exec_kolva() {
    if (under_wine()) {
        enter_wine_prefix();
        ::execl(KOLVA_WINE, "wine64", kolva_binary(), static_cast<char*>(nullptr));
    } else {
        ::execl(kolva_binary(), "kolva", static_cast<char*>(nullptr));
    }
    ::_exit(127);
}

namespace {

bool is_output_name(const fs::path& p) {
    std::string name = p.filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name == "CMPLXAMP.TXT";
}

// The output files under a test's folder, by path. Runs elsewhere (the root
// directory) are not looked into.
std::map<std::string, std::string> output_files(const std::string& cwd) {
    std::map<std::string, std::string> files;
    const std::string tmp = fs::temp_directory_path().string();
    if (cwd.rfind(tmp, 0) != 0) return files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(
             cwd, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec) || !is_output_name(it->path())) continue;
        files[it->path().string()] = read_file(it->path().string());
    }
    return files;
}

} // namespace

std::map<std::string, std::string> output_files_before(const std::string& cwd) {
    return output_files(cwd);
}

void check_written_output(const std::string& cwd,
                          const std::map<std::string, std::string>& before) {
    for (const auto& [path, bytes] : output_files(cwd)) {
        const auto old = before.find(path);
        if (old != before.end() && old->second == bytes) continue;
        // Every CMPLXAMP.TXT a run writes is readable by records and columns.
        std::string error;
        kolva_plot::ReadOptions options;
        options.accept_unwritable_values = true;
        if (!kolva_plot::read_cmplxamp(bytes, error, options)) {
            ADD_FAILURE() << path << ": " << error;
        }
    }
}

namespace {

// Standard input from a file, so that a run that stops early never blocks a
// writer. The file is gone from the folder before the run starts.
int input_file(std::string_view input) {
    char name[] = "/tmp/kolva-in-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::unlink(name);
    if (::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        throw std::runtime_error("write failed");
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// True when the process sits in the system call that waits for its console
// input (a poll or a read), as /proc shows it to its parent. Where the
// system call cannot be seen, true when the process sleeps at all: once its
// console has shown a prompt, the program sleeps nowhere else.
bool sits_in_input_wait(const std::string& proc) {
    const std::string call = read_file(proc + "/syscall");
    if (!call.empty() && call[0] >= '0' && call[0] <= '9') {
        const long number = std::strtol(call.c_str(), nullptr, 10);
        for (const long wait : {static_cast<long>(SYS_read), static_cast<long>(SYS_ppoll),
                                static_cast<long>(SYS_pselect6)}) {
            if (number == wait) return true;
        }
#ifdef SYS_poll
        return number == SYS_poll;
#else
        return false;
#endif
    }
    if (call.rfind("running", 0) == 0) return false;
    const std::string stat = read_file(proc + "/stat");
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

bool waiting_for_input(int pid) {
    return sits_in_input_wait("/proc/" + std::to_string(pid));
}

std::string thread_dir(pid_t tid) {
    return "/proc/self/task/" + std::to_string(tid);
}

// Polls `ready` every millisecond for at most ten seconds.
template <typename Ready>
bool await(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

Outcome run_kolva(const std::string& cwd, std::string_view input) {
    const int in_fd = input_file(input);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const auto outputs = output_files_before(cwd);

    const int pid = spawn_kolva(cwd, in_fd, out[1]);
    Outcome o;
    read_to_end(out[0], o.console);
    reap(pid, o);
    check_written_output(cwd, outputs);
    return o;
}

int spawn_kolva(const std::string& cwd, int input_fd, int output_fd) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input_fd, 0);
        ::dup2(output_fd, 1);
        // Only the console is handed on; a descriptor left open would keep a
        // pipe alive behind the program's back.
        for (int fd = 3; fd < 256; ++fd) ::close(fd);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        exec_kolva();
    }
    ::close(input_fd);
    ::close(output_fd);
    return pid;
}

void read_to_end(int fd, std::string& into) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
}

void reap(int pid, Outcome& o) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) o.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
}

void expect_run_matches(const TempDir& t, const Expected& expected, std::source_location where) {
    const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()),
                                       "the run checked here");
    const Outcome run = run_kolva(t.path(), "ANT\n");
    EXPECT_EQ(run.console, expected.console("ANT"));
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
}

Outcome run_kolva_interrupted(const std::string& cwd, std::string_view before,
                              std::string_view wait_for, std::string_view after) {
    std::signal(SIGPIPE, SIG_IGN); // the program may end before it has read everything
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const auto outputs = output_files_before(cwd);
    const int pid = spawn_kolva(cwd, in[0], out[1]);
    auto give = [&](std::string_view bytes) {
        if (!bytes.empty()) (void)!::write(in[1], bytes.data(), bytes.size());
    };
    Outcome o;
    char buf[65536];
    give(before);
    // Read until the console shows the awaited text, then until the program
    // waits for input (at most ten seconds in all). An interrupt sent as soon
    // as the text appears could come between the console write and the read,
    // where the operator's Ctrl-C has no effect.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ended = false;
    while (!ended && o.console.find(wait_for) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) {
            o.console.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ended = true;
        }
    }
    if (under_wine()) {
        // Under Wine the program's wait for input cannot be told from Wine's
        // own waits, and the interrupt reaches the console's control handler
        // on a thread of Wine's, at no instant a test can see: there the run
        // is given time before and after the interrupt instead.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ::kill(pid, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } else {
        // Looked at every millisecond: a condition, not a guess at how long
        // the program takes.
        while (!ended && !waiting_for_input(pid) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The signal is queued when kill returns: what is given after it
        // cannot overtake it.
        ::kill(pid, SIGINT);
    }
    give(after);
    ::close(in[1]);
    read_to_end(out[0], o.console);
    reap(pid, o);
    check_written_output(cwd, outputs);
    return o;
}

Outcome run_kolva_watched(const std::string& cwd, std::string_view input, int seconds) {
    const int in_fd = input_file(input);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const int pid = spawn_kolva(cwd, in_fd, out[1]);
    Outcome o;
    char buf[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) {
            o.console.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(out[0]);
    reap(pid, o);
    return o;
}

pid_t this_thread_id() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool thread_waiting_for_input(pid_t tid) {
    return sits_in_input_wait(thread_dir(tid));
}

bool await_thread_waiting_for_input(pid_t tid) {
    return await([tid] { return thread_waiting_for_input(tid); });
}

bool await_signals_taken(pid_t tid) {
    return await([tid] {
        const std::string status = read_file(thread_dir(tid) + "/status");
        const auto at = status.find("SigPnd:");
        if (at == std::string::npos) return false;
        const std::string mask = status.substr(at + 7, status.find('\n', at) - at - 7);
        return mask.find_first_not_of("\t 0") == std::string::npos;
    });
}

} // namespace e2e
