#include "batch/pool.hpp"

#include "batch/memory_file.hpp"
#include "textio/write_all.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace kolva_batch {

namespace {

volatile std::sig_atomic_t first_signal = 0;
volatile std::sig_atomic_t signals_seen = 0;

extern "C" void note_stop(int signal) {
    if (first_signal == 0) first_signal = signal;
    signals_seen = signals_seen + 1;
}

constexpr int stopping_signals[] = {SIGINT, SIGTERM, SIGHUP};

// No SA_RESTART: the wait for a unit returns at once, to stop the next one
// from starting. A signal the caller ignores (nohup) stays ignored.
void catch_stopping_signals() {
    for (const int s : stopping_signals) {
        struct sigaction now {};
        if (sigaction(s, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = note_stop;
        sigemptyset(&sa.sa_mask);
        sigaction(s, &sa, nullptr);
    }
}

struct Running {
    std::size_t index = 0;
    int result = -1;
};

// A unit's process holds no other unit's result: with a low limit on open
// files, the descriptors the batch keeps for the running units would
// otherwise leave the unit none for kolva's own files.
[[noreturn]] void be_the_unit(const std::string& dir, int result,
                              const std::map<pid_t, Running>& others,
                              const std::function<UnitResult(const std::string&)>& work) {
    ::setpgid(0, 0);
    for (const auto& [pid, unit] : others) ::close(unit.result);
    // Only what the batch caught goes back to the default: a signal its
    // caller ignores (nohup) stays ignored inside the unit as well.
    for (const int s : stopping_signals) {
        struct sigaction now {};
        if (sigaction(s, nullptr, &now) == 0 && now.sa_handler == note_stop)
            std::signal(s, SIG_DFL);
    }
    std::string text;
    try {
        text = result_text(work(dir));
    } catch (const std::exception& e) {
        text = "crashed\n" + std::string(e.what()) + "\n\n";
    }
    ::_exit(textio::write_all(result, text) == 0 ? 0 : 1);
}

struct Started {
    pid_t pid = -1;
    int result = -1;
    int error = 0; // errno-style cause when no process was started
};

Started start_unit(const std::string& dir, const std::map<pid_t, Running>& running,
                   const std::function<UnitResult(const std::string&)>& work) {
    Started s;
    s.result = memory_file("kolva-unit-result");
    if (s.result < 0) {
        s.error = errno;
        return s;
    }
    s.pid = ::fork();
    if (s.pid == 0) be_the_unit(dir, s.result, running, work);
    if (s.pid < 0) {
        s.error = errno;
        ::close(s.result);
        return s;
    }
    ::setpgid(s.pid, s.pid);
    return s;
}

UnitResult ended(int status, int result, bool killed_by_batch) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return parse_result(file_text(result));
    UnitResult r;
    r.status = killed_by_batch ? "interrupted" : "crashed";
    if (WIFSIGNALED(status)) {
        r.words = killed_by_batch
                      ? "ended when the batch was stopped"
                      : "the unit's process ended by signal " + std::to_string(WTERMSIG(status)) +
                            " (" + strsignal(WTERMSIG(status)) + ")";
    } else {
        r.words = "the unit's process could not hand over its result";
    }
    return r;
}

UnitResult not_run() {
    UnitResult r;
    r.status = "not-run";
    r.words = "the batch was stopped before this unit";
    return r;
}

} // namespace

PoolRun run_units(const std::vector<std::string>& dirs, int jobs,
                  const std::function<UnitResult(const std::string&)>& work,
                  const std::function<void(std::size_t, const UnitResult&)>& done) {
    catch_stopping_signals();
    PoolRun pool;
    pool.results.assign(dirs.size(), not_run());
    std::map<pid_t, Running> running;
    std::size_t next = 0;
    bool forwarded = false;
    for (;;) {
        while (first_signal == 0 && next < dirs.size() && running.size() < std::size_t(jobs)) {
            const Started s = start_unit(dirs[next], running, work);
            // Out of processes or descriptors for now: a running unit gives
            // its own back when it ends, so wait for one and try again.
            if (s.error != 0 && !running.empty()) break;
            if (s.error != 0) {
                pool.results[next].status = "refused";
                pool.results[next].words =
                    std::string("cannot start the unit: ") + std::strerror(s.error);
                done(next, pool.results[next]);
                ++next;
                continue;
            }
            running[s.pid] = {next++, s.result};
        }
        if (running.empty()) break;
        if (signals_seen >= 2 && !forwarded) {
            for (const auto& [pid, unit] : running) ::kill(pid, SIGTERM);
            forwarded = true;
        }
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        const std::size_t index = it->second.index;
        pool.results[index] = ended(status, it->second.result, forwarded);
        ::close(it->second.result);
        running.erase(it);
        done(index, pool.results[index]);
    }
    pool.stopped_by = first_signal;
    return pool;
}

} // namespace kolva_batch
