// readdat and its parsers on arbitrary bytes as a measurement file.
//
// The input is a measurement file. Its records go to readdat until it reports
// the end of the data or a faulty record, and every result is compared with a
// second reading of the record written here from the rules of the file
// format: the status, the three values, and the echoes of a faulty record on
// the console. A phase in mdeg must be the same record's phase in deg divided
// by 1000, and the program's own line reader must cut the bytes into the same
// records as the rules do.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "fuzz_support.hpp"
#include "kolva/readdat.hpp"
#include "textio/console.hpp"
#include "textio/line_source.hpp"

namespace {

constexpr int columns = kolva::record_columns;

// ---- The record format, read once more ----

struct Reading {
    std::int32_t status = 0; // 1 data, 0 end of the data, -1 faulty
    double frequency = 0, amplitude = 0, phase = 0;
    int echoes = 0; // of a faulty record: by the parser that failed, then by the reader
};

// Column j (1-based) of the 200-column buffer; beyond it there is nothing: no
// blank, no point, no digit.
char at(const char* rec, int j) {
    return j >= 1 && j <= columns ? rec[j - 1] : '\0';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of columns first .. stop-1; no more than 18 of them (the program
// refuses longer digit strings).
bool digits_value(const char* rec, int first, int stop, std::int64_t& value) {
    value = 0;
    if (stop - first > 18) return false;
    for (int j = first; j < stop; ++j) {
        if (!is_digit(at(rec, j))) return false;
        value = value * 10 + (at(rec, j) - '0');
    }
    return true;
}

// An unsigned decimal number at column c that ends at a blank; c moves onto
// that blank. Only columns below 200 are searched for its end.
bool number_at(const char* rec, int& c, double& value) {
    int j = c;
    while (at(rec, j) != '.' && at(rec, j) != ' ') {
        if (++j >= columns) return false;
    }
    std::int64_t whole = 0;
    if (!digits_value(rec, c, j, whole)) return false;
    if (at(rec, j) == ' ') {
        value = static_cast<double>(whole);
        c = j;
        return true;
    }
    const int fraction_start = ++j;
    while (at(rec, j) != ' ') {
        if (++j >= columns) return false;
    }
    std::int64_t fraction = 0;
    if (!digits_value(rec, fraction_start, j, fraction)) return false;
    std::int64_t scale = 1;
    for (int n = fraction_start; n < j; ++n) scale *= 10;
    value = static_cast<double>(fraction) / static_cast<double>(scale) + static_cast<double>(whole);
    c = j;
    return true;
}

// An unsigned integer token at column c: the columns up to the next blank,
// which is looked for from column c+1 up to column 200.
bool integer_at(const char* rec, int& c, std::int64_t& value) {
    int j = c;
    for (;;) {
        ++j;
        if (at(rec, j) == ' ') break;
        if (j >= columns) return false;
    }
    const bool ok = digits_value(rec, c, j, value) && value <= INT32_MAX;
    c = j;
    return ok;
}

// One step past the pointer, then over blanks; false when only blanks follow.
bool next_item(const char* rec, int& c) {
    ++c;
    while (c <= columns && at(rec, c) == ' ') ++c;
    return c <= columns;
}

bool word_at(const char* rec, int c, std::string_view word) {
    if (c < 1 || c + static_cast<int>(word.size()) - 1 > columns) return false;
    return std::memcmp(rec + c - 1, word.data(), word.size()) == 0;
}

// A data record (not blank, not the end mark).
Reading read_data_record(const char* rec) {
    Reading r;
    r.status = -1;
    auto parser_failed = [&r] {
        r.echoes = 2;
        return r;
    };
    auto record_failed = [&r] {
        r.echoes = 1;
        return r;
    };
    int c = 1;
    while (c < columns && rec[c - 1] == ' ') ++c;
    if (c >= columns) return record_failed();
    if (!number_at(rec, c, r.frequency)) return parser_failed();
    if (!next_item(rec, c)) return record_failed();
    std::int64_t zero = 0;
    if (!integer_at(rec, c, zero)) return parser_failed();
    if (zero != 0) return record_failed();
    if (!next_item(rec, c)) return record_failed();
    double sign = 1.0;
    if (at(rec, c) == '-') {
        sign = -1.0;
        ++c;
    }
    double value = 0;
    if (!number_at(rec, c, value)) return parser_failed();
    r.amplitude = sign * value;
    if (!next_item(rec, c)) return record_failed();
    if (!word_at(rec, c, "dB")) return record_failed();
    c += 2; // the column behind "B" is passed over unexamined
    if (!next_item(rec, c)) return record_failed();
    sign = 1.0;
    if (at(rec, c) == '-') {
        sign = -1.0;
        ++c;
    }
    if (!number_at(rec, c, value)) return parser_failed();
    r.phase = sign * value;
    if (!next_item(rec, c)) return record_failed();
    if (word_at(rec, c, "deg")) {
        r.status = 1;
        return r;
    }
    if (word_at(rec, c, "mdeg")) {
        r.phase = r.phase / 1000.0;
        r.status = 1;
        return r;
    }
    return record_failed();
}

// The next reading from the records, as readdat should give it; `buffer`
// receives the 200 columns of the last record read.
Reading read_next(fuzz::MemoryRecords& records, char* buffer) {
    for (;;) {
        char record[textio::record_length];
        int length = 0;
        if (records.get_record(record, length, fuzz::fuzz_statement) != textio::ReadError::none) {
            return {};
        }
        std::memset(buffer, ' ', columns);
        std::memcpy(buffer, record, static_cast<std::size_t>(std::min(length, columns)));
        int first = 0;
        while (first < columns && buffer[first] == ' ') ++first;
        if (first == columns) continue;
        if (buffer[first] == 26) return {};
        return read_data_record(buffer);
    }
}

// ---- The checks ----

bool same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Setup {
    fuzz::MemoryFile console_input;
    fuzz::MemoryFile console_output;
    fuzz::MemoryFile file;
    textio::Console console{console_input.fd(), console_output.fd()};
    textio::LineSource lines;
};

Setup& setup() {
    static Setup* s = new Setup;
    return *s;
}

// What readdat wrote on the console since the last call. Nothing, mostly:
// one look at the file position then.
std::string console_text(Setup& s) {
    s.console.flush_quietly();
    if (::lseek(s.console_output.fd(), 0, SEEK_CUR) == 0) return {};
    std::string text = s.console_output.contents();
    s.console_output.reset();
    return text;
}

// The program's own line reader must cut the bytes as the rules do.
void compare_line_reader(Setup& s, std::string_view bytes) {
    s.file.reset(bytes);
    s.lines.attach(s.file.fd());
    fuzz::MemoryRecords expected(bytes);
    for (;;) {
        std::string_view want, got;
        const bool more = expected.get_line(want, fuzz::fuzz_statement) == textio::ReadError::none;
        const auto r = s.lines.next(got, textio::record_length, false, false);
        if (!more) {
            fuzz::require(r == textio::LineSource::Got::end, "line reader: a record past the end");
            break;
        }
        fuzz::require(r == textio::LineSource::Got::record, "line reader: a record is missing");
        fuzz::require(want == got, "line reader: record differs", got);
        const char behind = got.data()[got.size()];
        fuzz::require(behind == '\r' || behind == '\n' || behind == 26 || behind == '\0',
                      "line reader: a character of the record behind the line", got);
    }
    s.lines.detach();
}

// A phase read as mdeg is the same record's phase read as deg, over 1000.
void compare_units(Setup& s, const char* buffer, const Reading& r) {
    const std::string_view rec(buffer, columns);
    const auto db = rec.find("dB");
    fuzz::require(db != std::string_view::npos, "a data record without dB");
    const auto deg = rec.find("deg", db + 2);
    fuzz::require(deg != std::string_view::npos, "a data record without deg");
    if (rec[deg - 1] != 'm') return;
    std::string as_degrees(rec);
    as_degrees[deg - 1] = ' ';
    fuzz::MemoryRecords again(as_degrees);
    std::int32_t status = 7;
    double frequency = 0, amplitude = 0, phase = 0;
    kolva::readdat(again, s.console, status, frequency, amplitude, phase, fuzz::fuzz_statement);
    fuzz::require(status == 1, "the record with deg for mdeg is not read", as_degrees);
    fuzz::require(same(frequency, r.frequency) && same(amplitude, r.amplitude),
                  "the unit word changes frequency or amplitude", as_degrees);
    fuzz::require(same(phase / 1000.0, r.phase), "mdeg is not deg / 1000", as_degrees);
    console_text(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& s = setup();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    compare_line_reader(s, bytes);

    fuzz::MemoryRecords file(bytes);
    fuzz::MemoryRecords rules(bytes);
    console_text(s);
    for (;;) {
        // Values that readdat must leave alone at the end of the data.
        const double unset = -12345.678;
        std::int32_t status = 7;
        double frequency = unset, amplitude = unset, phase = unset;
        kolva::readdat(file, s.console, status, frequency, amplitude, phase, fuzz::fuzz_statement);
        const std::string echoed = console_text(s);

        char buffer[columns];
        const Reading want = read_next(rules, buffer);
        fuzz::require(status == 1 || status == 0 || status == -1, "status outside -1, 0, 1");
        fuzz::require(status == want.status, "status differs from the record format", rules.last());
        fuzz::require(file.records() == rules.records(), "records read differ");
        if (status == 0) {
            fuzz::require(same(frequency, unset) && same(amplitude, unset) && same(phase, unset),
                          "values changed at the end of the data");
            fuzz::require(echoed.empty(), "console output at the end of the data", echoed);
            break;
        }
        if (status == -1) {
            const std::string echo = std::string(buffer, columns) + "\r\n";
            std::string expected;
            for (int i = 0; i < want.echoes; ++i) expected += echo;
            fuzz::require(echoed == expected, "the echoes of a faulty record", echoed);
            break;
        }
        fuzz::require(echoed.empty(), "console output for a data record", echoed);
        fuzz::require(std::isfinite(frequency) && std::isfinite(amplitude) && std::isfinite(phase),
                      "a value that is not finite", rules.last());
        fuzz::require(!std::signbit(frequency), "a negative frequency", rules.last());
        fuzz::require(same(frequency, want.frequency) && same(amplitude, want.amplitude) &&
                          same(phase, want.phase),
                      "values differ from the record format", rules.last());
        compare_units(s, buffer, want);
    }
    return 0;
}
