#include "textio/input.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace textio {

namespace {

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
bool is_sign(int c) {
    return c == '+' || c == '-';
}
// Parameter files are typed by hand in fixed columns, so a number may stand
// anywhere in its field and even be spread over it ("1 2 5"): every blank is
// skipped, and only the other characters form the number.
class Columns {
public:
    static constexpr int end = -1;

    explicit Columns(std::string_view text) : text_(text) {}

    // The next character that is not a blank, as 0..255, or end.
    int peek() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : end;
    }
    void skip() { ++pos_; }

    // The sign in front of a number, when there is one; c becomes the next
    // character behind it.
    bool take_sign(int& c) {
        if (!is_sign(c)) return false;
        const bool negative = c == '-';
        skip();
        c = peek();
        return negative;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool is_exponent_letter(int c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

// A power of ten this large already puts any field far outside the range of a
// double; larger exponents are held here instead of being let grow.
constexpr std::int64_t exponent_cap = 1'000'000;

// The significant digits of an input field that its value is formed from,
// more than a double tells apart.
constexpr int digits_kept = 20;

} // namespace

std::string_view read_error_text(ReadError e) {
    switch (e) {
    case ReadError::end_of_file:
        return "end of file";
    case ReadError::past_end_of_file:
        return "attempt to perform data transfer past end of file";
    case ReadError::bad_character:
        return "bad character in input field";
    case ReadError::integer_overflow:
        return "integer overflow converting character data to integer";
    case ReadError::real_range:
        return "range exceeded converting character data to floating-point";
    case ReadError::none:
    case ReadError::system:
        break;
    }
    return {};
}

void read_text_field(std::string_view columns, int w, char* target, int target_length) {
    if (target_length <= 0) return;
    // The target takes the field from its column w - L on (from its first
    // column when the field is narrower), as far as the record goes.
    const auto skipped = static_cast<std::size_t>(w > target_length ? w - target_length : 0);
    const std::string_view taken = columns.substr(std::min(skipped, columns.size()));
    const std::size_t copied =
        taken.copy(target, std::min(taken.size(), static_cast<std::size_t>(target_length)));
    std::memset(target + copied, ' ', static_cast<std::size_t>(target_length) - copied);
}

ReadError read_integer_field(std::string_view columns, std::int32_t& value) {
    Columns field(columns);
    int c = field.peek();
    if (c == Columns::end) {
        value = 0;
        return ReadError::none;
    }
    const bool negative = field.take_sign(c);
    if (c == Columns::end) return ReadError::bad_character;

    // The magnitude stops growing once it is out of range; the rest of the
    // field is still checked, so that a misplaced character is reported as
    // such even in a long field.
    const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
    std::int64_t magnitude = 0;
    bool overflow = false;
    for (; c != Columns::end; c = field.peek()) {
        if (!is_digit(c)) return ReadError::bad_character;
        field.skip();
        if (overflow) continue;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) overflow = true;
    }
    if (overflow) return ReadError::integer_overflow;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return ReadError::none;
}

namespace {

// The digits of a real field as 0.SSS... times a power of ten. Leading
// zeros, before or after the point, only move that power; digits behind
// the first digits_kept ones count for the place of the point alone.
struct Mantissa {
    char digits[digits_kept];
    int kept = 0;
    std::int64_t count = 0;        // digits of the number, leading zeros included
    std::int64_t before_point = 0; // of these, the ones in front of the point
    std::int64_t first_significant = -1;
    bool point = false;
};

// Reads the digits and the point from c on; c is then the first character
// that is neither.
void read_mantissa(Columns& field, int& c, Mantissa& m) {
    for (;; c = field.peek()) {
        if (is_digit(c)) {
            if (m.first_significant < 0 && c != '0') m.first_significant = m.count;
            if (m.first_significant >= 0 && m.kept < digits_kept)
                m.digits[m.kept++] = static_cast<char>(c);
            ++m.count;
            if (!m.point) ++m.before_point;
        } else if (c == '.' && !m.point) {
            m.point = true;
        } else {
            break;
        }
        field.skip();
    }
}

// An exponent from c to the field's end: a letter with an optional sign, or
// a bare sign, then digits; its value grows no further than exponent_cap.
ReadError read_exponent(Columns& field, int c, std::int64_t& exponent) {
    exponent = 0;
    if (c == Columns::end) return ReadError::none;
    if (is_exponent_letter(c)) {
        field.skip();
        c = field.peek();
    } else if (!is_sign(c)) {
        return ReadError::bad_character;
    }
    bool negative = false;
    if (is_sign(c)) {
        negative = c == '-';
        field.skip();
        c = field.peek();
    }
    if (!is_digit(c)) return ReadError::bad_character;
    for (; c != Columns::end; c = field.peek()) {
        if (!is_digit(c)) return ReadError::bad_character;
        field.skip();
        if (exponent < exponent_cap) exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
    return ReadError::none;
}

// "[-]SSSe[-]N", read back by the correctly rounded conversion.
ReadError to_double(const Mantissa& m, bool negative, std::int64_t scale, double& value) {
    char text[1 + digits_kept + 1 + 24];
    char* out = text;
    if (negative) *out++ = '-';
    for (int i = 0; i < m.kept; ++i) *out++ = m.digits[i];
    *out++ = 'e';
    out = std::to_chars(out, text + sizeof text, scale).ptr;

    double result = 0.0;
    const std::errc ec = std::from_chars(text, out, result, std::chars_format::scientific).ec;
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: at least 1 in magnitude means too large,
        // below 1 means too small, which is no error but a zero.
        if (scale + m.kept > 0) return ReadError::real_range;
        result = negative ? -0.0 : 0.0;
    }
    value = result;
    return ReadError::none;
}

} // namespace

ReadError read_real_field(std::string_view columns, int d, double& value) {
    Columns field(columns);
    int c = field.peek();
    if (c == Columns::end) {
        value = 0.0;
        return ReadError::none;
    }
    const bool negative = field.take_sign(c);
    Mantissa m;
    read_mantissa(field, c, m);
    if (m.count == 0) return ReadError::bad_character;
    std::int64_t exponent = 0;
    if (const ReadError e = read_exponent(field, c, exponent); e != ReadError::none) return e;
    if (m.kept == 0) {
        value = negative ? -0.0 : 0.0;
        return ReadError::none;
    }
    // Without a point the field's last d digits are the decimals.
    const std::int64_t point_place = m.point ? m.before_point : m.count - d;
    std::int64_t scale = point_place - m.first_significant + exponent - m.kept;
    if (scale > exponent_cap) scale = exponent_cap;
    if (scale < -exponent_cap) scale = -exponent_cap;
    return to_double(m, negative, scale, value);
}

} // namespace textio
