#include "textio/fixed.hpp"

#include "textio/exact_decimal.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace textio {

namespace {

__extension__ typedef unsigned __int128 uint128;

// A field carries at most this many significant digits; the ones behind are
// written as 0.
constexpr int significant_digits = 16;

constexpr std::uint64_t power_of_ten[20] = {1u,
                                            10u,
                                            100u,
                                            1000u,
                                            10000u,
                                            100000u,
                                            1000000u,
                                            10000000u,
                                            100000000u,
                                            1000000000u,
                                            10000000000u,
                                            100000000000u,
                                            1000000000000u,
                                            10000000000000u,
                                            100000000000000u,
                                            1000000000000000u,
                                            10000000000000000u,
                                            100000000000000000u,
                                            1000000000000000000u,
                                            10000000000000000000u};

// The same powers as doubles; every one of them is exact.
constexpr double power_of_ten_real[17] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                                          1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

constexpr char digit_pairs[] = "00010203040506070809"
                               "10111213141516171819"
                               "20212223242526272829"
                               "30313233343536373839"
                               "40414243444546474849"
                               "50515253545556575859"
                               "60616263646566676869"
                               "70717273747576777879"
                               "80818283848586878889"
                               "90919293949596979899";

int decimal_length(std::uint64_t n) {
    if (n == 0) return 0;
    const int guess = (static_cast<int>(std::bit_width(n)) * 1233) >> 12; // log10(2) ~ 1233 / 4096
    return guess + (n >= power_of_ten[guess] ? 1 : 0);
}

void write_4_digits(std::uint32_t n, char* out) {
    std::memcpy(out, digit_pairs + 2 * (n / 100), 2);
    std::memcpy(out + 2, digit_pairs + 2 * (n % 100), 2);
}

void write_8_digits(std::uint32_t n, char* out) {
    write_4_digits(n / 10000, out);
    write_4_digits(n % 10000, out + 4);
}

// n < 10^17 as exactly 17 digits, leading zeros included: the same few
// independent steps for every value, where a digit-by-digit loop would be one
// long chain of divisions.
constexpr int rounded_digits = 17;

void write_17_digits(std::uint64_t n, char* out) {
    const std::uint64_t high = n / 100000000; // below 10^9
    out[0] = static_cast<char>('0' + high / 100000000);
    write_8_digits(static_cast<std::uint32_t>(high % 100000000), out + 1);
    write_8_digits(static_cast<std::uint32_t>(n % 100000000), out + 9);
}

// Writes the decimal digits of n so that they end just before `end`; returns
// the first one. Zero writes nothing.
char* write_digits_backward(std::uint64_t n, char* end) {
    while (n >= 100) {
        const auto pair = static_cast<unsigned>(n % 100);
        n /= 100;
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * pair, 2);
    }
    if (n >= 10) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * n, 2);
    } else if (n > 0) {
        *--end = static_cast<char>('0' + n);
    }
    return end;
}

// Most of these runs are empty on the common lines; skipping them is worth
// more than the branch.
void put_repeated(char*& p, char c, int count) {
    if (count <= 0) return;
    std::memset(p, c, static_cast<std::size_t>(count));
    p += count;
}

void put(char*& p, const char* from, int count) {
    std::memcpy(p, from, static_cast<std::size_t>(count));
    p += count;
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

// The magnitude rounded for the field: units * 10^-decimals, with
// decimals <= d. When decimals < d, the significant-digit limit cut the value
// and the d - decimals digits behind are zeros; a negative decimals puts
// zeros in front of the point too.
struct Rounded {
    std::uint64_t units;
    int decimals;
};

// The quick route: |value| below 10^16 and d <= 17, so that the scaled
// significand fits in 128 bits and the rounded result in 64.
constexpr double quick_limit = 1e16;
constexpr int quick_max_decimals = 17;

// significand * 2^exponent * 10^decimals rounded half away from zero, where
// the result is known to be at most 10^16 and decimals <= 17.
std::uint64_t scale_and_round(std::uint64_t significand, int exponent, int decimals) {
    if (exponent >= 0) return (significand << exponent) * power_of_ten[decimals];
    const int shift = -exponent;
    const uint128 scaled = uint128{significand} * power_of_ten[decimals]; // below 2^110
    if (shift > 111) return 0; // below a quarter of a unit
    const uint128 whole = scaled >> shift;
    const uint128 remainder = scaled - (whole << shift);
    const uint128 half = uint128{1} << (shift - 1);
    return static_cast<std::uint64_t>(whole) + (remainder >= half ? 1 : 0);
}

Rounded round_quickly(std::uint64_t bits, double magnitude, int d) {
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0 && fraction == 0) return {0, d};
    const std::uint64_t significand = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int exponent = biased == 0 ? -1074 : biased - 1075;

    // The limit cuts the field when the value has more than 16 - d digits in
    // front of the point (d = 17: from one tenth on). Every 10^k used here is
    // an exact double, and so is the comparison; 0.1 as a double lies just
    // above one tenth with no double in between, so that comparison is exact
    // as well.
    int decimals = d;
    const int free_digits = significant_digits - d;
    const double threshold = free_digits >= 0 ? power_of_ten_real[free_digits] : 0.1;
    if (magnitude >= threshold) {
        int integer_digits = 0; // 10^(integer_digits - 1) <= magnitude < 10^integer_digits
        while (integer_digits < significant_digits &&
               magnitude >= power_of_ten_real[integer_digits])
            ++integer_digits;
        decimals = significant_digits - integer_digits;
    }
    return {scale_and_round(significand, exponent, decimals), decimals};
}

