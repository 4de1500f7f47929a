// Running the real kolva binary on antenna directories built in a temporary
// folder, and reading back exactly what it wrote: starting the process,
// feeding its console, interrupting it, reaping it, and looking at the files
// it left. What a run should give comes from the model (support/antenna.hpp).
#pragma once

#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "support/antenna.hpp"

namespace e2e {

// A fresh temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file (relative to the folder), creating its directories.
    void write(std::string_view relative, std::string_view bytes) const;
    std::string read(std::string_view relative) const;
    bool exists(std::string_view relative) const;
    void mkdir(std::string_view relative) const;

private:
    std::string path_;
};

struct Outcome {
    std::string console;  // everything written to standard output
    int exit_status = -1; // -1 when the process did not exit normally
    int signal = 0;       // the signal that ended it, if any
};

// Runs kolva in `cwd` with `input` on standard input. Every CMPLXAMP.TXT the
// run wrote below `cwd` is then read back by records and columns, and a
// malformed one fails the test.
Outcome run_kolva(const std::string& cwd, std::string_view input);

// The output files below `cwd` before a run, and the check of those a run
// changed or created.
std::map<std::string, std::string> output_files_before(const std::string& cwd);
void check_written_output(const std::string& cwd, const std::map<std::string, std::string>& before);

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string& path);

// The program under test: the built kolva, or, when KOLVA_E2E_WINDOWS names
// a Windows build folder, its kolva.exe, run under Wine with the Wine prefix
// in that folder.
const char* kolva_binary();
bool under_wine();

// Under Wine: the Windows spelling of a host path (Wine's drive Z: is the
// host's root), and a Windows command run to its end in the test's Wine
// prefix (its exit status, -1 when it did not exit).
std::string windows_path(const std::string& host_path);
int run_windows_command(const std::vector<std::string>& command);
// The same with its standard output taken (its input the null device).
struct WindowsRun {
    int status = -1;
    std::string output;
};
WindowsRun run_windows_program(const std::vector<std::string>& command);
// The Wine loader and the test's Wine prefix.
const char* wine_loader();
std::string wine_prefix();
// Starts the Windows build's kolva-plot.exe under Wine in `cwd` with `args`,
// its standard streams on the null device, as a terminal starts it (SIGINT
// at its default action, no signal blocked, whatever the test runner set),
// and killed by SIGALRM after `limit_seconds`. The caller reaps the pid.
pid_t start_plot_exe(const std::string& cwd, const std::vector<std::string>& args,
                     unsigned limit_seconds);

// In a child process set up for the run: becomes the program under test.
[[noreturn]] void exec_kolva();

// The pieces of every run: start kolva in `cwd` with the given standard input
// and output (the parent's copies of both are closed), read its console to
// the end, and reap it into the outcome.
int spawn_kolva(const std::string& cwd, int input_fd, int output_fd);
void read_to_end(int fd, std::string& into);
void reap(int pid, Outcome& o);

// Runs kolva on the directory ANT of `t` and compares its console and
// CMPLXAMP.TXT with the expectation; a mismatch names the calling line.
void expect_run_matches(const TempDir& t, const Expected& expected,
                        std::source_location where = std::source_location::current());

// ---- Runs with an operator at the keyboard ----

// Runs kolva in `cwd`, gives it `before` on standard input, reads its console
// until it shows `wait_for` and the program sits waiting for input, then
// interrupts it as Ctrl-C does, and gives it `after` and the end of the input.
Outcome run_kolva_interrupted(const std::string& cwd, std::string_view before,
                              std::string_view wait_for, std::string_view after);

// run_kolva with a watchdog: a run still going after `seconds` is killed
// (its Outcome then shows SIGKILL).
Outcome run_kolva_watched(const std::string& cwd, std::string_view input, int seconds = 10);

// ---- Threads of a test that wait for input ----

// The calling thread's id, for the waits below.
pid_t this_thread_id();
// Whether the thread `tid` of this process sits in the system call that
// waits for input, a read or a poll, as /proc shows it now.
bool thread_waiting_for_input(pid_t tid);
// Waits (at most ten seconds) until the thread `tid` of this process sits in
// the system call that waits for input, a read or a poll, as /proc shows
// it: a test's other thread then knows the wait has begun. False when it
// did not begin in time.
bool await_thread_waiting_for_input(pid_t tid);
// Waits (at most ten seconds) until no signal is pending for the thread
// `tid`: a signal sent to it has been taken.
bool await_signals_taken(pid_t tid);

// ---- Inspecting results ----

// Every file under `root` (relative path -> bytes); directories show as "<dir>".
std::map<std::string, std::string> snapshot(const std::string& root);
// The records of a text ended by CR LF; nullopt when a line end is missing or
// a bare LF appears.
std::optional<std::vector<std::string>> split_records(std::string_view text);
// True when `tail` is exactly one run-time error report line matching the
// regular expression `report` followed by exactly one statement trace line,
// that of the statement `number` of `unit`.
bool is_error_report(std::string_view tail, std::string_view report, std::string_view unit,
                     int number);

// ---- Inputs a run must leave alone ----

// A file of an antenna directory as a run found it: its bytes and its
// modification time. Directories, FIFOs, devices and symbolic links are
// recorded by kind (and a link by its target) and never opened.
struct FileState {
    std::string bytes;
    long long modified_ns = 0;
    bool operator==(const FileState&) const = default;
};
using FileStates = std::map<std::string, FileState>;

// Every entry under `root`, by path relative to it.
FileStates file_states(const std::string& root);

// What a run did to the entries of `before`, now under `root`: "" when every
// one is there with its bytes and modification time and nothing appeared;
// otherwise one line per difference. `output` (a path relative to `root`) is
// the output file a complete run may create or replace; leave it empty for a
// run that ends before its last phase, which must not touch it.
std::string changes(const FileStates& before, const std::string& root,
                    std::string_view output = {});

} // namespace e2e
