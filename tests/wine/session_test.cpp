// The Windows build's tests run in one Wine session that ctest starts before
// them: a Windows program started by a test finds Wine's server and services
// running, and nothing but the program itself holds the test's output, so
// that the output ends when the program does. A service that a test's
// program started would hold the pipe open for seconds after the test, and
// ctest waits for that pipe.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Whether a Wine server of `prefix` runs: a wineserver process with that
// prefix in its environment.
bool server_of(const std::string& prefix) {
    const std::string wanted = "WINEPREFIX=" + prefix;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = e2e::read_file(e.path().string() + "/cmdline");
        if (cmdline.find("wineserver") == std::string::npos) continue;
        const std::string env = e2e::read_file(e.path().string() + "/environ");
        if (env.find(wanted + '\0') != std::string::npos) return true;
    }
    return false;
}

struct Ends {
    double exit_s = 0; // from the start to the program's exit
    double eof_s = 0;  // from its exit to the end of its output
    bool eof = false;  // the output ended within the wait
    std::string output;
};

// kolva.exe with no input (it shows its help and ends at the prompt), its
// standard output and error one pipe read to its end, at most `wait_s` after
// the exit.
Ends run_to_the_end_of_its_output(double wait_s) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0), ::dup2(out[1], 1), ::dup2(out[1], 2);
        for (int fd = 3; fd < 256; ++fd) ::close(fd);
        e2e::exec_kolva();
    }
    ::close(out[1]);
    Ends e;
    int status = 0;
    bool exited = false;
    Clock::time_point exit_at{}, deadline = Clock::time_point::max();
    char buffer[4096];
    while (Clock::now() < deadline) {
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            exit_at = Clock::now();
            e.exit_s = std::chrono::duration<double>(exit_at - start).count();
            deadline = exit_at + std::chrono::microseconds(static_cast<long>(wait_s * 1e6));
        }
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            e.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            e.eof = true;
            break;
        }
    }
    if (!exited) ::waitpid(pid, &status, 0), exit_at = Clock::now();
    e.eof_s = std::chrono::duration<double>(Clock::now() - exit_at).count();
    ::close(out[0]);
    return e;
}

TEST(WineSession, TheServerRunsBeforeTheTestAndNoServiceHoldsItsOutput) {
    if (!e2e::under_wine()) GTEST_SKIP() << "the Windows build only";
    EXPECT_TRUE(server_of(e2e::wine_prefix())) << "no Wine session in " << e2e::wine_prefix();
    // A few runs: each output ends with its program. Wine's services, had
    // a run started them, would hold it until its server ended, three
    // seconds after the last program.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const Ends e = run_to_the_end_of_its_output(5.0);
        EXPECT_NE(e.output.find("ENTER NAME OF DIRECTORY TO PROCESS:"), std::string::npos)
            << e.output;
        EXPECT_TRUE(e.eof);
        EXPECT_LT(e.eof_s, 1.0) << "the output ended " << e.eof_s << " s after the program";
    }
}

} // namespace
