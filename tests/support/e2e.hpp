// Running the real kolva binary on antenna directories built in a temporary
// folder, and reading back exactly what it wrote.
#pragma once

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

// Runs kolva in `cwd` with `input` on standard input.
Outcome run_kolva(const std::string& cwd, std::string_view input);

// The console of a run: help text and prompt, then what follows.
std::string prompt_text();

// Records joined with CR LF, each record ended.
std::string records(const std::vector<std::string>& lines);

// The path of the built binary.
const char* kolva_binary();

} // namespace e2e
