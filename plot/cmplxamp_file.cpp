#include "plot/cmplxamp_file.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace kolva_plot {

namespace {

namespace format = kolva::cmplxamp_format;
constexpr auto count_width = static_cast<std::size_t>(format::count_width);
constexpr auto number_width = static_cast<std::size_t>(format::number_width);
constexpr auto numbers_per_record = static_cast<std::size_t>(format::numbers_per_record);
constexpr auto decimals = static_cast<std::size_t>(format::decimals);

// Shows a field or record between quotes, with bytes that do not print as
// escapes, so that a message is one readable line; of a longer text only its
// first excerpt_length bytes (less a cut UTF-8 character), then "...".
constexpr std::size_t excerpt_length = 40;

std::string quoted(std::string_view text) {
    std::string_view shown = text.substr(0, excerpt_length);
    if (shown.size() < text.size()) {
        // Back off to the start of a UTF-8 character, at most three bytes.
        std::size_t cut = shown.size();
        for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
             ++i) {
            --cut;
        }
        shown = text.substr(0, cut);
    }
    std::string s = "'";
    for (const char c : shown) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            static const char hex[] = "0123456789abcdef";
            s += "\\x";
            s += hex[u >> 4];
            s += hex[u & 15];
        } else {
            s += c;
        }
    }
    s += "'";
    if (shown.size() < text.size()) s += "...";
    return s;
}

std::string columns(std::size_t first, std::size_t last) {
    return "columns " + std::to_string(first) + "-" + std::to_string(last);
}

struct Fault {
    std::string text;
};

// The records of the file, one after the other, checked for their CR LF.
class Records {
public:
    explicit Records(std::string_view bytes) : rest_(bytes) {}

    // The number of the record that next() returns next, from 1.
    std::size_t number() const { return number_ + 1; }

    bool at_end() const { return rest_.empty(); }

    // The next record without its CR LF; `what` says what it should hold,
    // for the message when the file ends before it. The line end is sought
    // only as far as the longest record of the layout reaches, so that a
    // file without line ends costs no more than one record.
    std::string_view next(std::string_view what) {
        ++number_;
        if (rest_.empty()) throw fault("the file ends before " + std::string(what));
        const std::size_t lf = rest_.substr(0, longest_ + 2).find('\n');
        if (lf == std::string_view::npos) {
            if (rest_.size() <= longest_ + 1) {
                throw fault("the last record is not ended by CR LF: " + quoted(rest_));
            }
            throw fault_at("column " + std::to_string(longest_ + 1),
                           "no CR LF behind column " + std::to_string(longest_) +
                               ", where the longest record of the file ends: " + quoted(rest_));
        }
        // A file whose line ends went through a conversion to LF reads all
        // the same: record 1 says which line end the file keeps.
        const bool lf_alone = lf == 0 || rest_[lf - 1] != '\r';
        if (number_ == 1) lf_alone_ = lf_alone;
        if (lf_alone && !lf_alone_) throw fault("ended by a line feed alone, not by CR LF");
        if (!lf_alone && lf_alone_) {
            throw fault("ended by CR LF, where record 1 ends by a line feed alone");
        }
        const std::string_view record = rest_.substr(0, lf_alone ? lf : lf - 1);
        const std::size_t cr = record.find('\r');
        if (cr != std::string_view::npos) {
            throw fault_at("column " + std::to_string(cr + 1), "carriage return inside the record");
        }
        rest_.remove_prefix(lf + 1);
        return record;
    }

    // True when the records end by a line feed alone.
    bool lf_alone() const { return lf_alone_; }

    // Once record 1 has given the length of the directory name, record 2 may
    // be longer than the records of numbers.
    void allow_longest(std::size_t columns) { longest_ = std::max(longest_, columns); }

    // For bytes behind the last record of the file.
    Fault fault_behind_end() const {
        return {"CMPLXAMP.TXT record " + std::to_string(number_ + 1) +
                ": unexpected text behind the height values: " + quoted(rest_)};
    }

    Fault fault(const std::string& text) const {
        return {"CMPLXAMP.TXT record " + std::to_string(number_) + ": " + text};
    }
    Fault fault_at(const std::string& where, const std::string& text) const {
        return {"CMPLXAMP.TXT record " + std::to_string(number_) + ", " + where + ": " + text};
    }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
    std::size_t longest_ = numbers_per_record * number_width;
    bool lf_alone_ = false;
};

// Fails when the record holds anything behind column `width`.
void check_length(const Records& records, std::string_view record, std::size_t width) {
    if (record.size() > width) {
        throw records.fault_at("column " + std::to_string(width + 1),
                               "unexpected text behind column " + std::to_string(width) + ": " +
                                   quoted(record.substr(width)));
    }
}

