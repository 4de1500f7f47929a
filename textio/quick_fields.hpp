// The quick routes of Iw and Fw.d, the fields of a run's lines, written from
// the last column to the first, in groups of digits from a table of digit
// pairs.
//
// Fw.d takes here a finite value of at most 16 - d digits in front of the
// point (d <= 17) that fits its field with its sign. The magnitude is split at
// the binary point and rounded by one 128-bit product. Everything else (a
// value cut at 16 digits, a field too narrow, the dropped leading zero,
// not-a-number, beyond 10^16) goes to the general writer of fixed.cpp, which
// gives the same characters for these fields too.
//
// The writers are templates on d, and on w where a layout is settled when the
// program is built, so that the scaling by 10^d, the digits behind the point,
// the room in front of it and the blanks cost no look at their counts.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "textio/power_of_ten.hpp"

namespace textio {

namespace quick {

__extension__ typedef unsigned __int128 uint128;

// A field carries at most this many significant digits; the ones behind are
// written as 0.
inline constexpr int digits_written = 16;

// From this magnitude on, a field of d decimals (d <= 17) has more than 16
// digits and is cut at the 16th: 10^(16 - d). Every one of them is an exact
// double; 0.1 as a double lies just above one tenth with no double in
// between, so that the comparison with it is exact as well.
inline constexpr double cut_threshold[18] = {1e16, 1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8,
                                             1e7,  1e6,  1e5,  1e4,  1e3,  1e2,  1e1,  1e0, 0.1};

inline constexpr char digit_pairs[] = "00010203040506070809"
                                      "10111213141516171819"
                                      "20212223242526272829"
                                      "30313233343536373839"
                                      "40414243444546474849"
                                      "50515253545556575859"
                                      "60616263646566676869"
                                      "70717273747576777879"
                                      "80818283848586878889"
                                      "90919293949596979899";

// The digits of a whole number below 2^32 ("0" for zero), ending just before
// `end`; returns the first one.
inline char* write_whole_backward(std::uint32_t n, char* end) {
    for (; n >= 100; n /= 100) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * (n % 100), 2);
    }
    if (n >= 10) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * n, 2);
    } else {
        *--end = static_cast<char>('0' + n);
    }
    return end;
}

// Writes the decimal digits of n so that they end just before `end`; returns
// the first one. Zero writes nothing.
inline char* write_digits_backward(std::uint64_t n, char* end) {
    if (n == 0) return end;
    // 64-bit division only while the rest does not fit 32 bits; what is left
    // then is not zero.
    for (; n > UINT32_MAX; n /= 100) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * (n % 100), 2);
    }
    return write_whole_backward(static_cast<std::uint32_t>(n), end);
}

