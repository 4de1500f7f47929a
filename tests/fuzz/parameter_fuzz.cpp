// The parameter record (A11, I4, F15.10) and the conversions of I and F input
// fields, on arbitrary bytes.
//
// The first byte chooses what the rest is:
//   0-1: a record of ANTPAR.TXT, read with the layout of the parameter file;
//   2:   an Iw field of any width;
//   3:   an Fw.d field of any width, d taken from the next byte;
//   else: a number written with the formatter (Iw or Fw.d, its width and
//         decimals taken from the bytes) and read back with the same item.
// The conversions are compared with a second reading written here from the
// rules of the input fields, which builds the decimal text of the value and
// hands it to the C library's correctly rounded strtod.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "textio/fixed.hpp"
#include "textio/input.hpp"
#include "textio/layout.hpp"

namespace {

using textio::ReadError;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string without_blanks(std::string_view field) {
    std::string s;
    for (const char c : field)
        if (c != ' ') s.push_back(c);
    return s;
}

struct IntegerReading {
    ReadError error = ReadError::none;
    std::int32_t value = 0;
};

// Iw: blanks anywhere; an optional sign, then digits; all blanks are 0.
IntegerReading integer_rules(std::string_view field) {
    const std::string s = without_blanks(field);
    if (s.empty()) return {};
    std::size_t i = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '+' || s[0] == '-') ++i;
    if (i == s.size()) return {ReadError::bad_character};
    for (std::size_t k = i; k < s.size(); ++k)
        if (!is_digit(s[k])) return {ReadError::bad_character};
    while (i + 1 < s.size() && s[i] == '0') ++i;
    if (s.size() - i > 10) return {ReadError::integer_overflow};
    const long long magnitude = std::stoll(s.substr(i));
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return {ReadError::integer_overflow};
    return {ReadError::none, static_cast<std::int32_t>(value)};
}

struct RealReading {
    ReadError error = ReadError::none;
    double value = 0;
};

// Fw.d: blanks anywhere; sign, digits with at most one point, an exponent
// (E, D or Q in either case with an optional sign, or a bare sign) with
// digits. Without a point the last d digits are decimals. The first 20
// significant digits count.
RealReading real_rules(std::string_view field, int d) {
    const std::string s = without_blanks(field);
    if (s.empty()) return {};
    std::size_t i = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '+' || s[0] == '-') ++i;
    std::string digits;
    long long before_point = -1;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i])) {
            digits.push_back(s[i]);
        } else if (s[i] == '.' && before_point < 0) {
            before_point = static_cast<long long>(digits.size());
        } else {
            break;
        }
    }
    if (digits.empty()) return {ReadError::bad_character};
    long long exponent = 0;
    if (i < s.size()) {
        if (s[i] != '\0' && std::strchr("EeDdQq", s[i]) != nullptr)
            ++i;
        else if (s[i] != '+' && s[i] != '-')
            return {ReadError::bad_character};
        bool exponent_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
        if (i == s.size()) return {ReadError::bad_character};
        for (; i < s.size(); ++i) {
            if (!is_digit(s[i])) return {ReadError::bad_character};
            if (exponent < 100'000'000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }
    const long long point =
        before_point >= 0 ? before_point : static_cast<long long>(digits.size()) - d;
    // digits * 10^(point - size) * 10^exponent, the digits after the 20th
    // significant one taken as zeros.
    std::size_t first = 0;
    while (first < digits.size() && digits[first] == '0') ++first;
    if (first == digits.size()) return {ReadError::none, negative ? -0.0 : 0.0};
    std::string significant = digits.substr(first);
    long long scale = point - static_cast<long long>(digits.size()) + exponent;
    if (significant.size() > 20) {
        scale += static_cast<long long>(significant.size()) - 20;
        significant.resize(20);
    }
    if (scale > 10'000'000) scale = 10'000'000;
    if (scale < -10'000'000) scale = -10'000'000;
    const std::string text = (negative ? "-" : "") + significant + "e" + std::to_string(scale);
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value)) return {ReadError::real_range};
    return {ReadError::none, value};
}

bool same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void check_integer(std::string_view field) {
    const IntegerReading want = integer_rules(field);
    std::int32_t value = 1234567;
    const ReadError e = textio::read_integer_field(field, value);
    fuzz::require(e == want.error, "Iw: error differs from the rules", field);
    fuzz::require(value == (e == ReadError::none ? want.value : 1234567), "Iw: value", field);
}

void check_real(std::string_view field, int d) {
    const RealReading want = real_rules(field, d);
    const double unset = 7.25;
    double value = unset;
    const ReadError e = textio::read_real_field(field, d, value);
    fuzz::require(e == want.error, "Fw.d: error differs from the rules", field);
    fuzz::require(same(value, e == ReadError::none ? want.value : unset), "Fw.d: value", field);
}

