// Reading CMPLXAMP.TXT, the complex amplitude file that kolva writes into an
// antenna directory.
//
// The file is a sequence of fixed-column records, each ended by CR LF:
//
//   1            S (columns 1-5), F (6-10), L (11-15): series, frequencies,
//                length of the directory name, right-aligned integers
//   2            the directory name, exactly L characters
//   per frequency
//                the frequency: a number in columns 1-15, "  MHz" in 16-20
//                the 2S numbers re, im of series 1, 2, ..., S, five per
//                record in columns 1-15, 16-30, 31-45, 46-60, 61-75; the
//                last record holds the remaining one to five
//   "ANGLE VALUES:", then the S angles (degrees) five per record
//   "HEIGHT VALUES:", then the S heights (metres) five per record
//
// A file whose line ends were converted to LF alone (by a copy through a
// system that ends lines so) is read all the same, and says so: every
// record then ends by LF alone, as record 1 does.
//
// With S = 0 each of the two lists is one empty record. Every number has 15
// columns, right-aligned, with ten decimals; a value too wide for its field
// was written as 15 asterisks. Nothing follows the last height record.
//
// The reader checks all of this and names the record and the columns of the
// first fault it meets, so it also serves as a check of a file's structure.
//
// Every record has a fixed width, so record 1 fixes the size of the file to
// the byte:
//
//   size(S, F, L) = 17                      record 1
//                 + L + 2                   record 2
//                 + F * (22 + 30 S + 2 ceil(2S / 5))
//                 + 15 + 16                 the two captions
//                 + 2 * (15 S + 2 max(1, ceil(S / 5)))
//
// kolva's tables hold at most 100 series and 100 frequencies, and its path
// field a directory name of at most 68 characters; a file with larger counts
// did not come from kolva and is refused at record 1. So no file the reader
// accepts is larger than size(100, 100, 68) = 313,398 bytes, and a caller
// need never read more than read_limit() bytes of a file, whatever it holds.
// An error message quotes at most the first 40 characters of a field or
// record.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kolva/cmplxamp_format.hpp"

namespace kolva_plot {

struct ComplexAmplitudeFile {
    std::string directory;               // record 2: the directory name as typed
    std::vector<double> frequencies_mhz; // one per frequency block
    // amplitudes[j][k]: the complex amplitude of series k at frequency j,
    // both counted from 0; every row holds series_count() values.
    std::vector<std::vector<std::complex<double>>> amplitudes;
    std::vector<double> angles_deg; // one per series
    std::vector<double> heights_m;  // one per series
    bool lf_line_ends = false;      // the records end by LF alone, not CR LF

    std::size_t series_count() const { return angles_deg.size(); }
    std::size_t frequency_count() const { return frequencies_mhz.size(); }
};

struct ReadOptions {
    // A field of 15 asterisks (a value too wide for 15 columns) and the words
    // nan and inf are faults by default. When set, they are read as a quiet
    // NaN and as an infinity, so that the rest of the file can be checked.
    bool accept_unwritable_values = false;
};

inline constexpr auto max_series = static_cast<std::size_t>(kolva::cmplxamp_format::max_series);
inline constexpr auto max_frequencies =
    static_cast<std::size_t>(kolva::cmplxamp_format::max_frequencies);
inline constexpr auto max_name_length =
    static_cast<std::size_t>(kolva::cmplxamp_format::max_name_length);

// size(S, F, L) above: the exact size in bytes of the file that record 1
// announces with these counts.
std::size_t cmplxamp_size(std::size_t series, std::size_t frequencies, std::size_t name_length);

// How many bytes of a file to read, given its first bytes (at least
// read_head of them, or the whole file when it is shorter): when they begin
// with a good record 1, the size it announces and a little more, so that
// text behind the last record shows; else the first bytes alone, on which
// the reader reports the fault of record 1. Never more than
// cmplxamp_size(max_series, max_frequencies, max_name_length) + read_slack.
inline constexpr std::size_t read_head = 4096;
inline constexpr std::size_t read_slack = 1024;
std::size_t read_limit(std::string_view head);

// Reads the whole file from its bytes. On a fault returns nothing and sets
// error to one line such as
//   CMPLXAMP.TXT record 7, columns 16-30: not a number: '***************'
std::optional<ComplexAmplitudeFile> read_cmplxamp(std::string_view bytes, std::string& error,
                                                  const ReadOptions& options = {});

// The number of leading series that come from angle files.
//
// kolva stores the angle series first, in strictly ascending angle and all at
// the height of the HEIGHT parameter, then the height series by height and
// angle. A run with height series only succeeds when one of them has the
// angle and height of an angle series, and such a series cannot continue the
// ascending run of angles at that height; so the angle series are exactly
// the longest leading run of strictly ascending angles at the height of
// series 1.
std::size_t angle_series_count(const ComplexAmplitudeFile& file);

} // namespace kolva_plot
