// Whole-process timings of shell commands, run in turn: each round starts
// every command once, one after the other, so that a machine whose speed
// drifts (other work, frequency changes) shifts all of them alike. Prints
// the median wall time of each, in milliseconds, one line per command.
//
//     side_by_side ROUNDS COMMAND...
//
// Each command runs as `sh -c COMMAND`, its standard input and output those
// of this program; five rounds before the counted ones warm the caches. Pin
// this program (taskset -c) and the commands it starts run on the same
// processor.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// The wall time of one run of the command, or a negative value when it could
// not be started or did not exit with status 0.
double run_ms(const char* command) {
    char shell[] = "sh";
    char flag[] = "-c";
    std::string text(command);
    char* argv[] = {shell, flag, text.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: side_by_side ROUNDS COMMAND...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int commands = argc - 2;
    std::vector<std::vector<double>> times(static_cast<std::size_t>(commands));
    constexpr int warm_up = 5;
    for (int round = -warm_up; round < rounds; ++round) {
        for (int c = 0; c < commands; ++c) {
            const double ms = run_ms(argv[2 + c]);
            if (ms < 0) {
                std::fprintf(stderr, "side_by_side: failed: %s\n", argv[2 + c]);
                return 1;
            }
            if (round >= 0) times[static_cast<std::size_t>(c)].push_back(ms);
        }
    }
    for (int c = 0; c < commands; ++c) {
        auto& t = times[static_cast<std::size_t>(c)];
        std::sort(t.begin(), t.end());
        std::printf("%.3f %s\n", t[t.size() / 2], argv[2 + c]);
    }
    return 0;
}
