#include "kolva/readdat.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "textio/layout.hpp"
#include "textio/power_of_ten.hpp"
#include "textio/runctl.hpp"

namespace kolva {

// The statements of this unit that a run-time error report can name.
namespace statement {
constexpr const char* unit = "readdat.cpp";
constexpr textio::Statement echo_in_parser{unit, 50};
constexpr textio::Statement signed_number{unit, 167};
constexpr textio::Statement frequency{unit, 181};
constexpr textio::Statement zero{unit, 187};
constexpr textio::Statement read_line{unit, 259};
constexpr textio::Statement echo_faulty{unit, 281};
} // namespace statement

namespace {

using namespace textio;

// Whether the columns from p on hold `word`, all of it within the line and so
// within the first 200 columns (a unit word is never cut at column 200): the
// byte behind the line differs from every letter of a word.
bool holds(const char* p, std::string_view word) {
    for (const char letter : word)
        if (*p++ != letter) return false;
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
            const Statement& where) {
    const std::string_view line(record.text, static_cast<std::size_t>(record.length));
    const std::string_view blanks(blank_columns.data(), record_columns - line.size());
    write_free(console, {line, blanks}, where);
    status = -1;
}

// A parser's failure: the echo of the record under the parser's trace frame,
// which stands only while it echoes (the one thing in a parser that can end
// the run with a report). Out of line, so that the parsers stay small
// enough to be inlined where the reader calls them. False, for the record.
[[gnu::noinline]] bool parser_failed(Console& console, const DataRecord& record,
                                     const Statement& caller) {
    TraceFrame frame(caller);
    std::int32_t status = 0;
    reject(console, status, record, statement::echo_in_parser);
    return false;
}

// Steps past the column under p, then over blanks: the next item, or nullptr
// when nothing but blanks follows up to column 200 (the columns behind a
// short line are blanks, so the search never leaves the line).
const char* next_item(const DataRecord& record, const char* p) {
    const char* const end = record.text + record.length;
    if (p >= end) return nullptr;
    ++p;
    while (*p == ' ') ++p;
    return p != end ? p : nullptr;
}

// A digit string of more than 18 digits has no exact 64-bit value; no
// instrument writes one, and it is taken as a faulty item.
constexpr std::int32_t max_digits = 18;

// Whether p, a place of the record, lies in its first 199 columns: an item
// begins there, and a number's part that is not empty ends there.
bool before_column_200(const DataRecord& record, const char* p) {
    return p - record.text < record_columns - 1;
}

// Whether p, the place of a blank within the line, lies in its first 199
// columns: every blank of a line shorter than 200 columns does, so only a
// line that fills them all is looked at place by place.
bool blank_before_column_200(const DataRecord& record, const char* p) {
    return record.length < record_columns || before_column_200(record, p);
}

// Whether a part of a number, from `first` up to `stop`, ends in time: an
// empty part needs no ending, any other ends before column 200.
bool in_time(const DataRecord& record, const char* first, const char* stop) {
    return stop == first || before_column_200(record, stop);
}

// Whether a number from `first`, its point (or end) at `point`, its fraction
// from `fraction_first`, ends at `end`: at a blank, each of its parts that is
// not empty ended before column 200, and neither with more digits than
// digint takes. Out of line: a number of the common form is known to be one
// without it.
[[gnu::noinline]] bool ends_late(const DataRecord& record, const char* first, const char* point,
                                 const char* fraction_first, const char* end) {
    const auto few_digits = [](const char* from) {
        std::int32_t status = 0;
        std::int64_t value = 0;
        const char* stop = nullptr;
        digint(status, value, from, stop);
        return status == 1;
    };
    return record.blank_at(end) && in_time(record, first, point) &&
           in_time(record, fraction_first, end) && few_digits(first) && few_digits(fraction_first);
}

} // namespace

// The digits run from `first` on: one pass, each digit taken as it is met
// (the byte behind the line is none, so the run ends within the line or
// right behind it).
void digint(std::int32_t& status, std::int64_t& value, const char* first, const char*& stop) {
    const char* p = first;
    std::uint64_t v = 0;
    for (;;) {
        // Bytes below '0' wrap around to large values.
        const std::uint64_t digit = static_cast<unsigned char>(*p) - std::uint64_t{'0'};
        if (digit > 9) break;
        v = v * 10 + digit;
        ++p;
    }
    stop = p;
    // At most 18 digits: the value, counted modulo 2^64, is exact and fits.
    value = static_cast<std::int64_t>(v);
    status = p - first <= max_digits ? 1 : -1;
}

// Digits with at most one point, ended by a blank: the whole part and the
// fraction each through digint, the fraction divided by its power of ten
// (both exact, so the quotient is rounded once) and the whole part added.
void getreal(Console& console, std::int32_t& status, const DataRecord& record, const char*& place,
             double& value, const Statement& caller) {
    // The statuses of the parts count only where the number is not of the
    // common form (ends_late takes them again).
    std::int32_t part_status = 0;
    const char* point = nullptr;
    std::int64_t whole = 0;
    digint(part_status, whole, place, point);
    const char* fraction_first = point;
    const char* end = point;
    std::int64_t fraction = 0;
    if (*point == '.') {
        fraction_first = point + 1;
        digint(part_status, fraction, fraction_first, end);
    }
    // A number of at most 18 columns that a blank ends before column 200 is
    // one: neither of its parts can have too many digits. Any other is
    // looked at part by part.
    const bool common =
        *end == ' ' && end - place <= max_digits && blank_before_column_200(record, end);
    if (common || ends_late(record, place, point, fraction_first, end)) {
        value = static_cast<double>(fraction) /
                    power_of_ten_double[static_cast<std::size_t>(end - fraction_first)] +
                static_cast<double>(whole);
        place = end; // its blank
        status = 1;
        return;
    }
    status = -1;
    parser_failed(console, record, caller);
}

// A token of digits through digint up to the next blank (the columns behind
// a short line are blanks), no more than 2^31 - 1. A place that holds no
// digit, a blank or the end of the line among them, begins no token.
void getint(Console& console, std::int32_t& status, const DataRecord& record, const char*& place,
            std::int32_t& value, const Statement& caller) {
    std::int64_t v = 0;
    const char* stop = nullptr;
    digint(status, v, place, stop);
    if (status == 1 && stop != place && record.blank_at(stop) && v <= INT32_MAX) {
        value = static_cast<std::int32_t>(v);
        place = stop;
        return;
    }
    status = -1;
    parser_failed(console, record, caller);
}

namespace {

// An amplitude or a phase from p on: a minus sign belongs to the number that
// begins in the very next column (a blank there makes the number 0). A
// number that does not read has been echoed by getreal; false then.
bool signed_number(Console& console, const DataRecord& record, const char*& p, double& value) {
    double sign = 1.0;
    if (*p == '-') {
        sign = -1.0;
        ++p;
    }
    std::int32_t status = 0;
    double size = 0;
    getreal(console, status, record, p, size, statement::signed_number);
    if (status != 1) return false;
    value = sign * size;
    return true;
}

// The six items of a data record whose first non-blank column is at p.
// False for a faulty record; a number that its parser could not read has
// been echoed by the parser. The parsers are inlined here whole (all but
// their echo of a failure): each record calls four of them, and a call
// through memory for status and place costs more than the scan itself.
[[gnu::flatten]] bool data_items(Console& console, const DataRecord& record, const char* p,
                                 double& frequency, double& amplitude, double& phase) {
    if (!before_column_200(record, p)) return false;
    std::int32_t status = 0;
    getreal(console, status, record, p, frequency, statement::frequency);
    if (status != 1) return false;
    if ((p = next_item(record, p)) == nullptr) return false;
    // The zero that stands in every data record, read as an integer token
    // (a 0.0 there is faulty).
    std::int32_t zero = 0;
    getint(console, status, record, p, zero, statement::zero);
    if (status != 1) return false;
    if (zero != 0) return false;
    if ((p = next_item(record, p)) == nullptr) return false;
    if (!signed_number(console, record, p, amplitude)) return false;
    if ((p = next_item(record, p)) == nullptr || !holds(p, "dB")) return false;
    // The search for the phase starts two columns behind "B": the column
    // right after the unit is passed over unexamined.
    if ((p = next_item(record, p + 2)) == nullptr) return false;
    if (!signed_number(console, record, p, phase)) return false;
    if ((p = next_item(record, p)) == nullptr) return false;
    if (holds(p, "deg")) return true;
    if (holds(p, "mdeg")) {
        phase = phase / 1000.0;
        return true;
    }
    return false;
}

} // namespace

namespace {

void read_record(RecordSource& file, Console& console, std::int32_t& status, double& frequency,
                 double& amplitude, double& phase) {
    // The record where the file channel holds it; only its first 200
    // columns are looked at, and the blanks behind a short line are implied.
    std::string_view line;
    DataRecord record;
    // The first 200 columns of a longer line, ended as the parsers need.
    char cut[record_columns + 1];
    const char* p = nullptr;
    for (;;) {
        constexpr Statement here = statement::read_line;
        const ReadError got = file.get_line(line, here);
        // A medium that fails is not the end of the data: a series cut
        // short would leave its later frequencies zero in the output.
        if (got == ReadError::system) raise_system_error(errno, here);
        if (got != ReadError::none) {
            status = 0;
            return;
        }
        record = DataRecord::of(line, cut);
        p = record.text;
        while (*p == ' ') ++p;
        if (p != record.text + record.length) break;
    }
    // Ctrl-Z at the start of a record marks the end of the data.
    if (*p == 26) {
        status = 0;
        return;
    }
    status = 1;
    // Echoed here even after a parser's echo: loading names the file and line under this one.
    if (!data_items(console, record, p, frequency, amplitude, phase))
        reject(console, status, record, statement::echo_faulty);
}

} // namespace

// The reader's frame is added to a report as it passes: opening one for
// every record would cost more than a record's reading.
void readdat(RecordSource& file, Console& console, std::int32_t& status, double& frequency,
             double& amplitude, double& phase, const Statement& caller) {
    try {
        read_record(file, console, status, frequency, amplitude, phase);
    } catch (RunReport& report) {
        add_passing_frame(report, caller);
        throw;
    }
}

} // namespace kolva