// Columns first..last (from 1) of the record; fails when the record is
// shorter.
std::string_view field(const Records& records, std::string_view record, std::size_t first,
                       std::size_t last) {
    if (record.size() < last) {
        const std::string what = record.size() < first ? "missing" : "cut short";
        throw records.fault_at(columns(first, last), what + ": the record ends at column " +
                                                         std::to_string(record.size()));
    }
    return record.substr(first - 1, last - first + 1);
}

// A count: blanks, then the digits of a whole number that is not negative.
std::size_t read_count(const Records& records, std::string_view record, std::size_t first,
                       std::size_t last, std::string_view what) {
    const std::string_view f = field(records, record, first, last);
    std::size_t i = f.find_first_not_of(' ');
    std::size_t value = 0;
    bool ok = i != std::string_view::npos;
    if (ok) {
        const auto [end, ec] = std::from_chars(f.data() + i, f.data() + f.size(), value);
        ok = ec == std::errc() && end == f.data() + f.size() && f[i] != '+' && f[i] != '-';
    }
    if (!ok) {
        throw records.fault_at(columns(first, last),
                               std::string(what) +
                                   " is not a whole number of 0 or more: " + quoted(f));
    }
    return value;
}

// The form kolva writes every number in, [-]digits.digits with exactly
// `places` decimals: checked in one pass, the common case of a file of
// a hundred thousand numbers.
bool plain_fixed(std::string_view t, std::size_t places) {
    const auto digit = [&t](std::size_t k) { return t[k] >= '0' && t[k] <= '9'; };
    std::size_t k = !t.empty() && t[0] == '-' ? 1 : 0;
    const std::size_t whole = k;
    while (k < t.size() && digit(k)) ++k;
    if (k == whole || k == t.size() || t[k] != '.') return false;
    const std::size_t point = k++;
    while (k < t.size() && digit(k)) ++k;
    return k == t.size() && k - point - 1 == places;
}

// One number of 15 columns: blanks, an optional minus, digits, a point and
// ten digits.
double read_number(const Records& records, std::string_view record, std::size_t first,
                   const ReadOptions& options) {
    const std::size_t last = first + number_width - 1;
    const std::string_view f = field(records, record, first, last);
    const std::size_t start = f.find_first_not_of(' ');
    if (start == std::string_view::npos) throw records.fault_at(columns(first, last), "blank");
    const std::string_view text = f.substr(start);
    double value = 0;
    if (plain_fixed(text, decimals) &&
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed)
                .ec == std::errc())
        return value;
    // Anything else is a special value kolva may write, or a fault, named
    // as such.
    if (options.accept_unwritable_values) {
        if (text.find_first_not_of('*') == std::string_view::npos && start == 0) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == "nan" || text == "-nan") return std::numeric_limits<double>::quiet_NaN();
        if (text == "inf") return std::numeric_limits<double>::infinity();
        if (text == "-inf") return -std::numeric_limits<double>::infinity();
    }
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    const bool digits_only = text.find_first_not_of("-.0123456789") == std::string_view::npos;
    if (ec != std::errc() || end != text.data() + text.size() || !digits_only ||
        text.find('.') == std::string_view::npos || text.front() == '.' || text.starts_with("-.")) {
        throw records.fault_at(columns(first, last), "not a number: " + quoted(f));
    }
    if (text.size() - text.find('.') - 1 != decimals) {
        throw records.fault_at(columns(first, last), "not written with ten decimals: " + quoted(f));
    }
    return value;
}

// `count` numbers, five per record, in ceil(count/5) records; with
// empty_when_none, a count of 0 takes one empty record.
std::vector<double> read_numbers(Records& records, std::size_t count, bool empty_when_none,
                                 std::string_view what, const ReadOptions& options) {
    std::vector<double> values;
    values.reserve(count);
    if (count == 0 && empty_when_none) {
        const std::string_view record = records.next(what);
        if (!record.empty()) {
            throw records.fault_at("column 1",
                                   "expected an empty record (no series), found " + quoted(record));
        }
    }
    while (values.size() < count) {
        const std::string_view record = records.next(what);
        const std::size_t here = std::min(numbers_per_record, count - values.size());
        for (std::size_t i = 0; i < here; ++i) {
            values.push_back(read_number(records, record, 1 + i * number_width, options));
        }
        check_length(records, record, here * number_width);
    }
    return values;
}

void read_caption(Records& records, std::string_view caption) {
    const std::string_view record = records.next("the record " + quoted(caption));
    if (record != caption) {
        throw records.fault("expected " + quoted(caption) + ", found " + quoted(record));
    }
}

struct Counts {
    std::size_t series, frequencies, name_length;
};

// A count of record 1 that kolva's tables or path field cannot exceed.
std::size_t read_limited_count(const Records& records, std::string_view record, std::size_t first,
                               std::string_view what, std::size_t limit, std::string_view unit) {
    const std::size_t last = first + count_width - 1;
    const std::size_t value = read_count(records, record, first, last, what);
    if (value > limit) {
        throw records.fault_at(columns(first, last),
                               std::to_string(value) + " " + std::string(unit) +
                                   ", more than kolva writes (" + std::to_string(limit) + ")");
    }
    return value;
}

