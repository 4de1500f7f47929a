#include "textio/fixed.hpp"

#include "textio/exact_decimal.hpp"
#include "textio/quick_fields.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace textio {

using namespace quick;

namespace {

// The count of decimal digits of n; 0 for zero.
int decimal_length(std::uint64_t n) {
    const int guess = (static_cast<int>(std::bit_width(n)) * 1233) >> 12; // log10(2) ~ 1233 / 4096
    return guess + (n >= power_of_ten[guess] ? 1 : 0);
}

void fill_asterisks(int w, char* out) {
    std::memset(out, '*', static_cast<std::size_t>(w));
}

// "nan" and "inf" take the sign bit's minus: the not-a-number of an invalid
// operation has it set, and a console line shows it as "-nan". Returns false,
// writing nothing, for a finite value.
bool write_special(std::uint64_t bits, int w, char* out) {
    if (((bits >> 52) & 0x7ff) != 0x7ff) return false;
    const bool negative = (bits >> 63) != 0;
    const bool not_a_number = (bits & ((std::uint64_t{1} << 52) - 1)) != 0;
    const char* text = not_a_number ? "-nan" : "-inf";
    if (!negative) ++text;
    const int length = negative ? 4 : 3;
    if (length > w) {
        fill_asterisks(w, out);
    } else {
        std::memset(out, ' ', static_cast<std::size_t>(w - length));
        std::memcpy(out + w - length, text, static_cast<std::size_t>(length));
    }
    return true;
}

Rounded round_exactly(double value, int d) {
    const ExactDecimal exact(value);
    Rounded r;
    r.fraction_digits = d;
    if (exact.is_zero()) return r;
    const int integer_digits = exact.leading_place() + 1; // 0 or less below 1
    const int decimals = std::min(d, digits_written - integer_digits);
    const std::uint64_t units = exact.rounded(decimals); // units of 10^-decimals
    if (decimals < 0) {
        r.whole = units;
        r.integer_zeros = -decimals;
        r.fraction_digits = 0;
    } else if (decimals < 20) {
        r.whole = units / power_of_ten[decimals];
        r.fraction = units % power_of_ten[decimals];
        r.fraction_digits = decimals;
    } else {
        r.fraction = units; // far below 1: behind the point come zeros first
        r.fraction_digits = decimals;
    }
    return r;
}

// Sign, integer part ("0" when zero), point, d decimals, right-aligned in w;
// written from the last column to the first, for every rounded value: the
// exact route, a value cut at 16 digits, a field too narrow for all of it.
// The first eight columns of a field are set blank at once beforehand, and
// the number is written over them.
void rounded_fixed_field(bool negative, const Rounded& r, int w, int d, char* out) {
    const bool minus = negative && (r.whole != 0 || r.fraction != 0); // zero has no sign
    // The columns left in front of the point for the digits of the whole
    // number; "0" takes one when it is zero.
    const int room = w - d - 1 - (minus ? 1 : 0) - r.integer_zeros;
    const bool zero_whole = r.whole == 0;
    const bool fits =
        zero_whole ? room >= 1 : room >= 20 || (room >= 1 && r.whole < power_of_ten[room]);
    bool write_zero = zero_whole;
    if (!fits) {
        // One column short: a value below 1 begins with the point instead.
        if (!zero_whole || room != 0) return fill_asterisks(w, out);
        write_zero = false;
    }

    const char* const blanked = blank_front(w, out);
    char* p = out + w;
    p = write_backward('0', d - r.fraction_digits, p);
    // A 64-bit fraction has at most 20 digits; a longer one (a tiny value on
    // the exact route) has only zeros in front of them.
    constexpr int fraction_limit = 20;
    p = write_digits_backward(r.fraction, std::min(r.fraction_digits, fraction_limit), p);
    p = write_backward('0', r.fraction_digits - fraction_limit, p);
    *--p = '.';
    p = write_backward('0', r.integer_zeros, p);
    p = write_digits_backward(r.whole, p);
    if (write_zero) *--p = '0';
    if (minus) *--p = '-';
    if (p > blanked) write_backward(' ', static_cast<int>(p - blanked), p);
}

// Exponent form of the free-form real: 16 significant digits as one digit,
// the point, 15 digits and a 0, then "D", the exponent's sign and three digits.
void write_exponent_form(double value, char* out) {
    const ExactDecimal exact(value);
    int exponent = exact.leading_place();
    std::uint64_t units = exact.rounded(digits_written - 1 - exponent);
    if (units == power_of_ten[digits_written]) { // 9.99...95 went up to 10
        units = power_of_ten[digits_written - 1];
        ++exponent;
    }
    char text[free_real_width];
    char* p = text;
    if (std::signbit(value)) *p++ = '-';
    char digits[digits_written];
    write_digits_backward(units, digits + digits_written);
    *p++ = digits[0];
    *p++ = '.';
    std::memcpy(p, digits + 1, digits_written - 1);
    p += digits_written - 1;
    *p++ = '0';
    *p++ = 'D';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    *p++ = static_cast<char>('0' + magnitude / 100);
    std::memcpy(p, digit_pairs + 2 * (magnitude % 100), 2);
    p += 2;
    const auto length = static_cast<int>(p - text);
    std::memset(out, ' ', static_cast<std::size_t>(free_real_width - length));
    std::memcpy(out + free_real_width - length, text, static_cast<std::size_t>(length));
}

} // namespace

