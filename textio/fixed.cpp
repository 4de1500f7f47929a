#include "textio/fixed.hpp"

#include "textio/exact_decimal.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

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

// From this magnitude on, a field of d decimals (d <= 17) has more than 16
// digits and is cut at the 16th: 10^(16 - d). Every one of them is an exact
// double; 0.1 as a double lies just above one tenth with no double in
// between, so that the comparison with it is exact as well.
constexpr double cut_threshold[18] = {1e16, 1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8,
                                      1e7,  1e6,  1e5,  1e4,  1e3,  1e2,  1e1,  1e0, 0.1};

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

// The count of decimal digits of n; 0 for zero.
int decimal_length(std::uint64_t n) {
    const int guess = (static_cast<int>(std::bit_width(n)) * 1233) >> 12; // log10(2) ~ 1233 / 4096
    return guess + (n >= power_of_ten[guess] ? 1 : 0);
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

// n < 10^8 as exactly eight digits, from the front: n / 10^6 as a binary
// fixed-point number with 32 bits behind the point, whose whole part is the
// first pair; each multiplication of the part behind the point by 100 moves
// the next pair in front of it, exactly. The start, floor(n * m / 2^16) + 1
// with m = ceil(2^48 / 10^6), lies above n * 2^32 / 10^6 by less than
// 2^32 / 10^6 * 10^-6 for every n < 10^8 (n * (m - 2^48 / 10^6) / 2^16 is
// below 0.1, and the + 1), too little to reach the next pair at any step.
[[gnu::always_inline]] inline void write_8_digits(std::uint32_t n, char* out) {
    constexpr std::uint64_t m = 281474977; // ceil(2^48 / 10^6)
    std::uint64_t y = ((n * m) >> 16) + 1;
    std::memcpy(out, digit_pairs + 2 * (y >> 32), 2);
    y = (y & 0xffffffff) * 100;
    std::memcpy(out + 2, digit_pairs + 2 * (y >> 32), 2);
    y = (y & 0xffffffff) * 100;
    std::memcpy(out + 4, digit_pairs + 2 * (y >> 32), 2);
    y = (y & 0xffffffff) * 100;
    std::memcpy(out + 6, digit_pairs + 2 * (y >> 32), 2);
}

// Four digits of n < 10^4 in front of `end`, as two pairs.
char* write_4_digits_backward(std::uint32_t n, char* end) {
    end -= 4;
    std::memcpy(end, digit_pairs + 2 * (n / 100), 2);
    std::memcpy(end + 2, digit_pairs + 2 * (n % 100), 2);
    return end;
}

// Writes n < 10^count as exactly `count` digits (count <= 20), leading zeros
// included, so that they end just before `end`; returns the first one.
// Groups of eight from the back while eight or more are left; the last
// seven or fewer by four, two and one in 32-bit arithmetic.
[[gnu::always_inline]] inline char* write_digits_backward(std::uint64_t n, int count, char* end) {
    for (; count >= 8; count -= 8) {
        end -= 8;
        write_8_digits(static_cast<std::uint32_t>(n % 100000000), end);
        n /= 100000000;
    }
    auto rest = static_cast<std::uint32_t>(n); // below 10^7 now
    if (count >= 4) {
        end = write_4_digits_backward(rest % 10000, end);
        rest /= 10000;
        count -= 4;
    }
    if (count >= 2) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * (rest % 100), 2);
        rest /= 100;
        count -= 2;
    }
    if (count > 0) *--end = static_cast<char>('0' + rest);
    return end;
}

// A run of one character in front of `end`; returns its first column. The
// runs of a field (zeros of a cut value, blanks past the eighth column) are
// empty on almost every line.
char* write_backward(char c, int count, char* end) {
    for (; count > 0; --count) *--end = c;
    return end;
}

