// Running the built kolva-batch in a folder and collecting what it said,
// with a signal sent after a given time if wanted.
#pragma once

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "batch/csv.hpp"
#include "support/e2e.hpp"

namespace batch_test {

namespace fs = std::filesystem;

struct Outcome {
    std::string out, err;
    int status = -1; // exit status, -1 when ended by a signal
    int signal = 0;
};

// Runs kolva-batch with `args` in `cwd`; with `signal` set, sends it to the
// batch `after` from the start, or with `to_group` to the process group the
// batch leads, as a terminal's Ctrl-C reaches every process of the job.
inline Outcome run_batch(const std::string& cwd, const std::vector<std::string>& args,
                         int signal = 0,
                         std::chrono::microseconds after = std::chrono::microseconds(0),
                         bool to_group = false) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(KOLVA_BATCH_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KOLVA_BATCH_BINARY, argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    const pid_t target = to_group ? -pid : pid;
    ::close(out[1]);
    ::close(err[1]);
    const auto start = std::chrono::steady_clock::now();
    Outcome o;
    bool sent = signal == 0;
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&o.out, &o.err};
    for (int open = 2; open > 0;) {
        int wait_ms = 1000;
        if (!sent) {
            const auto left = after - (std::chrono::steady_clock::now() - start);
            wait_ms = static_cast<int>(
                std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
            if (left <= std::chrono::microseconds(0)) {
                ::kill(target, signal);
                sent = true;
                continue;
            }
        }
        if (::poll(p, 2, wait_ms) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                ::close(p[i].fd);
                p[i].fd = -1;
                --open;
            }
        }
    }
    if (!sent) ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    return o;
}

// The summary's rows as maps from column to field.
inline std::vector<std::map<std::string, std::string>> summary_rows(const std::string& csv) {
    std::vector<std::map<std::string, std::string>> rows;
    const auto lines = kolva_batch::csv_lines(csv);
    if (lines.empty()) return rows;
    const auto header = kolva_batch::csv_fields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const auto fields = kolva_batch::csv_fields(lines[i]);
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < header.size(); ++c)
            row[header[c]] = c < fields.size() ? fields[c] : "(none)";
        rows.push_back(row);
    }
    return rows;
}

} // namespace batch_test