Rounded round_exactly(double value, int d) {
    const ExactDecimal exact(value);
    if (exact.is_zero()) return {0, d};
    const int integer_digits = exact.leading_place() + 1; // 0 or less below 1
    const int decimals = std::min(d, significant_digits - integer_digits);
    return {exact.rounded(decimals), decimals};
}

// Sign, integer part ("0" when zero), point, d decimals, right-aligned in w.
void write_fixed(bool negative, Rounded r, int w, int d, char* out) {
    // r.units split at the point: the integer part is its digits in front of
    // the last max(decimals, 0), and zeros behind them for a negative
    // decimals; the decimals are those last digits (the zeros in front of a
    // short value's digits come with the 17 written) and the zeros of a cut
    // value behind them.
    char digits[rounded_digits];
    write_17_digits(r.units, digits);
    const char* const digits_end = digits + rounded_digits;
    const int own_decimals = std::max(r.decimals, 0);
    const int integer_digits = std::max(decimal_length(r.units) - own_decimals, 0);
    const int integer_zeros = r.decimals < 0 ? -r.decimals : 0;
    const int buffered_decimals = std::min(own_decimals, rounded_digits);
    const int leading_decimal_zeros = own_decimals - buffered_decimals;
    const int trailing_zeros = d - own_decimals;

    const bool zero_integer = integer_digits == 0;
    const bool minus = negative && r.units != 0; // a value rounded to zero has no sign
    int length = (minus ? 1 : 0) + (zero_integer ? 1 : integer_digits + integer_zeros) + 1 + d;
    bool write_zero = zero_integer;
    if (length > w) {
        // One column short: a value below 1 begins with the point instead.
        if (length != w + 1 || !zero_integer) return fill_asterisks(w, out);
        write_zero = false;
        --length;
    }

    char* p = out;
    put_repeated(p, ' ', w - length);
    if (minus) *p++ = '-';
    if (write_zero) *p++ = '0';
    put(p, digits_end - own_decimals - integer_digits, integer_digits);
    put_repeated(p, '0', integer_zeros);
    *p++ = '.';
    put_repeated(p, '0', leading_decimal_zeros);
    put(p, digits_end - buffered_decimals, buffered_decimals);
    put_repeated(p, '0', trailing_zeros);
}

// Exponent form of the free-form real: 16 significant digits as one digit,
// the point, 15 digits and a 0, then "D", the exponent's sign and three digits.
void write_exponent_form(double value, char* out) {
    const ExactDecimal exact(value);
    int exponent = exact.leading_place();
    std::uint64_t units = exact.rounded(significant_digits - 1 - exponent);
    if (units == power_of_ten[significant_digits]) { // 9.99...95 went up to 10
        units = power_of_ten[significant_digits - 1];
        ++exponent;
    }
    char text[free_real_width];
    char* p = text;
    if (std::signbit(value)) *p++ = '-';
    char digits[significant_digits];
    write_digits_backward(units, digits + significant_digits);
    *p++ = digits[0];
    *p++ = '.';
    std::memcpy(p, digits + 1, significant_digits - 1);
    p += significant_digits - 1;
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

void write_integer(std::int32_t value, int w, char* out) {
    const bool negative = value < 0;
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char digits[12];
    char* const end = digits + sizeof digits;
    char* first = write_digits_backward(magnitude, end);
    if (first == end) *--first = '0';
    if (negative) *--first = '-';
    const auto length = static_cast<int>(end - first);
    if (length > w) return fill_asterisks(w, out);
    std::memset(out, ' ', static_cast<std::size_t>(w - length));
    std::memcpy(out + w - length, first, static_cast<std::size_t>(length));
}

} // namespace

void integer_field(std::int32_t value, int w, char* out) {
    write_integer(value, w, out);
}

void fixed_field(double value, int w, int d, char* out) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if (write_special(bits, w, out)) return;
    const double magnitude = std::fabs(value);
    const Rounded r = magnitude < quick_limit && d <= quick_max_decimals
                          ? round_quickly(bits, magnitude, d)
                          : round_exactly(value, d);
    write_fixed(std::signbit(value), r, w, d, out);
}

void exact_fixed_field(double value, int w, int d, char* out) {
    if (write_special(std::bit_cast<std::uint64_t>(value), w, out)) return;
    write_fixed(std::signbit(value), round_exactly(value, d), w, d, out);
}

void free_integer_field(std::int32_t value, char* out) {
    write_integer(value, free_integer_width, out);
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
