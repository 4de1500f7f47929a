#include "kolva/readdat.hpp"

#include <string_view>

#include "textio/layout.hpp"

namespace kolva {

namespace {

using namespace textio;

constexpr Item data_record[] = {A(record_columns)};

// Column j of the record; the columns beyond 200 do not exist, and hold
// neither a blank, a point nor a digit.
char column_at(const char* record, std::int32_t j) {
    return j >= 1 && j <= record_columns ? record[j - 1] : '\0';
}

bool holds(const char* record, std::int32_t column, std::string_view word) {
    const auto n = static_cast<std::int32_t>(word.size());
    if (column < 1 || column + n - 1 > record_columns) return false;
    return std::string_view(record + column - 1, word.size()) == word;
}

// A faulty record: echoed as it stands, all 200 columns, and status -1.
void reject(Console& console, std::int32_t& status, const char* record,
            std::source_location where = std::source_location::current()) {
    write_free(console, {std::string_view(record, record_columns)}, where);
    status = -1;
}

// Steps past the column under the pointer, then over blanks. False when
// nothing but blanks follows up to column 200.
bool skip_to_next_item(const char* record, std::int32_t& column) {
    column = column + 1;
    while (column <= record_columns && record[column - 1] == ' ') column = column + 1;
    return column <= record_columns;
}

// A digit string of more than 18 digits has no exact 64-bit value; no
// instrument writes one, and it is taken as a faulty item.
constexpr std::int32_t max_digits = 18;

// The scan of getreal, silent: false unless digits with at most one point,
// ended by a blank, begin at the column.
bool scan_real(const char* record, std::int32_t& column, double& value) {
    std::int32_t status = 1;
    std::int32_t j = column;
    // The integer part ends at a point or at a blank.
    while (column_at(record, j) != '.' && column_at(record, j) != ' ') {
        j = j + 1;
        if (j >= record_columns) return false;
    }
    std::int64_t whole = 0;
    digint(status, record, whole, column, j);
    if (status != 1) return false;
    if (column_at(record, j) == ' ') {
        value = static_cast<double>(whole);
        column = j;
        return true;
    }
    j = j + 1;
    column = j;
    // The fraction ends at a blank.
    while (column_at(record, j) != ' ') {
        j = j + 1;
        if (j >= record_columns) return false;
    }
    std::int64_t fraction = 0;
    digint(status, record, fraction, column, j);
    if (status != 1) return false;
    std::int64_t scale = 1;
    for (std::int32_t n = j - column; n > 0; --n) scale = scale * 10;
    value = static_cast<double>(fraction) / static_cast<double>(scale) + static_cast<double>(whole);
    column = j;
    return true;
}

// The scan of getint, silent: false unless the token up to the next blank,
// found by column 200, is all digits.
bool scan_int(const char* record, std::int32_t& column, std::int32_t& value) {
    std::int32_t j = column + 1;
    while (column_at(record, j) != ' ') {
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
bool signed_number(Console& console, const char* record, std::int32_t& column, double& result) {
    double sign = 1.0;
    if (record[column - 1] == '-') {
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
bool data_items(Console& console, const char* record, std::int32_t column, double& frequency,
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

void digint(std::int32_t& status, const char* record, std::int64_t& value, std::int32_t first,
            std::int32_t stop) {
    status = 1;
    value = 0;
    std::int64_t place = 1;
    if (stop - first > max_digits) {
        status = -1;
        return;
    }
    for (std::int32_t j = stop - 1; j >= first; --j) {
        const int digit = static_cast<unsigned char>(column_at(record, j)) - 48;
        if (digit < 0 || digit > 9) {
            status = -1;
            return;
        }
        value = value + digit * place;
        place = place * 10;
    }
}

void getreal(Console& console, std::int32_t& status, const char* record, std::int32_t& column,
             double& value, std::source_location caller) {
    TraceFrame frame(caller);
    status = 1;
    if (!scan_real(record, column, value)) reject(console, status, record);
}

void getint(Console& console, std::int32_t& status, const char* record, std::int32_t& column,
            std::int32_t& value, std::source_location caller) {
    TraceFrame frame(caller);
    status = 1;
    if (!scan_int(record, column, value)) reject(console, status, record);
}

void readdat(RecordSource& file, Console& console, std::int32_t& status, double& frequency,
             double& amplitude, double& phase, std::source_location caller) {
    TraceFrame frame(caller);
    char record[record_columns];
    std::int32_t column = 0;
    for (;;) {
        if (read_formatted(file, data_record, {Target(record, record_columns)}) !=
            ReadError::none) {
            status = 0;
            return;
        }
        column = 1;
        while (column <= record_columns && record[column - 1] == ' ') column = column + 1;
        if (column <= record_columns) break;
    }
    // Ctrl-Z at the start of a record marks the end of the data.
    if (record[column - 1] == 26) {
        status = 0;
        return;
    }
    status = 1;
    // Echoed here even after a parser's echo: loading names the file and line under this one.
    if (!data_items(console, record, column, frequency, amplitude, phase))
        reject(console, status, record);
}

} // namespace kolva
