// Building antenna directories for end-to-end runs, and working out by hand
// (independently of the program) what a run should show and write.
#pragma once

#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "support/e2e.hpp"

namespace e2e {

// ---- Fields as they appear on the console and in CMPLXAMP.TXT ----

// The text blank-padded (or cut) to n characters.
std::string pad(std::string_view text, std::size_t n);
// Fixed-point field Fw.d: rounded half away from zero from the exact value of
// the double, at most 16 significant digits, asterisks when it does not fit.
std::string fixed(double value, int width, int decimals);
// Integer field Iw, asterisks when it does not fit.
std::string integer(long long value, int width);
// A message with a number: the text, then the integer in its 12 columns.
std::string text_and_int(std::string_view text, long long value);

// ---- ANTPAR.TXT ----

// One parameter record by columns: keyword in 1-11, control number
// right-aligned in 12-15, value right-aligned in 16-30.
std::string antpar_record(std::string_view keyword, std::string_view control,
                          std::string_view value);
// A parameter file with PATHLEN and HEIGHT, records ended by CR LF.
std::string antpar_file(std::string_view pathlen, std::string_view height_step,
                        std::string_view height);

// ---- Measurement files ----

// One data record of a measurement file, the numbers written as text, e.g.
// {"100.5", "-23.25", "-120.5"} gives "100.5 0 -23.25 dB -120.5 deg".
struct Sample {
    std::string mhz;
    std::string db;
    std::string phase;
    std::string unit = "deg";
};
std::string data_record(const Sample& s);
// A measurement file: its data records ended by CR LF.
std::string measurement_file(const std::vector<Sample>& samples);
// The value the turntable files mean by a number text: an optional "-", then
// digits, optionally a point and more digits; integer part plus fraction
// digits divided by their power of ten.
double number_value(std::string_view text);

// ---- What a successful run shows and writes ----

// One series as the run should number it: its angle (degrees), its height
// (metres) and the data records of its file.
struct Series {
    double angle = 0;
    double height = 0;
    std::vector<Sample> samples;
};

struct Expected {
    std::string echo;     // the echo lines of every data record, in series order
    std::string report;   // the frequency report with its pauses
    std::string cmplxamp; // the whole output file
    std::string saving;   // the " SAVING ..." console line (without line end)
    int series = 0;
    int frequencies = 0;
    // Everything the console shows for the directory name `dir`.
    std::string console(std::string_view dir) const;
};

// Works out a run over the angle series (in discovery order) followed by the
// height series, with path length `plen` metres.
// Runs kolva on the directory ANT of `t` and compares its console and
// CMPLXAMP.TXT with the expectation; a mismatch names the calling line.
void expect_run_matches(const TempDir& t, const Expected& expected,
                        std::source_location where = std::source_location::current());

Expected expect_run(std::string_view dir, double plen, const std::vector<Series>& angles,
                    const std::vector<Series>& heights = {});

// ---- Runs with an operator at the keyboard ----

// Runs kolva in `cwd`, gives it `before` on standard input, waits until the
// console shows `wait_for`, lets the program settle, interrupts it as Ctrl-C
// does, then gives it `after` and the end of the input.
Outcome run_kolva_interrupted(const std::string& cwd, std::string_view before,
                              std::string_view wait_for, std::string_view after);

// ---- Inspecting results ----

// Every file under `root` (relative path -> bytes); directories show as "<dir>".
std::map<std::string, std::string> snapshot(const std::string& root);
// The records of a text ended by CR LF; nullopt when a line end is missing or
// a bare LF appears.
std::optional<std::vector<std::string>> split_records(std::string_view text);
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

// run_kolva with a watchdog: a run still going after `seconds` is killed
// (its Outcome then shows SIGKILL).
Outcome run_kolva_watched(const std::string& cwd, std::string_view input, int seconds = 10);

// True when `tail` is exactly one run-time error report line matching the
// regular expression `report` followed by exactly one statement trace line.
bool is_error_report(std::string_view tail, std::string_view report);

} // namespace e2e
