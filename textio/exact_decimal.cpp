#include "textio/exact_decimal.hpp"

#include <bit>
#include <cassert>

namespace textio {

namespace {

// |value| = significand * 2^exponent, the significand a whole number below 2^53.
struct BinaryValue {
    std::uint64_t significand;
    int exponent;
};

BinaryValue split_binary(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074}; // zero and the subnormals
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// A whole number in groups of nine decimal digits, least significant group
// first; large enough for 2^53 * 5^1074 and for 2^1024.
class DecimalNumber {
public:
    explicit DecimalNumber(std::uint64_t value) {
        while (value != 0) {
            groups_[size_++] = static_cast<std::uint32_t>(value % group_base);
            value /= group_base;
        }
    }

    // factor <= 5^13 or 2^31, so that group * factor + carry stays in 64 bits.
    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            const std::uint64_t product = std::uint64_t{groups_[i]} * factor + carry;
            groups_[i] = static_cast<std::uint32_t>(product % group_base);
            carry = product / group_base;
        }
        while (carry != 0) {
            assert(size_ < max_groups);
            groups_[size_++] = static_cast<std::uint32_t>(carry % group_base);
            carry /= group_base;
        }
    }

    void multiply_by_power_of_two(int count) {
        for (; count >= 31; count -= 31) multiply(std::uint32_t{1} << 31);
        if (count > 0) multiply(std::uint32_t{1} << count);
    }

    void multiply_by_power_of_five(int count) {
        constexpr std::uint32_t five_to_13 = 1220703125;
        for (; count >= 13; count -= 13) multiply(five_to_13);
        std::uint32_t rest = 1;
        for (; count > 0; --count) rest *= 5;
        if (rest > 1) multiply(rest);
    }

    // Writes the decimal digits (values 0..9), most significant first, without
    // leading zeros; returns how many. Zero has no digits.
    int write_digits(char* out) const {
        int count = 0;
        for (int i = size_ - 1; i >= 0; --i) {
            char group[9];
            std::uint32_t value = groups_[i];
            for (int k = 8; k >= 0; --k) {
                group[k] = static_cast<char>(value % 10);
                value /= 10;
            }
            int first = 0;
            if (i == size_ - 1) // the leading group carries no leading zeros
                while (first < 8 && group[first] == 0) ++first;
            for (int k = first; k < 9; ++k) out[count++] = group[k];
        }
        return count;
    }

    static constexpr int max_groups = 86;

private:
    static constexpr std::uint32_t group_base = 1000000000;

    std::uint32_t groups_[max_groups];
    int size_ = 0;
};

} // namespace

// m * 2^e with e >= 0 is the whole number m * 2^e. With e < 0 it is
// m * 5^-e / 10^-e: the digits of the whole number m * 5^-e with the point
// -e places from the right.
ExactDecimal::ExactDecimal(double value) {
    const BinaryValue binary = split_binary(value);
    DecimalNumber number(binary.significand);
    if (binary.exponent >= 0) {
        number.multiply_by_power_of_two(binary.exponent);
        lowest_place_ = 0;
    } else {
        number.multiply_by_power_of_five(-binary.exponent);
        lowest_place_ = binary.exponent;
    }
    static_assert(DecimalNumber::max_groups * 9 <= max_digits);
    count_ = number.write_digits(digits_);
}

int ExactDecimal::digit(int place) const {
    if (place < lowest_place_ || place > leading_place()) return 0;
    return digits_[leading_place() - place];
}

std::uint64_t ExactDecimal::rounded(int decimals) const {
    std::uint64_t result = 0;
    for (int place = leading_place(); place >= -decimals; --place)
        result = result * 10 + static_cast<std::uint64_t>(digit(place));
    // The digits are exact: the remainder is at least one half of the last
    // unit exactly when the next digit is 5 or more.
    if (digit(-decimals - 1) >= 5) ++result;
    return result;
}

} // namespace textio
