// Running the real kolva-plot binary: in a folder, with its standard input
// empty and its output read through pipes, optionally under a file-size or
// memory limit, or sent a signal while it runs.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace plot_test {

struct Limits {
    rlim_t file_size = RLIM_INFINITY;     // bytes; SIGXFSZ is ignored under a limit
    rlim_t address_space = RLIM_INFINITY; // bytes
    // Sent to the run `signal_after` after its start, when not 0.
    int signal = 0;
    std::chrono::microseconds signal_after{0};
    bool signal_ignored = false; // set to be ignored before the start, as nohup does
    // A program that starts kolva-plot (a fault tracer), when not empty.
    std::string launcher{};
};

struct Outcome {
    int status = -1; // exit status, -1 when a signal ended it
    int signal = 0;
    std::string out, err;        // at most the first 64 KiB of each
    std::uintmax_t err_size = 0; // all that was written to standard error
    long peak_kib = 0;           // peak resident memory
    double seconds = 0;
};

// Reads both pipes to their end, keeping the first 64 KiB of each and
// counting all of standard error.
inline void drain(int out_fd, int err_fd, Outcome& r) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open = 2;
    char buf[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            std::string& into = i == 0 ? r.out : r.err;
            into.append(buf, static_cast<std::size_t>(
                                 std::min<ssize_t>(n, static_cast<ssize_t>(65536 - into.size()))));
            if (i == 1) r.err_size += static_cast<std::uintmax_t>(n);
        }
    }
}

// Runs kolva-plot in `cwd` with `args`; a run that takes 30 s is killed.
// Its output goes to pipes, which a file-size limit does not touch.
inline Outcome run_plot(const std::string& cwd, const std::vector<std::string>& args,
                        Limits limits = {}) {
    int out[2], err[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0), ::dup2(out[1], 1), ::dup2(err[1], 2);
        if (limits.file_size != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{limits.file_size, limits.file_size};
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        if (limits.address_space != RLIM_INFINITY) {
            const rlimit r{limits.address_space, limits.address_space};
            ::setrlimit(RLIMIT_AS, &r);
        }
        // The signals a run may be stopped by, as a terminal delivers them,
        // whatever the test runner inherited.
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (limits.signal_ignored) ::signal(limits.signal, SIG_IGN);
        ::alarm(30);
        std::vector<char*> argv;
        if (!limits.launcher.empty()) {
            // The leak check of a sanitizer build stops the process with
            // ptrace itself, which a traced process cannot.
            std::string asan = "detect_leaks=0";
            if (const char* a = std::getenv("ASAN_OPTIONS")) asan = std::string(a) + ":" + asan;
            ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
            argv.push_back(const_cast<char*>(limits.launcher.c_str()));
        }
        argv.push_back(const_cast<char*>(KOLVA_PLOT_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (limits.signal != 0) {
        // Standard output goes on filling the pipe meanwhile: a report
        // prints a few lines, far below what the pipe holds.
        std::this_thread::sleep_until(start + limits.signal_after);
        ::kill(pid, limits.signal);
    }
    Outcome r;
    drain(out[0], err[0], r);
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.peak_kib = usage.ru_maxrss;
    return r;
}

} // namespace plot_test