Counts read_counts(Records& records) {
    const std::string_view counts = records.next("the counts of series, frequencies and name");
    Counts c{};
    c.series = read_limited_count(records, counts, 1, "the number of series", max_series, "series");
    c.frequencies = read_limited_count(records, counts, 1 + count_width,
                                       "the number of frequencies", max_frequencies, "frequencies");
    c.name_length =
        read_limited_count(records, counts, 1 + 2 * count_width, "the length of the directory name",
                           max_name_length, "characters of directory name");
    check_length(records, counts, 3 * count_width);
    if (c.series == 0 && c.frequencies > 0) {
        throw records.fault(std::to_string(c.frequencies) +
                            " frequencies but no series (columns 1-5 and 6-10)");
    }
    records.allow_longest(c.name_length);
    return c;
}

ComplexAmplitudeFile read(std::string_view bytes, const ReadOptions& options) {
    Records records(bytes);
    ComplexAmplitudeFile file;

    const Counts counts = read_counts(records);
    const std::size_t series = counts.series;
    const std::size_t frequencies = counts.frequencies;

    const std::string_view name = records.next("the directory name");
    if (name.size() != counts.name_length) {
        throw records.fault("the directory name has " + std::to_string(name.size()) +
                            " characters, record 1 (columns 11-15) gives " +
                            std::to_string(counts.name_length));
    }
    file.directory = std::string(name);

    file.frequencies_mhz.reserve(frequencies);
    file.amplitudes.reserve(frequencies);
    for (std::size_t j = 0; j < frequencies; ++j) {
        const std::string block =
            "frequency " + std::to_string(j + 1) + " of " + std::to_string(frequencies);
        const std::string_view record = records.next("the record of " + block);
        file.frequencies_mhz.push_back(read_number(records, record, 1, options));
        constexpr std::size_t unit_last = number_width + format::frequency_unit.size();
        const std::string_view unit = field(records, record, number_width + 1, unit_last);
        if (unit != format::frequency_unit) {
            throw records.fault_at(columns(number_width + 1, unit_last),
                                   "expected " + quoted(format::frequency_unit) + ", found " +
                                       quoted(unit));
        }
        check_length(records, record, unit_last);

        const std::vector<double> parts =
            read_numbers(records, 2 * series, false, "the complex amplitudes of " + block, options);
        std::vector<std::complex<double>> row(series);
        for (std::size_t k = 0; k < series; ++k) row[k] = {parts[2 * k], parts[2 * k + 1]};
        file.amplitudes.push_back(std::move(row));
    }

    read_caption(records, format::angle_caption);
    file.angles_deg = read_numbers(records, series, true, "the angles", options);
    read_caption(records, format::height_caption);
    file.heights_m = read_numbers(records, series, true, "the heights", options);

    if (!records.at_end()) throw records.fault_behind_end();
    file.lf_line_ends = records.lf_alone();
    return file;
}

} // namespace

std::optional<ComplexAmplitudeFile> read_cmplxamp(std::string_view bytes, std::string& error,
                                                  const ReadOptions& options) {
    try {
        ComplexAmplitudeFile file = read(bytes, options);
        error.clear();
        return file;
    } catch (const Fault& f) {
        error = f.text;
        return std::nullopt;
    }
}

std::size_t cmplxamp_size(std::size_t series, std::size_t frequencies, std::size_t name_length) {
    const auto ceil_div = [](std::size_t a, std::size_t b) { return (a + b - 1) / b; };
    constexpr std::size_t line_end = 2; // CR LF
    // The numbers of a list and the ends of its records; a list of the
    // angles or heights has a record even when it holds no number.
    const auto list = [&](std::size_t numbers, std::size_t least_records) {
        return number_width * numbers +
               line_end * std::max(least_records, ceil_div(numbers, numbers_per_record));
    };
    const std::size_t block =
        number_width + format::frequency_unit.size() + line_end + list(2 * series, 0);
    const std::size_t captions =
        format::angle_caption.size() + format::height_caption.size() + 2 * line_end;
    return 3 * count_width + line_end + (name_length + line_end) + frequencies * block + captions +
           2 * list(series, 1);
}

std::size_t read_limit(std::string_view head) {
    try {
        Records records(head);
        const Counts c = read_counts(records);
        return std::max(head.size(),
                        cmplxamp_size(c.series, c.frequencies, c.name_length) + read_slack);
    } catch (const Fault&) {
        return head.size();
    }
}

std::size_t angle_series_count(const ComplexAmplitudeFile& file) {
    const std::size_t s = file.series_count();
    if (s == 0) return 0;
    std::size_t n = 1;
    while (n < s && file.heights_m[n] == file.heights_m[0] &&
           file.angles_deg[n] > file.angles_deg[n - 1]) {
        ++n;
    }
    return n;
}

} // namespace kolva_plot