// The same for n < 10^max_digits. In a field the room in front of the point
// bounds max_digits: below 10^9 the number takes 32-bit arithmetic alone.
template <int max_digits>
char* write_whole_backward(std::uint64_t n, char* end) {
    if constexpr (max_digits > 9) {
        if (n > UINT32_MAX) return write_digits_backward(n, end);
    }
    return write_whole_backward(static_cast<std::uint32_t>(n), end);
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
inline char* write_4_digits_backward(std::uint32_t n, char* end) {
    end -= 4;
    std::memcpy(end, digit_pairs + 2 * (n / 100), 2);
    std::memcpy(end + 2, digit_pairs + 2 * (n % 100), 2);
    return end;
}

// Writes n < 10^count as exactly `count` digits (count <= 20), leading zeros
// included, so that they end just before `end`; returns the first one.
// Groups of eight from the back while more than eight are left, then the
// last eight as they are (n is below 10^8 then); the last seven or fewer by
// four, two and one in 32-bit arithmetic.
[[gnu::always_inline]] inline char* write_digits_backward(std::uint64_t n, int count, char* end) {
    for (; count > 8; count -= 8) {
        end -= 8;
        write_8_digits(static_cast<std::uint32_t>(n % 100000000), end);
        n /= 100000000;
    }
    if (count == 8) {
        end -= 8;
        write_8_digits(static_cast<std::uint32_t>(n), end);
        return end;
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
inline char* write_backward(char c, int count, char* end) {
    for (; count > 0; --count) *--end = c;
    return end;
}

// Sets the first min(w, 8) columns blank with one or two stores of a fixed
// size (overlapping for w < 8); returns the end of what is blank. Fields
// narrower than four columns are left alone.
inline const char* blank_front(int w, char* out) {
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
inline constexpr double quick_limit = 1e16;
inline constexpr int quick_max_decimals = 17;

// The magnitude of a finite value below 10^16 rounded half away from zero to
// `decimals` decimals (decimals <= 17).
[[gnu::always_inline]] inline Rounded round_quickly(std::uint64_t bits, int decimals) {
    // A subnormal value (no exponent bits) is read as if it had the leading
    // bit of a normal one: below 2^-1022 either way, far below half a unit of
    // the 17th decimal, it rounds to zero.
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t significand =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int exponent = biased - 1075;

    // significand * 2^exponent is a whole number, or whole + part / 2^shift
    // with part < 2^shift. Rounded half away from zero at 10^-decimals, the
    // part is part * 10^decimals / 2^shift plus one half, cut to a whole
    // number. For shift < 64 the part, moved up to bit 64, is a 64-bit binary
    // fraction: times 10^decimals, the upper 64 bits of the product are the
    // digits behind the point and the lower 64 the rest, at least one half
    // when their top bit is set. A smaller value takes the 128-bit product
    // (below 2^110) shifted. A carry out of the decimals (0.9999 to 1.000)
    // goes to the whole number. The values of a run's fields, from 2^-11 up,
    // take the first branch.
    const int shift = -exponent;
    const std::uint64_t unit = power_of_ten[decimals];
    std::uint64_t whole = 0;
    std::uint64_t fraction = 0;
    if (shift > 0 && shift < 64) {
        whole = significand >> shift;
        const uint128 product = uint128{significand << (64 - shift)} * unit;
        fraction =
            static_cast<std::uint64_t>(product >> 64) + (static_cast<std::uint64_t>(product) >> 63);
        if (fraction == unit) {
            fraction = 0;
            ++whole;
        }
    } else if (shift <= 0) {
        whole = significand << exponent;
    } else if (shift <= 110) {
        // Below 2^-11: no carry into the whole number.
        const uint128 scaled = uint128{significand} * unit;
        fraction = static_cast<std::uint64_t>(((scaled >> (shift - 1)) + 1) >> 1);
    } // else below half a unit of the last decimal
    return {whole, 0, fraction, decimals};
}

// Fw.d for every value and field, defined in fixed.cpp.
void general_fixed_field(double value, int w, int d, char* out);

// The number of a field that fits: sign, whole number ("0" when zero), point
// and d decimals, ending just before `end`; returns its first column. The
// whole number is below 10^whole_digits.
template <int d, int whole_digits>
char* write_plain_number(const Rounded& r, bool minus, char* end) {
    char* p = write_digits_backward(r.fraction, d, end);
    *--p = '.';
    p = write_whole_backward<whole_digits>(r.whole, p);
    if (minus) *--p = '-';
    return p;
}

// The most digits in front of the point of a field of d decimals on the
// quick route: below the cut the whole number is below 10^(16 - d), and in
// a field of w columns it takes at most w - d - 1 of them.
template <int d>
inline constexpr int quick_whole_digits = std::max(1, digits_written - d);
template <int w, int d>
inline constexpr int field_whole_digits = std::max(1, std::min(w - d - 1, quick_whole_digits<d>));

// Fw.d of a field that fits, or the general writer. `Width` is int, or
// std::integral_constant<int, w> for a width known when the program is built.
template <int d, typename Width>
void plain_fixed_field(double value, Width width, char* out) {
    static_assert(d >= 0 && d <= quick_max_decimals);
    const int w = width;
    const double magnitude = std::fabs(value);
    if (!(magnitude < cut_threshold[d])) return general_fixed_field(value, w, d, out);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const Rounded r = round_quickly(bits, d);
    const bool minus = (bits >> 63) != 0 && (r.whole != 0 || r.fraction != 0); // zero has no sign
    // The columns in front of the point; the whole number fits them when it
    // is below 10^room ("0" takes one). Below the cut it has at most 16
    // digits, so a room of 17 or more always holds it.
    const int room = w - d - 1 - (minus ? 1 : 0);
    if (room < 1 || (room <= digits_written && r.whole >= power_of_ten[room]))
        return general_fixed_field(value, w, d, out);
    if constexpr (std::is_same_v<Width, int>) {
        // The first eight columns blank at once, any others behind the number.
        const char* const blanked = blank_front(w, out);
        char* const p = write_plain_number<d, quick_whole_digits<d>>(r, minus, out + w);
        if (p > blanked) write_backward(' ', static_cast<int>(p - blanked), p);
    } else {
        // Every column in front of the shortest number ("0." and the
        // decimals) blank at once, with stores of a size known beforehand.
        if constexpr (Width::value > d + 2) std::memset(out, ' ', Width::value - d - 2);
        write_plain_number<d, field_whole_digits<Width::value, d>>(r, minus, out + w);
    }
}

// Iw, written from the last column to the first like Fw.d.
template <typename Width>
void plain_integer(std::int32_t value, Width width, char* out) {
    const int w = width;
    const bool negative = value < 0;
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // The columns left for the digits; zero has one, "0".
    const int room = w - (negative ? 1 : 0);
    if (room < 1 || (room < 10 && magnitude >= power_of_ten[room])) {
        std::memset(out, '*', static_cast<std::size_t>(w));
        return;
    }
    if constexpr (std::is_same_v<Width, int>) {
        const char* const blanked = blank_front(w, out);
        char* p = write_whole_backward(magnitude, out + w);
        if (negative) *--p = '-';
        if (p > blanked) write_backward(' ', static_cast<int>(p - blanked), p);
    } else {
        // Every column in front of the last one blank at once, with stores of
        // a size known beforehand.
        if constexpr (Width::value > 1) std::memset(out, ' ', Width::value - 1);
        char* const p = write_whole_backward(magnitude, out + w);
        if (negative) p[-1] = '-';
    }
}

} // namespace quick

// Iw with w settled when the program is built (1 <= w <= 1024): the
// characters of integer_field(value, w, out).
template <int w>
void integer_field(std::int32_t value, char* out) {
    static_assert(w >= 1 && w <= 1024);
    quick::plain_integer(value, std::integral_constant<int, w>{}, out);
}

// Fw.d with w and d settled when the program is built (1 <= w <= 1024,
// 0 <= d < w, d <= 17): the characters of fixed_field(value, w, d, out).
template <int w, int d>
void fixed_field(double value, char* out) {
    static_assert(w >= 1 && w <= 1024 && d >= 0 && d < w);
    quick::plain_fixed_field<d>(value, std::integral_constant<int, w>{}, out);
}

} // namespace textio
