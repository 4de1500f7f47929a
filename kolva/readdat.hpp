// Reading the data records of a measurement file.
//
// A data record holds six items separated by blanks: the frequency, a zero,
// the amplitude with "dB", the phase with "deg" or "mdeg", e.g.
//
//     100.5 0 -23.25 dB -120.5 deg
//
// Blank records are passed over; a record beginning with Ctrl-Z ends the data.
#pragma once

#include <cstdint>
#include <source_location>

#include "textio/console.hpp"
#include "textio/files.hpp"

namespace kolva {

// The record buffer: the first 200 columns of the record last read.
inline constexpr int record_columns = 200;

// Reads the next data record of the open file. status 1: frequency (MHz),
// amplitude (dB) and phase (degrees) are set; 0: no more data; -1: a faulty
// record, already echoed on the console.
void readdat(textio::RecordSource& file, textio::Console& console, std::int32_t& status,
             double& frequency, double& amplitude, double& phase,
             std::source_location caller = std::source_location::current());

// The parsers of one item, on the 200-column record; column is 1-based. On
// success column stands on the blank that ends the item; a failure echoes the
// record (getreal, getint) and gives status -1.
void getreal(textio::Console& console, std::int32_t& status, const char* record,
             std::int32_t& column, double& value,
             std::source_location caller = std::source_location::current());
void getint(textio::Console& console, std::int32_t& status, const char* record,
            std::int32_t& column, std::int32_t& value,
            std::source_location caller = std::source_location::current());
// The digits of columns first .. stop-1 as an integer; silent on failure.
void digint(std::int32_t& status, const char* record, std::int64_t& value, std::int32_t first,
            std::int32_t stop);

} // namespace kolva
