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

// The faulty record as it stands, all 200 columns.
void echo(Console& console, const char* record, std::source_location where) {
    write_free(console, {std::string_view(record, record_columns)}, where);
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
    std::int32_t j = column;
    std::int64_t whole = 0;
    // The integer part ends at a point or at a blank.
    for (;;) {
        const char c = column_at(record, j);
        if (c == '.') break;
        if (c == ' ') {
            digint(status, record, whole, column, j);
            if (status != 1) goto fail;
            value = static_cast<double>(whole);
            column = j;
            return;
        }
        j = j + 1;
        if (j >= record_columns) goto fail;
    }
    {
        digint(status, record, whole, column, j);
        if (status != 1) goto fail;
        j = j + 1;
        column = j;
        // The fraction ends at a blank.
        for (;;) {
            if (column_at(record, j) == ' ') break;
            j = j + 1;
            if (j >= record_columns) goto fail;
        }
        std::int64_t fraction = 0;
        digint(status, record, fraction, column, j);
        if (status != 1) goto fail;
        std::int64_t scale = 1;
        for (std::int32_t n = j - column; n > 0; --n) scale = scale * 10;
        value =
            static_cast<double>(fraction) / static_cast<double>(scale) + static_cast<double>(whole);
        column = j;
        return;
    }
fail:
    echo(console, record, std::source_location::current());
    status = -1;
}

void getint(Console& console, std::int32_t& status, const char* record, std::int32_t& column,
            std::int32_t& value, std::source_location caller) {
    TraceFrame frame(caller);
    status = 1;
    std::int32_t j = column;
    for (;;) {
        j = j + 1;
        if (column_at(record, j) == ' ') break;
        if (j >= record_columns) {
            echo(console, record, std::source_location::current());
            status = -1;
            return;
        }
    }
    std::int64_t v = 0;
    digint(status, record, v, column, j);
    column = j;
    if (status == 1 && v > INT32_MAX) status = -1;
    if (status == 1) {
        value = static_cast<std::int32_t>(v);
        return;
    }
    echo(console, record, std::source_location::current());
    status = -1;
}

// An amplitude or a phase: a minus sign belongs to the number that begins in
// the very next column (a blank there makes the number 0).
bool signed_number(Console& console, std::int32_t& status, const char* record, std::int32_t& column,
                   double& result) {
    double sign = 1.0;
    if (record[column - 1] == '-') {
        sign = -1.0;
        column = column + 1;
    }
    double value = 0;
    getreal(console, status, record, column, value);
    if (status != 1) return false;
    result = sign * value;
    return true;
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
    if (column > record_columns - 1) goto faulty;

    getreal(console, status, record, column, frequency);
    if (status != 1) goto faulty;

    {
        if (!skip_to_next_item(record, column)) goto faulty;
        std::int32_t zero = 0;
        getint(console, status, record, column, zero);
        if (status != 1 || zero != 0) goto faulty;
    }
    if (!skip_to_next_item(record, column)) goto faulty;
    if (!signed_number(console, status, record, column, amplitude)) goto faulty;
    if (!skip_to_next_item(record, column)) goto faulty;
    if (!holds(record, column, "dB")) goto faulty;
    // The search for the phase starts two columns behind "B": the column
    // right after the unit is passed over unexamined.
    column = column + 2;
    if (!skip_to_next_item(record, column)) goto faulty;
    if (!signed_number(console, status, record, column, phase)) goto faulty;
    if (!skip_to_next_item(record, column)) goto faulty;
    if (holds(record, column, "deg")) {
        status = 1;
        return;
    }
    if (holds(record, column, "mdeg")) {
        phase = phase / 1000.0;
        status = 1;
        return;
    }
faulty:
    echo(console, record, std::source_location::current());
    status = -1;
}

} // namespace kolva
