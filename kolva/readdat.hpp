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
#include <cstring>
#include <string_view>

#include "textio/console.hpp"
#include "textio/record.hpp"
#include "textio/statement.hpp"

namespace kolva {

// The reader looks at the first 200 columns of a record.
inline constexpr int record_columns = 200;

// A record as the reader sees it: its first 200 columns, of which the line
// itself holds the first `length`. The columns behind the end of a short
// line read as blanks; nothing is blank-filled for that (blank_at knows
// them). text[length] can be read and is no blank, point, sign or digit (the
// line end or a NUL), so that a scan for the end of an item stops there by
// itself.
struct DataRecord {
    const char* text = nullptr;
    std::int32_t length = 0; // 0 .. record_columns

    // The record of a line as the channel holds it (its line end behind it):
    // the line itself, or the first 200 columns of a longer one copied into
    // `cut` and ended as the scans need.
    static DataRecord of(std::string_view line, char (&cut)[record_columns + 1]) {
        if (line.size() <= record_columns)
            return {line.data(), static_cast<std::int32_t>(line.size())};
        std::memcpy(cut, line.data(), record_columns);
        cut[record_columns] = '\0';
        return {cut, record_columns};
    }
    // Whether the column at p, within the line or right behind it, is a
    // blank: behind a line shorter than 200 columns it is.
    bool blank_at(const char* p) const {
        return *p == ' ' || (p == text + length && length < record_columns);
    }
};

// Reads the next data record of the open file. status 1: frequency (MHz),
// amplitude (dB) and phase (degrees) are set; 0: no more data; -1: a faulty
// record, already echoed on the console.
void readdat(textio::RecordSource& file, textio::Console& console, std::int32_t& status,
             double& frequency, double& amplitude, double& phase, const textio::Statement& caller);

// The parsers of one item, by which readdat reads every number. Each starts
// at a place of the record: the address of one of its columns, from its first
// column to the one right behind the line (record.text to record.text +
// record.length), which a scan of a record reaches without counting columns.
// On success the place moves onto the blank that ends the item; a failure
// echoes the record under the caller's trace frame and gives status -1, the
// place as it was.
//
// getreal: digits with at most one point, at most 18 on either side, ended
// by a blank before column 200 (a part that is empty needs no such blank);
// the place right behind a short line is a blank and reads as 0.
void getreal(textio::Console& console, std::int32_t& status, const DataRecord& record,
             const char*& place, double& value, const textio::Statement& caller);
// getint: a token of 1 to 18 digits that begins at the place and ends at a
// blank (the columns behind a short line are blanks), no more than 2^31 - 1.
void getint(textio::Console& console, std::int32_t& status, const DataRecord& record,
            const char*& place, std::int32_t& value, const textio::Statement& caller);
// The run of digits from `first` (a place of a record): its value, and in
// `stop` the first place that holds no digit, at the latest the one behind
// the line. status 1, or -1 for more than 18 digits, which have no exact
// value in 64 bits (value is then the digits' value modulo 2^64). Silent.
void digint(std::int32_t& status, std::int64_t& value, const char* first, const char*& stop);

} // namespace kolva
