// The exact decimal expansion of a double.
//
// Every finite double is a whole number times a power of two, so its decimal
// expansion ends: at most 767 significant digits, for values just above the
// smallest normal double. This is the slow route of the numeric fields, taken
// for the values and widths the quick one does not cover (huge magnitudes,
// exponent form, long decimal parts) and kept plain enough to be checked by
// reading.
#pragma once

#include <cstdint>

namespace textio {

class ExactDecimal {
public:
    // The expansion of |value|; value must be finite. Nothing is allocated.
    explicit ExactDecimal(double value);

    bool is_zero() const { return count_ == 0; }

    // The decimal place of the first significant digit: 0 for the units, -1
    // for the tenths, 2 for the hundreds. Meaningless for zero.
    int leading_place() const { return lowest_place_ + count_ - 1; }

    // The digit at decimal place `place` (same numbering); 0 outside the
    // expansion, on either side.
    int digit(int place) const;

    // |value| rounded half away from zero to `decimals` places behind the
    // point (negative: to tens, hundreds, ...), as a count of units of
    // 10^-decimals. The result must have at most 19 digits.
    std::uint64_t rounded(int decimals) const;

private:
    // 767 digits at most (2^53 * 5^1074 being the longest expansion); room for
    // whole groups of nine.
    static constexpr int max_digits = 774;

    char digits_[max_digits]; // values 0..9, most significant first
    int count_ = 0;           // significant digits held, no leading zeros
    int lowest_place_ = 0;    // decimal place of digits_[count_ - 1]
};

} // namespace textio
