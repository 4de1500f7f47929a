// The independent model of a run: building antenna directories for
// end-to-end runs, and working out by hand what a run should show and write.
// It is written from the rules of the measurement files, the parameter file
// and the output file alone; it links nothing of the program (its library
// sees no product header), so a fault in the program cannot leak into what
// the tests expect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// Records joined with CR LF, each record ended.
std::string records(const std::vector<std::string>& lines);

// The console of a run: help text and prompt, then what follows.
std::string prompt_text();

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
Expected expect_run(std::string_view dir, double plen, const std::vector<Series>& angles,
                    const std::vector<Series>& heights = {});

} // namespace e2e
