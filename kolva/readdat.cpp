#include "kolva/readdat.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "textio/layout.hpp"

namespace kolva {

namespace {

using namespace textio;

bool holds(const DataRecord& record, std::int32_t column, std::string_view word) {
    const auto n = static_cast<std::int32_t>(word.size());
    if (column < 1 || column + n - 1 > record_columns) return false;
    for (std::int32_t i = 0; i < n; ++i)
        if (record.column(column + i) != word[static_cast<std::size_t>(i)]) return false;
    return true;
}

// The columns behind a short line, in the echo of a faulty record.
constexpr auto blank_columns = [] {
    std::array<char, record_columns> columns{};
    for (char& c : columns) c = ' ';
    return columns;
}();

// A faulty record: echoed as it stands, all 200 columns, and status -1.
void reject(Console& console, std::int32_t& status, const DataRecord& record,
            std::source_location where = std::source_location::current()) {
    const std::string_view line(record.text, static_cast<std::size_t>(record.length));
    const std::string_view blanks(blank_columns.data(), record_columns - line.size());
    write_free(console, {line, blanks}, where);
    status = -1;
}

// A parser's failure: the echo of the record under the parser's trace frame,
// which stands only while it echoes (the one thing in a parser that can end
// the run with a report). Out of line, so that the parsers stay small
// enough to be inlined where the reader calls them.
[[gnu::noinline]] void parser_failed(Console& console, std::int32_t& status,
                                     const DataRecord& record, std::source_location caller) {
    TraceFrame frame(caller);
    reject(console, status, record);
}

// Steps past the column under the pointer, then over blanks. False when
// nothing but blanks follows up to column 200.
bool skip_to_next_item(const DataRecord& record, std::int32_t& column) {
    column = column + 1;
    while (column <= record_columns && record.column(column) == ' ') column = column + 1;
    return column <= record_columns;
}

// A digit string of more than 18 digits has no exact 64-bit value; no
// instrument writes one, and it is taken as a faulty item.
constexpr std::int32_t max_digits = 18;

constexpr std::int64_t power_of_ten[max_digits + 1] = {1,
                                                       10,
                                                       100,
                                                       1000,
                                                       10000,
                                                       100000,
                                                       1000000,
                                                       10000000,
                                                       100000000,
                                                       1000000000,
                                                       10000000000,
                                                       100000000000,
                                                       1000000000000,
                                                       10000000000000,
                                                       100000000000000,
                                                       1000000000000000,
                                                       10000000000000000,
                                                       100000000000000000,
                                                       1000000000000000000};

// The digits from column j on, as far as the line holds them: their value
// (counted modulo 2^64; more than 18 digits are refused anyway) and the
// column behind them.
std::int32_t take_digits(const DataRecord& record, std::int32_t j, std::uint64_t& value) {
    if (j < 1 || j > record.length) return j;
    const char* p = record.text + (j - 1);
    const char* const end = record.text + record.length;
    std::uint64_t v = value;
    for (; p != end; ++p) {
        const auto digit = static_cast<unsigned>(*p - '0');
        if (digit > 9) break;
        v = v * 10 + digit;
    }
    value = v;
    return static_cast<std::int32_t>(p - record.text) + 1;
}

// Whether the digits from `first` up to the column `stop` that ends them
// form an item part: at most 18 of them, and the column that ends them found
// before column 200 unless it is the first column of the part.
bool good_part(std::int32_t first, std::int32_t stop) {
    return stop - first <= max_digits && (stop == first || stop < record_columns);
}

// The scan of getreal, silent, in one pass over the columns: false unless
// digits with at most one point, ended by a blank, begin at the column.
bool scan_real(const DataRecord& record, std::int32_t& column, double& value) {
    // The integer part ends at a point or at a blank.
    std::uint64_t whole = 0;
    std::int32_t j = take_digits(record, column, whole);
    const char end = record.column(j);
    if ((end != '.' && end != ' ') || !good_part(column, j)) return false;
    if (end == ' ') {
        value = static_cast<double>(static_cast<std::int64_t>(whole));
        column = j;
        return true;
    }
    j = j + 1;
    column = j;
    // The fraction ends at a blank.
    std::uint64_t fraction = 0;
    j = take_digits(record, j, fraction);
    if (record.column(j) != ' ' || !good_part(column, j)) return false;
    // Both parts have at most 18 digits: their values as signed 64-bit
    // integers are the same.
    value = static_cast<double>(static_cast<std::int64_t>(fraction)) /
                static_cast<double>(power_of_ten[j - column]) +
            static_cast<double>(static_cast<std::int64_t>(whole));
    column = j;
    return true;
}

// The scan of getint, silent: false unless the token up to the next blank,
// found by column 200, is all digits.
bool scan_int(const DataRecord& record, std::int32_t& column, std::int32_t& value) {
    std::int32_t j = column + 1;
    while (record.column(j) != ' ') {
        if (j >= record_columns) return false;
        j = j + 1;
    }
    std::int32_t status = 1;
    std::int64_t v = 0;
    digint(status, record, v, column, j);
    column = j;
    if (status != 1 || v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// An amplitude or a phase: a minus sign belongs to the number that begins in
// the very next column (a blank there makes the number 0).
bool signed_number(Console& console, const DataRecord& record, std::int32_t& column,
                   double& result) {
    double sign = 1.0;
    if (record.column(column) == '-') {
        sign = -1.0;
        column = column + 1;
    }
    std::int32_t status = 0;
    double value = 0;
    getreal(console, status, record, column, value);
    if (status != 1) return false;
    result = sign * value;
    return true;
}

// The six items of a data record whose first non-blank column is `column`.
// False for a faulty record; a number that its parser could not read has
// been echoed by the parser.
bool data_items(Console& console, const DataRecord& record, std::int32_t column, double& frequency,
                double& amplitude, double& phase) {
    if (column > record_columns - 1) return false;
    std::int32_t status = 0;
    getreal(console, status, record, column, frequency);
    if (status != 1) return false;
    if (!skip_to_next_item(record, column)) return false;
    std::int32_t zero = 0;
    getint(console, status, record, column, zero);
    if (status != 1 || zero != 0) return false;
    if (!skip_to_next_item(record, column)) return false;
    if (!signed_number(console, record, column, amplitude)) return false;
    if (!skip_to_next_item(record, column)) return false;
    if (!holds(record, column, "dB")) return false;
    // The search for the phase starts two columns behind "B": the column
    // right after the unit is passed over unexamined.
    column = column + 2;
    if (!skip_to_next_item(record, column)) return false;
    if (!signed_number(console, record, column, phase)) return false;
    if (!skip_to_next_item(record, column)) return false;
    if (holds(record, column, "deg")) return true;
    if (holds(record, column, "mdeg")) {
        phase = phase / 1000.0;
        return true;
    }
    return false;
}

} // namespace

void digint(std::int32_t& status, const DataRecord& record, std::int64_t& value, std::int32_t first,
            std::int32_t stop) {
    status = 1;
    value = 0;
    std::int64_t place = 1;
    if (stop - first > max_digits) {
        status = -1;
        return;
    }
    for (std::int32_t j = stop - 1; j >= first; --j) {
        const int digit = static_cast<unsigned char>(record.column(j)) - 48;
        if (digit < 0 || digit > 9) {
            status = -1;
            return;
        }
        value = value + digit * place;
        place = place * 10;
    }
}

void getreal(Console& console, std::int32_t& status, const DataRecord& record, std::int32_t& column,
             double& value, std::source_location caller) {
    status = 1;
    if (!scan_real(record, column, value)) parser_failed(console, status, record, caller);
}

void getint(Console& console, std::int32_t& status, const DataRecord& record, std::int32_t& column,
            std::int32_t& value, std::source_location caller) {
    status = 1;
    if (!scan_int(record, column, value)) parser_failed(console, status, record, caller);
}

void readdat(RecordSource& file, Console& console, std::int32_t& status, double& frequency,
             double& amplitude, double& phase, std::source_location caller) {
    TraceFrame frame(caller);
    // The record as the file channel hands it over; only its first 200
    // columns are looked at, and the blanks behind a short line are implied.
    char line[record_length];
    DataRecord record{line, 0};
    std::int32_t column = 0;
    for (;;) {
        int length = 0;
        if (file.get_record(line, length, std::source_location::current()) != ReadError::none) {
            status = 0;
            return;
        }
        record.length = std::min(length, record_columns);
        column = 1;
        while (column <= record.length && line[column - 1] == ' ') column = column + 1;
        if (column <= record.length) break;
    }
    // Ctrl-Z at the start of a record marks the end of the data.
    if (record.column(column) == 26) {
        status = 0;
        return;
    }
    status = 1;
    // Echoed here even after a parser's echo: loading names the file and line under this one.
    if (!data_items(console, record, column, frequency, amplitude, phase))
        reject(console, status, record);
}

} // namespace kolva
