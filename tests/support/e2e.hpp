// Running the real kolva binary on antenna directories built in a temporary
// folder, and reading back exactly what it wrote.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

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

// The console of a run: help text and prompt, then what follows.
std::string prompt_text();

// Records joined with CR LF, each record ended.
std::string records(const std::vector<std::string>& lines);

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
// The Wine loader and the test's Wine prefix.
const char* wine_loader();
std::string wine_prefix();

// In a child process set up for the run: becomes the program under test.
[[noreturn]] void exec_kolva();

// The pieces of every run: start kolva in `cwd` with the given standard input
// and output (the parent's copies of both are closed), read its console to
// the end, and reap it into the outcome.
int spawn_kolva(const std::string& cwd, int input_fd, int output_fd);
void read_to_end(int fd, std::string& into);
void reap(int pid, Outcome& o);

} // namespace e2e