// Sets the first min(w, 8) columns blank with one or two stores of a fixed
// size (overlapping for w < 8); returns the end of what is blank. Fields
// narrower than four columns are left alone.
const char* blank_front(int w, char* out) {
    if (w >= 8) {
        std::memcpy(out, "        ", 8);
        return out + 8;
    }
    if (w >= 4) {
        std::memcpy(out, "    ", 4);
        std::memcpy(out + w - 4, "    ", 4);
        return out + w;
    }
    return out;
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

// The magnitude rounded for the field, split at the point. In front of it:
// the digits of `whole`, then `integer_zeros` zeros (a value beyond 10^16 cut
// at its 16th significant digit). Behind it: `fraction` as exactly
// `fraction_digits` digits, then zeros up to d (where the significant-digit
// limit cut the value).
struct Rounded {
    std::uint64_t whole = 0;
    int integer_zeros = 0;
    std::uint64_t fraction = 0;
    int fraction_digits = 0;
};

// The quick route: |value| below 10^16 and d <= 17, so that the part behind
// the point scaled by 10^d fits in 128 bits and the whole number in 64.
constexpr double quick_limit = 1e16;
constexpr int quick_max_decimals = fixed_max_template_decimals;

// The magnitude of a finite value below 10^16 rounded half away from zero to
// `decimals` decimals (decimals <= 17).
[[gnu::always_inline]] inline Rounded round_quickly(std::uint64_t bits, int decimals) {
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction_bits = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t significand =
        biased == 0 ? fraction_bits : fraction_bits | (std::uint64_t{1} << 52);
    const int exponent = biased == 0 ? -1074 : biased - 1075;

    // significand * 2^exponent is a whole number, or whole + part / 2^shift
    // with part < 2^shift. Rounded half away from zero at 10^-decimals, the
    // part is part * 10^decimals / 2^shift plus one half, cut to a whole
    // number. For shift < 64 the part, moved up to bit 64, is a 64-bit binary
    // fraction: times 10^decimals, the upper 64 bits of the product are the
    // digits behind the point and the lower 64 the rest, at least one half
    // when their top bit is set. A smaller value takes the 128-bit product
    // (below 2^110) shifted. A carry out of the decimals (0.9999 to 1.000)
    // goes to the whole number.
    Rounded r;
    r.fraction_digits = decimals;
    if (exponent >= 0) {
        r.whole = significand << exponent;
        return r;
    }
    const int shift = -exponent;
    const std::uint64_t unit = power_of_ten[decimals];
    if (shift < 64) {
        r.whole = significand >> shift;
        const uint128 product = uint128{significand << (64 - shift)} * unit;
        r.fraction =
            static_cast<std::uint64_t>(product >> 64) + (static_cast<std::uint64_t>(product) >> 63);
    } else if (shift <= 110) {
        const uint128 scaled = uint128{significand} * unit;
        r.fraction = static_cast<std::uint64_t>(((scaled >> (shift - 1)) + 1) >> 1);
    } // else below half a unit of the last decimal
    if (r.fraction == unit) {
        r.fraction = 0;
        ++r.whole;
    }
    return r;
}

Rounded round_exactly(double value, int d) {
    const ExactDecimal exact(value);
    Rounded r;
    r.fraction_digits = d;
    if (exact.is_zero()) return r;
    const int integer_digits = exact.leading_place() + 1; // 0 or less below 1
    const int decimals = std::min(d, significant_digits - integer_digits);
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
void write_fixed(bool negative, const Rounded& r, int w, int d, char* out) {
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

// Iw, written from the last column to the first like Fw.d.
void write_integer(std::int32_t value, int w, char* out) {
    const bool negative = value < 0;
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // The columns left for the digits; zero has one, "0".
    const int room = w - (negative ? 1 : 0);
    if (room < 1 || (room < 10 && magnitude >= power_of_ten[room])) return fill_asterisks(w, out);
    const char* const blanked = blank_front(w, out);
    char* p = write_digits_backward(magnitude, out + w);
    if (magnitude == 0) *--p = '0';
    if (negative) *--p = '-';
    if (p > blanked) write_backward(' ', static_cast<int>(p - blanked), p);
}

} // namespace

void integer_field(std::int32_t value, int w, char* out) {
    write_integer(value, w, out);
}

void exact_fixed_field(double value, int w, int d, char* out) {
    if (write_special(std::bit_cast<std::uint64_t>(value), w, out)) return;
    write_fixed(std::signbit(value), round_exactly(value, d), w, d, out);
}

namespace {

// Fw.d by the split of the magnitude at the point, for every value and field:
// a value of more than 16 - d digits in front of the point (d = 17: from one
// tenth on) cut at its 16th significant digit, a field too narrow for the
// value. Below 10^16 the whole number in front of the point has as many
// digits as the value itself.
void general_fixed_field(double value, int w, int d, char* out) {
    const double magnitude = std::fabs(value);
    // Not-a-number and infinity fail the comparison and go the exact way.
    if (d > quick_max_decimals || !(magnitude < quick_limit))
        return exact_fixed_field(value, w, d, out);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    int decimals = d;
    if (magnitude >= cut_threshold[d])
        decimals = significant_digits - decimal_length(static_cast<std::uint64_t>(magnitude));
    write_fixed((bits >> 63) != 0, round_quickly(bits, decimals), w, d, out);
}

} // namespace

// The fields of a run's lines: a finite value of at most 16 - d digits in
// front of the point, all of it and its sign fitting the field. One writer for
// each count of decimals, chosen by d once (by the layout when it is compiled,
// or by fixed_field(value, w, d, out)), so that the scaling by 10^d and
// the digits behind the point are written without looking at their count;
// the blanks in front are the first eight columns set at once.
template <int d>
requires(d >= 0 && d <= fixed_max_template_decimals) void fixed_field(double value, int w,
                                                                      char* out) {
    const double magnitude = std::fabs(value);
    if (!(magnitude < cut_threshold[d])) return general_fixed_field(value, w, d, out);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const Rounded r = round_quickly(bits, d);
    const bool minus = (bits >> 63) != 0 && (r.whole != 0 || r.fraction != 0); // zero has no sign
    // The columns in front of the point; the whole number fits them when it
    // is below 10^room ("0" takes one). Below the cut it has at most 16
    // digits, so a room of 17 or more always holds it.
    const int room = w - d - 1 - (minus ? 1 : 0);
    if (room < 1 || (room <= significant_digits && r.whole >= power_of_ten[room]))
        return general_fixed_field(value, w, d, out);
    const char* const blanked = blank_front(w, out);
    char* p = write_digits_backward(r.fraction, d, out + w);
    *--p = '.';
    p = write_digits_backward(r.whole, p);
    if (r.whole == 0) *--p = '0';
    if (minus) *--p = '-';
    if (p > blanked) write_backward(' ', static_cast<int>(p - blanked), p);
}

template void fixed_field<0>(double, int, char*);
template void fixed_field<1>(double, int, char*);
template void fixed_field<2>(double, int, char*);
template void fixed_field<3>(double, int, char*);
template void fixed_field<4>(double, int, char*);
template void fixed_field<5>(double, int, char*);
template void fixed_field<6>(double, int, char*);
template void fixed_field<7>(double, int, char*);
template void fixed_field<8>(double, int, char*);
template void fixed_field<9>(double, int, char*);
template void fixed_field<10>(double, int, char*);
template void fixed_field<11>(double, int, char*);
template void fixed_field<12>(double, int, char*);
template void fixed_field<13>(double, int, char*);
template void fixed_field<14>(double, int, char*);
template void fixed_field<15>(double, int, char*);
template void fixed_field<16>(double, int, char*);
template void fixed_field<17>(double, int, char*);

namespace {

using FixedWriter = void (*)(double value, int w, char* out);

template <int... d>
constexpr auto plain_writers(std::integer_sequence<int, d...>) {
    return std::array<FixedWriter, sizeof...(d)>{&fixed_field<d>...};
}

constexpr auto plain_fixed_writers =
    plain_writers(std::make_integer_sequence<int, quick_max_decimals + 1>{});

} // namespace

void fixed_field(double value, int w, int d, char* out) {
    if (d > quick_max_decimals) return general_fixed_field(value, w, d, out);
    plain_fixed_writers[static_cast<std::size_t>(d)](value, w, out);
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
