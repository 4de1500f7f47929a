#include "kolva/readdat.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "textio/layout.hpp"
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
void reject(Console& console, std::int32_t& status, const DataRecord& record, Statement where) {
    const std::string_view line(record.text, static_cast<std::size_t>(record.length));
    const std::string_view blanks(blank_columns.data(), record_columns - line.size());
    write_free(console, {line, blanks}, where);
    status = -1;
}

// A parser's failure: the echo of the record under the parser's trace frame,
// which stands only while it echoes (the one thing in a parser that can end
// the run with a report). Out of line, so that the parsers stay small
// enough to be inlined where the reader calls them. False, for the record.
[[gnu::noinline]] bool parser_failed(Console& console, const DataRecord& record, Statement caller) {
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

// 10^0 to 10^18, each an exact double (5^18 < 2^53).
constexpr double power_of_ten[max_digits + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                 1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                 1e14, 1e15, 1e16, 1e17, 1e18};

// The digits from p on, up to the first byte that is none (at the latest
// the one behind the line): their value, counted modulo 2^64 (more than 18
// digits are refused anyway), and where they end.
const char* take_digits(const char* p, std::uint64_t& value) {
    std::uint64_t v = 0;
    for (;;) {
        // Bytes below '0' wrap around to large values.
        const std::uint64_t digit = static_cast<unsigned char>(*p) - std::uint64_t{'0'};
        if (digit > 9) break;
        v = v * 10 + digit;
        ++p;
    }
    value = v;
    return p;
}

// Whether the columns from p hold a number, its point (or end) at `point`,
// its fraction from `fraction_first`, its end at `end`: ended by a blank, at
// most 18 digits on either side of the point, and each part that is not
// empty ended before column 200. Out of line: a number of the common form
// is known to be one without it.
[[gnu::noinline]] bool ends_as_a_number(const DataRecord& record, const char* p, const char* point,
                                        const char* fraction_first, const char* end) {
    const auto in_time = [&record](const char* first, const char* stop) {
        return stop == first || stop - record.text < record_columns - 1;
    };
    return record.blank_at(end) && point - p <= max_digits && end - fraction_first <= max_digits &&
           in_time(p, point) && in_time(fraction_first, end);
}

// A number or an integer read from a record: its value, and the blank that
// ends it, or nullptr when the columns hold none. Returned whole, so that
// the scan position stays in a register.
struct Number {
    const char* end = nullptr;
    double value = 0;
};
struct Integer {
    const char* end = nullptr;
    std::int32_t value = 0;
};

// The scan of getreal, silent, in one pass over the columns: no number
// unless digits with at most one point, ended by a blank, begin at p, at
// most 18 on either side of the point.
inline Number scan_real(const DataRecord& record, const char* p) {
    std::uint64_t whole = 0;
    const char* const point = take_digits(p, whole);
    std::uint64_t fraction = 0;
    const char* fraction_first = point;
    const char* end = point;
    if (*point == '.') {
        fraction_first = point + 1;
        end = take_digits(fraction_first, fraction);
    }
    // A number of at most 18 characters that a blank ends before column 200
    // is one; any other is looked at part by part.
    if (!(*end == ' ' && end - p <= max_digits && end - record.text < record_columns - 1) &&
        !ends_as_a_number(record, p, point, fraction_first, end))
        return {};
    // Both parts have at most 18 digits: their values as signed 64-bit
    // integers are the same. Without a fraction this is the whole part
    // exactly.
    return {end, static_cast<double>(static_cast<std::int64_t>(fraction)) /
                         power_of_ten[end - fraction_first] +
                     static_cast<double>(static_cast<std::int64_t>(whole))};
}

// The integer token at p, a column of the line that is no blank: digits up
// to the next blank, or up to the end of a line shorter than 200 columns
// (the columns behind it are blanks), at most 18 of them and no more than
// 2^31 - 1.
Integer scan_integer(const DataRecord& record, const char* p) {
    std::uint64_t v = 0;
    const char* const end = take_digits(p, v);
    const bool ended =
        end != record.text + record.length ? *end == ' ' : record.length < record_columns;
    if (!ended || end - p > max_digits || v > INT32_MAX) return {};
    return {end, static_cast<std::int32_t>(v)};
}

// An amplitude or a phase: a minus sign belongs to the number that begins in
// the very next column (a blank there makes the number 0). A number that
// does not scan is echoed here, under the parser's trace frame, and reads
// as none.
inline Number signed_number(Console& console, const DataRecord& record, const char* p) {
    double sign = 1.0;
    if (*p == '-') {
        sign = -1.0;
        ++p;
    }
    Number n = scan_real(record, p);
    if (n.end == nullptr) {
        parser_failed(console, record, statement::signed_number);
        return {};
    }
    n.value = sign * n.value;
    return n;
}

// The six items of a data record whose first non-blank column is at p.
// False for a faulty record; a number that its parser could not read has
// been echoed by the parser.
bool data_items(Console& console, const DataRecord& record, const char* p, double& frequency,
                double& amplitude, double& phase) {
    if (p - record.text >= record_columns - 1) return false;
    const Number f = scan_real(record, p);
    if (f.end == nullptr) return parser_failed(console, record, statement::frequency);
    frequency = f.value;
    if ((p = next_item(record, f.end)) == nullptr) return false;
    // The zero that stands in every data record, read as an integer token
    // (a 0.0 there is faulty).
    const Integer zero = scan_integer(record, p);
    if (zero.end == nullptr) return parser_failed(console, record, statement::zero);
    if (zero.value != 0) return false;
    if ((p = next_item(record, zero.end)) == nullptr) return false;
    const Number a = signed_number(console, record, p);
    if (a.end == nullptr) return false;
    amplitude = a.value;
    if ((p = next_item(record, a.end)) == nullptr || !holds(p, "dB")) return false;
    // The search for the phase starts two columns behind "B": the column
    // right after the unit is passed over unexamined.
    if ((p = next_item(record, p + 2)) == nullptr) return false;
    const Number ph = signed_number(console, record, p);
    if (ph.end == nullptr) return false;
    phase = ph.value;
    if ((p = next_item(record, ph.end)) == nullptr) return false;
    if (holds(p, "deg")) return true;
    if (holds(p, "mdeg")) {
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
             double& value, Statement caller) {
    status = 1;
    if (column >= 1 && column <= record.length + 1) {
        if (const Number n = scan_real(record, record.text + (column - 1)); n.end != nullptr) {
            value = n.value;
            column = static_cast<std::int32_t>(n.end - record.text) + 1; // its blank
            return;
        }
    } else if (column >= 1 && column <= record_columns) {
        value = 0; // behind the line: a blank column, which reads as 0
        return;
    }
    status = -1;
    parser_failed(console, record, caller);
}

void readdat(RecordSource& file, Console& console, std::int32_t& status, double& frequency,
             double& amplitude, double& phase, Statement caller) {
    TraceFrame frame(caller);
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

namespace {

// The scan of getint, silent: false unless the token from the column up to
// the next blank, looked for from the column behind it up to column 200, is
// all digits. The columns behind a short line are blanks, so the token ends
// within the line or right behind it; one that begins at a blank, or behind
// the line, holds no digits.
bool scan_int(const DataRecord& record, std::int32_t& column, std::int32_t& value) {
    std::int32_t i = column < 0 ? 0 : column; // the index of column + 1
    while (i < record.length && record.text[i] != ' ') ++i;
    const std::int32_t j = i + 1;
    if (j > record_columns) return false;
    const std::int32_t first = column;
    column = j;
    if (first < 1 || first > record.length || record.text[first - 1] == ' ') return false;
    const Integer n = scan_integer(record, record.text + (first - 1));
    if (n.end == nullptr) return false;
    value = n.value;
    return true;
}

} // namespace

void getint(Console& console, std::int32_t& status, const DataRecord& record, std::int32_t& column,
            std::int32_t& value, Statement caller) {
    status = 1;
    if (!scan_int(record, column, value)) {
        parser_failed(console, record, caller);
        status = -1;
    }
}

} // namespace kolva