// One record from the bytes, as the parameter file's read sees it.
class OneRecord final : public textio::RecordSource {
public:
    explicit OneRecord(std::string_view text) : text_(text) {}
    ReadError get_line(std::string_view& line, const textio::Statement&) override {
        held_.assign(text_.substr(0, std::min<std::size_t>(text_.size(), textio::record_length)));
        line = held_;
        return ReadError::none;
    }

private:
    std::string_view text_;
    std::string held_; // ends with a NUL, as a channel's line must
};

void check_parameter_record(std::string_view text) {
    constexpr textio::Item parameter_record[] = {textio::A(11), textio::I(4), textio::F(15, 10)};
    std::string padded(text.substr(0, std::min<std::size_t>(text.size(), textio::record_length)));
    padded.resize(textio::record_length, ' ');
    char keyword[11];
    std::memset(keyword, '#', sizeof keyword);
    std::int32_t control = -99;
    double value = -99.5;
    OneRecord record(text);
    const ReadError e = textio::read_formatted(
        record, parameter_record,
        {textio::Target(keyword, 11), textio::Target(control), textio::Target(value)},
        fuzz::fuzz_statement);
    fuzz::require(std::memcmp(keyword, padded.data(), 11) == 0, "A11: keyword columns", text);
    const IntegerReading i4 = integer_rules(std::string_view(padded).substr(11, 4));
    if (i4.error != ReadError::none) {
        fuzz::require(e == i4.error && control == -99 && same(value, -99.5),
                      "I4 fails: the read takes its error branch, later targets untouched", text);
        return;
    }
    fuzz::require(control == i4.value, "I4: control number", text);
    const RealReading f = real_rules(std::string_view(padded).substr(15, 15), 10);
    fuzz::require(e == f.error, "F15.10: error", text);
    fuzz::require(same(value, f.error == ReadError::none ? f.value : -99.5), "F15.10: value", text);
}

// A number written with Iw or Fw.d reads back with the same item: every
// integer that fits, and every real of at most 15 significant digits whose
// decimals the field holds.
void check_written_number(const std::uint8_t* data, std::size_t size) {
    if (size < 11) return;
    const int w = 1 + data[0] % 40;
    const int d = data[1] % w;
    std::uint64_t bits = 0;
    std::memcpy(&bits, data + 2, 8);
    const int kind = data[10] % 3;
    char field[40];
    if (kind == 0) {
        const auto n = static_cast<std::int32_t>(bits);
        textio::integer_field(n, w, field);
        const std::string_view text(field, static_cast<std::size_t>(w));
        if (text.find('*') != std::string_view::npos) return;
        std::int32_t back = 0;
        fuzz::require(textio::read_integer_field(text, back) == ReadError::none && back == n,
                      "Iw does not read back", text);
        return;
    }
    double v = 0;
    if (kind == 1) {
        std::memcpy(&v, &bits, sizeof v);
    } else {
        // A decimal of up to 15 digits with up to 17 decimals.
        const long long mantissa =
            static_cast<long long>(bits % 1'000'000'000'000'000ull) * ((bits >> 63) != 0 ? -1 : 1);
        v = std::strtod((std::to_string(mantissa) + "e-" + std::to_string(data[1] % 18)).c_str(),
                        nullptr);
    }
    if (!std::isfinite(v)) return;
    // The value's 15 significant digits, and whether the field keeps them all.
    char text15[40];
    std::snprintf(text15, sizeof text15, "%.14e", v);
    const double v15 = std::strtod(text15, nullptr);
    if (!same(v15, v)) return; // the double needs more than 15 digits
    const char* e = std::strchr(text15, 'e');
    const int exponent = std::atoi(e + 1);
    const int first = text15[0] == '-' ? 1 : 0;  // the first digit; the point follows it
    int last = static_cast<int>(e - text15) - 1; // the last digit
    while (text15[last] == '0') --last;          // stops at the point at the latest
    const int significant = 1 + (last - (first + 1));
    const int needed = std::max(0, significant - 1 - exponent);
    if (needed > d) return;
    textio::fixed_field(v, w, d, field);
    const std::string_view written(field, static_cast<std::size_t>(w));
    // Asterisks, or a zero of F1.0 written as the point alone, hold no number.
    if (written.find('*') != std::string_view::npos) return;
    if (written.find_first_of("0123456789") == std::string_view::npos) return;
    double back = 123.0;
    fuzz::require(textio::read_real_field(written, d, back) == ReadError::none,
                  "Fw.d does not read back", written);
    fuzz::require(v == 0 ? back == 0 : same(back, v), "Fw.d reads back another value", written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 8) {
    case 0:
    case 1:
        check_parameter_record(rest);
        break;
    case 2:
        check_integer(rest);
        break;
    case 3:
        if (!rest.empty()) check_real(rest.substr(1), static_cast<unsigned char>(rest[0]) % 32);
        break;
    default:
        check_written_number(data + 1, size - 1);
        break;
    }
    return 0;
}