void integer_field(std::int32_t value, int w, char* out) {
    plain_integer(value, w, out);
}

void exact_fixed_field(double value, int w, int d, char* out) {
    if (write_special(std::bit_cast<std::uint64_t>(value), w, out)) return;
    rounded_fixed_field(std::signbit(value), round_exactly(value, d), w, d, out);
}

// Fw.d by the split of the magnitude at the point, for every value and field:
// a value of more than 16 - d digits in front of the point (d = 17: from one
// tenth on) cut at its 16th significant digit, a field too narrow for the
// value. Below 10^16 the whole number in front of the point has as many
// digits as the value itself.
void quick::general_fixed_field(double value, int w, int d, char* out) {
    const double magnitude = std::fabs(value);
    // Not-a-number and infinity fail the comparison and go the exact way.
    if (d > quick_max_decimals || !(magnitude < quick_limit))
        return exact_fixed_field(value, w, d, out);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    int decimals = d;
    if (magnitude >= cut_threshold[d])
        decimals = digits_written - decimal_length(static_cast<std::uint64_t>(magnitude));
    rounded_fixed_field((bits >> 63) != 0, round_quickly(bits, decimals), w, d, out);
}

namespace {

// One writer for each count of decimals, chosen once by d.
using FixedWriter = void (*)(double value, int w, char* out);

template <int... d>
constexpr auto plain_writers(std::integer_sequence<int, d...>) {
    return std::array<FixedWriter, sizeof...(d)>{&plain_fixed_field<d, int>...};
}

constexpr auto plain_fixed_writers =
    plain_writers(std::make_integer_sequence<int, quick_max_decimals + 1>{});

} // namespace

void fixed_field(double value, int w, int d, char* out) {
    if (d > quick_max_decimals) return general_fixed_field(value, w, d, out);
    plain_fixed_writers[static_cast<std::size_t>(d)](value, w, out);
}

void free_integer_field(std::int32_t value, char* out) {
    plain_integer(value, free_integer_width, out);
}

// Fixed form from 2^-11 up to (excluding) 1000000, and for zero and the
// subnormals, which it writes as zero; the exponent form elsewhere.
void free_real_field(double value, char* out) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if (write_special(bits, free_real_width, out)) return;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const int exponent = biased - 1023;
    const bool fixed_form = biased == 0 || (exponent >= -11 && exponent <= 18) ||
                            (exponent == 19 && std::fabs(value) < 1000000.0);
    if (fixed_form) return fixed_field(value, free_real_width, 16, out);
    write_exponent_form(value, out);
}

} // namespace textio
