// The numeric fields: every number on a console line and in CMPLXAMP.TXT.
// Stored data sets are compared byte for byte, so each case states the exact
// characters of the field.
#include "textio/exact_decimal.hpp"
#include "textio/fixed.hpp"
#include "textio/quick_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using textio::exact_fixed_field;
using textio::fixed_field;
using textio::free_integer_field;
using textio::free_real_field;
using textio::integer_field;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Calls a field writer on a buffer with guard bytes on both sides, so that a
// field writing outside its w columns fails the test.
template <typename Write>
std::string field(int w, Write write) {
    std::string buffer(static_cast<std::size_t>(w) + 8, '#');
    write(buffer.data() + 4);
    EXPECT_EQ(buffer.substr(0, 4), "####") << "wrote in front of the field";
    EXPECT_EQ(buffer.substr(static_cast<std::size_t>(w) + 4), "####") << "wrote past the field";
    return buffer.substr(4, static_cast<std::size_t>(w));
}

std::string fixed(double v, int w, int d) {
    return field(w, [&](char* out) { fixed_field(v, w, d, out); });
}
std::string exact_fixed(double v, int w, int d) {
    return field(w, [&](char* out) { exact_fixed_field(v, w, d, out); });
}
std::string integer(std::int32_t v, int w) {
    return field(w, [&](char* out) { integer_field(v, w, out); });
}
std::string free_integer(std::int32_t v) {
    return field(textio::free_integer_width, [&](char* out) { free_integer_field(v, out); });
}
std::string free_real(double v) {
    return field(textio::free_real_width, [&](char* out) { free_real_field(v, out); });
}

// ---------------------------------------------------------------------------
// Iw and the free-form integer

struct IntegerCase {
    std::int32_t value;
    int w;
    const char* field;
};

TEST(IntegerField, RightAlignedOrAsterisks) {
    const IntegerCase cases[] = {
        {1234, 4, "1234"},
        {12345, 4, "****"},
        {-123, 4, "-123"},
        {-1234, 4, "****"}, // the minus sign needs a column too
        {100, 5, "  100"},
        {0, 4, "   0"},
        {7, 1, "7"},
        {-7, 1, "*"},
        {-2147483647 - 1, 11, "-2147483648"},
        {-2147483647 - 1, 10, "**********"},
        {2147483647, 12, "  2147483647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(integer(c.value, c.w), c.field) << "I" << c.w << " of " << c.value;
}

// The values where the count of digits changes, both signs, and the ends of
// the 32-bit range.
std::vector<std::int32_t> integers_at_powers_of_ten() {
    std::vector<std::int32_t> values = {0, -1, 2147483647, -2147483647 - 1};
    for (std::int64_t p = 1; p <= 1000000000; p *= 10) {
        for (const std::int64_t v : {p - 1, p, p + 1}) {
            values.push_back(static_cast<std::int32_t>(v));
            values.push_back(static_cast<std::int32_t>(-v));
        }
    }
    return values;
}

// Iw of v from the decimal text of the standard library: right-aligned, or
// asterisks when it does not fit.
std::string expected_integer(std::int32_t v, int w) {
    const std::string text = std::to_string(v);
    const auto width = static_cast<std::size_t>(w);
    return text.size() > width ? std::string(width, '*')
                               : std::string(width - text.size(), ' ') + text;
}

// Where the count of digits changes, in every width from 1 to 12.
TEST(IntegerField, AtEveryPowerOfTen) {
    for (const std::int32_t v : integers_at_powers_of_ten()) {
        for (int w = 1; w <= 12; ++w)
            EXPECT_EQ(integer(v, w), expected_integer(v, w)) << "I" << w << " of " << v;
    }
}

// Iw with w settled when the program is built, in the widths of the program's
// layouts and at both ends, where the count of digits changes.
template <int w>
std::string compiled_integer(std::int32_t v) {
    return field(w, [&](char* out) { textio::integer_field<w>(v, out); });
}

TEST(IntegerField, CompiledWidthsAtEveryPowerOfTen) {
    struct Width {
        int w;
        std::string (*write)(std::int32_t);
    };
    const Width widths[] = {
        {1, &compiled_integer<1>},   {2, &compiled_integer<2>},   {3, &compiled_integer<3>},
        {4, &compiled_integer<4>},   {5, &compiled_integer<5>},   {9, &compiled_integer<9>},
        {10, &compiled_integer<10>}, {11, &compiled_integer<11>}, {12, &compiled_integer<12>}};
    for (const std::int32_t v : integers_at_powers_of_ten()) {
        for (const Width& width : widths)
            EXPECT_EQ(width.write(v), expected_integer(v, width.w))
                << "compiled I" << width.w << " of " << v;
    }
}

TEST(FreeIntegerField, TwelveColumnsForEveryValue) {
    EXPECT_EQ(free_integer(100), "         100");
    EXPECT_EQ(free_integer(5), "           5");
    EXPECT_EQ(free_integer(0), "           0");
    EXPECT_EQ(free_integer(-42), "         -42");
    EXPECT_EQ(free_integer(-2147483647 - 1), " -2147483648");
}

// ---------------------------------------------------------------------------
// Fw.d

struct FixedCase {
    double value;
    int w;
    int d;
    const char* field;
};

void expect_fixed(const FixedCase& c) {
    EXPECT_EQ(fixed(c.value, c.w, c.d), c.field)
        << "F" << c.w << "." << c.d << " of " << std::hexfloat << c.value;
    // The exact route must agree on every one of them as well.
    EXPECT_EQ(exact_fixed(c.value, c.w, c.d), c.field)
        << "exact F" << c.w << "." << c.d << " of " << std::hexfloat << c.value;
}

TEST(FixedField, DocumentedExamples) {
    const FixedCase cases[] = {
        {0.125, 6, 2, "  0.13"}, // exactly half: away from zero
        {-0.125, 6, 2, " -0.13"},
        {2.675, 6, 2, "  2.67"}, // the double is 2.67499999...
        {-0.0625, 10, 3, "    -0.063"},
        {-0.004, 7, 2, "   0.00"}, // rounds to zero: no sign
        {-0.005, 7, 2, "  -0.01"},
        {9.9999, 5, 2, "10.00"},
        {0.5, 4, 3, ".500"}, // one column short: the zero goes
        {0.5, 5, 3, "0.500"},
        {-0.5, 5, 3, "-.500"},
        {12345.678, 7, 2, "*******"},
        {123.456, 15, 10, " 123.4560000000"},
        {0.1, 15, 10, "   0.1000000000"},
        {1000, 15, 10, "1000.0000000000"},
        {-1000, 15, 10, "***************"},
        {0.0, 15, 10, "   0.0000000000"},
        {-0.0, 15, 10, "   0.0000000000"},
        {inf, 15, 10, "            inf"},
        {999999.99999999, 15, 8, "999999.99999999"},
        {-0.00000000004, 15, 10, "   0.0000000000"},
        {-0.00000000005, 15, 10, "  -0.0000000001"}, // the double is just above 5e-11
    };
    for (const auto& c : cases) expect_fixed(c);
}

TEST(FixedField, RoundingAtTheLastDecimal) {
    const FixedCase cases[] = {
        {0.125, 4, 2, "0.13"},
        {0.375, 5, 2, " 0.38"},
        {-0.375, 5, 2, "-0.38"},
        {0.995, 4, 2, "0.99"},    // 0.99499999...
        {99.995, 6, 2, "100.00"}, // 99.99500000000000454...
        {0.0009765625, 15, 10, "   0.0009765625"},
        {0x1p-11, 15, 10, "   0.0004882813"}, // 0.00048828125: a tie at the 11th decimal
        {std::nextafter(0x1p-11, 0.0), 15, 10, "   0.0004882812"},
        {2.5, 3, 0, " 3."},
        {-2.5, 3, 0, "-3."},
        {3.0, 2, 0, "3."}, // the point also without decimals
        {-3.0, 2, 0, "**"},
        {9.5, 2, 0, "**"},
        {0.4, 2, 0, "0."},
        {0.4, 1, 0, "."},
        {-0.4, 2, 0, "0."},
    };
    for (const auto& c : cases) expect_fixed(c);
}

TEST(FixedField, RoundingUpAcrossAPowerOfTen) {
    const FixedCase cases[] = {
        {9.9999, 5, 2, "10.00"},
        {9.9999, 4, 2, "****"},
        {0.9999, 4, 2, "1.00"},
        {0.9999, 3, 2, "***"},
        {-0.9999, 4, 2, "****"},
        {0.996, 3, 2, "***"},
        {0.994, 3, 2, ".99"},
        {99.999, 5, 2, "*****"},
        {999.9999999999, 15, 10, " 999.9999999999"},
        {999.99999999999, 15, 10, "1000.0000000000"},
    };
    for (const auto& c : cases) expect_fixed(c);
}

TEST(FixedField, NegativeValuesRoundingToZeroHaveNoSign) {
    const FixedCase cases[] = {
        {-0.0004, 4, 3, ".000"}, // 0.000 is one column too wide
        {-0.0004, 6, 3, " 0.000"},
        {-0.0006, 5, 3, "-.001"},
        {-0.001, 5, 2, " 0.00"},
        {-1e-300, 15, 10, "   0.0000000000"},
        {-std::numeric_limits<double>::denorm_min(), 25, 16, "       0.0000000000000000"},
        {-0.49, 3, 0, " 0."},
    };
    for (const auto& c : cases) expect_fixed(c);
}

TEST(FixedField, SixteenSignificantDigitsAtMost) {
    const FixedCase cases[] = {
        {999999.9999, 25, 16, "  999999.9999000001000000"}, // 999999.99990000005...
        {123.456, 25, 16, "     123.4560000000000000"},
        {123456789012345.67, 18, 2, "123456789012345.70"}, // ...345.671875 cut at one decimal
        {1e15, 20, 3, "1000000000000000.000"},
        {1e16, 20, 2, "10000000000000000.00"},
        {1e23, 30, 1, "     99999999999999990000000.0"}, // 99999999999999991611392
        // d = 17: a value from one tenth on has its first digit in front of the 17th.
        {0.1, 20, 17, " 0.10000000000000000"},
        {std::nextafter(0.1, 0.0), 20, 17, " 0.09999999999999999"}, // 0.0999999999999999916...
        {0.01, 20, 17, " 0.01000000000000000"},
        // Leading zeros behind the point are not significant.
        {1.2345678901234567e-5, 30, 25, "   0.0000123456789012345700000"},
    };
    for (const auto& c : cases) expect_fixed(c);
}

TEST(FixedField, ExtremeMagnitudes) {
    // DBL_MAX is 17976931348623157081...: 16 digits, rounded up, then zeros.
    const std::string dbl_max = "1797693134862316" + std::string(293, '0') + ".00";
    EXPECT_EQ(fixed(std::numeric_limits<double>::max(), 312, 2), dbl_max);
    EXPECT_EQ(fixed(-std::numeric_limits<double>::max(), 313, 2), "-" + dbl_max);
    EXPECT_EQ(fixed(std::numeric_limits<double>::max(), 311, 2), std::string(311, '*'));

    // The smallest subnormal, 4.9406564584124654e-324, to its 16th digit.
    const std::string tiny =
        "0." + std::string(323, '0') + "4940656458412465" + std::string(340 - 323 - 16, '0');
    EXPECT_EQ(fixed(std::numeric_limits<double>::denorm_min(), 342, 340), tiny);
    // At 330 decimals only seven of its digits are left: 4940656|4...
    EXPECT_EQ(fixed(std::numeric_limits<double>::denorm_min(), 332, 330),
              "0." + std::string(323, '0') + "4940656");
    EXPECT_EQ(fixed(std::numeric_limits<double>::denorm_min(), 25, 16),
              "       0.0000000000000000");

    // 2.2250738585072014e-308, the smallest normal double.
    const std::string smallest_normal =
        "0." + std::string(307, '0') + "2225073858507201" + std::string(7, '0');
    EXPECT_EQ(fixed(std::numeric_limits<double>::min(), 332, 330), smallest_normal);
}

// The blanks in front of a short number, in narrow and in wide fields: every
// column from the first to the sign or the first digit is a blank.
TEST(FixedField, BlanksInFrontOfShortNumbers) {
    const FixedCase cases[] = {
        {5.0, 4, 0, "  5."},
        {5.0, 5, 0, "   5."},
        {5.0, 7, 0, "     5."},
        {-5.0, 7, 0, "    -5."},
        {0.25, 7, 1, "    0.3"},
        {5.0, 8, 0, "      5."},
        {-5.0, 9, 0, "      -5."},
        {5.0, 12, 0, "          5."},
        {-0.5, 20, 2, "               -0.50"},
        {7.0, 40, 1, "                                     7.0"},
    };
    for (const auto& c : cases) expect_fixed(c);
}

TEST(FixedField, NotANumberAndInfinityBySignBit) {
    const FixedCase cases[] = {
        {inf, 15, 10, "            inf"},
        {-inf, 15, 10, "           -inf"},
        {-inf, 4, 1, "-inf"},
        {-inf, 3, 1, "***"},
        {nan, 3, 0, "nan"},
        {std::copysign(nan, -1.0), 5, 2, " -nan"},
        {std::copysign(nan, -1.0), 3, 2, "***"},
        {std::copysign(inf, 1.0), 2, 1, "**"},
    };
    for (const auto& c : cases) expect_fixed(c);
#if defined(__x86_64__) || defined(__i386__)
    // The processor's not-a-number of an invalid operation has its sign bit set.
    volatile double zero = 0.0;
    EXPECT_EQ(fixed(zero / zero, 15, 10), "           -nan");
#endif
}

// ---------------------------------------------------------------------------
// Free-form real

struct FreeRealCase {
    double value;
    const char* field;
};

TEST(FreeRealField, FixedAndExponentForms) {
    const FreeRealCase cases[] = {
        {0.1, "       0.1000000000000000"},         {123.456, "     123.4560000000000000"},
        {-12.5, "     -12.5000000000000000"},       {1000000, "  1.0000000000000000D+006"},
        {0.0004, "  4.0000000000000000D-004"},      {-0.00000025, " -2.5000000000000000D-007"},
        {-0.0, "       0.0000000000000000"},        {0.0, "       0.0000000000000000"},
        {999999.9999, "  999999.9999000001000000"}, {45.0, "      45.0000000000000000"},
        {1.5, "       1.5000000000000000"},         {12.3, "      12.3000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(free_real(c.value), c.field) << std::hexfloat << c.value;
}

TEST(FreeRealField, ChoiceOfFormAtItsLimits) {
    const FreeRealCase cases[] = {
        {0x1p-11, "       0.0004882812500000"},
        {std::nextafter(0x1p-11, 0.0), "  4.8828124999999990D-004"},
        {-0x1p-11, "      -0.0004882812500000"},
        {0x1p19, "  524288.0000000000000000"},
        {std::nextafter(1000000.0, 0.0), "  999999.9999999999000000"},
        {std::nextafter(0x1p20, 0.0), "  1.0485760000000000D+006"}, // e = 19 but above 1000000
        {std::numeric_limits<double>::denorm_min(), "       0.0000000000000000"},
        {-std::numeric_limits<double>::denorm_min(), "       0.0000000000000000"},
        {std::nextafter(std::numeric_limits<double>::min(), 0.0), "       0.0000000000000000"},
        {std::numeric_limits<double>::min(), "  2.2250738585072010D-308"},
        {std::numeric_limits<double>::max(), "  1.7976931348623160D+308"},
        {-std::numeric_limits<double>::max(), " -1.7976931348623160D+308"},
        {1e100, "  1.0000000000000000D+100"},
        {1e-100, "  1.0000000000000000D-100"},
        {1e-305, "  1.0000000000000000D-305"}, // 9.99999999999999996e-306 goes up to 10
        {1e23, "  9.9999999999999990D+022"},
        {inf, "                      inf"},
        {-inf, "                     -inf"},
        {nan, "                      nan"},
        {std::copysign(nan, -1.0), "                     -nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(free_real(c.value), c.field) << std::hexfloat << c.value;
}

// A message record is its texts and number fields side by side, with nothing
// in between: the blanks in front of a number are the field's own.
TEST(FreeFormRecord, NumbersJoinTheirTextWithoutSeparator) {
    EXPECT_EQ("Too many files (angles) MAXAZ=" + free_integer(100),
              "Too many files (angles) MAXAZ=         100");
    EXPECT_EQ("LINE NUMBER IS " + free_integer(5), "LINE NUMBER IS            5");
    const std::string angle =
        "No reference for angle" + free_real(45.0) + " height" + free_real(1.5);
    EXPECT_EQ(angle,
              "No reference for angle      45.0000000000000000 height       1.5000000000000000");
    EXPECT_EQ(angle.size(), 79u);
    EXPECT_EQ("No reference for angle" + free_real(0.0) + " height" + free_real(12.3),
              "No reference for angle       0.0000000000000000 height      12.3000000000000000");
}

// ---------------------------------------------------------------------------
// Cross-checks over many doubles

// The exact expansion of |v| with 1100 decimals, from the standard library's
// own fixed conversion (exact when given enough decimals): a reference that
// shares nothing with the code under test.
std::string library_expansion(double v) {
    static char buffer[1500];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v), std::chars_format::fixed, 1100);
    return std::string(buffer, result.ptr);
}

// Fw.d from the library's exact expansion, by plain string arithmetic.
std::string reference_fixed(double v, int w, int d) {
    if (!std::isfinite(v)) {
        std::string text =
            std::string(std::signbit(v) ? "-" : "") + (std::isnan(v) ? "nan" : "inf");
        if (static_cast<int>(text.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
        return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
    }
    const std::string expansion = library_expansion(v);
    const auto point = expansion.find('.');
    const std::string digits = expansion.substr(0, point) + expansion.substr(point + 1);
    const int integer_length = static_cast<int>(point);
    const auto first_nonzero = digits.find_first_not_of('0');
    int decimals = d;
    if (first_nonzero != std::string::npos) {
        const int digits_before_point = integer_length - static_cast<int>(first_nonzero);
        decimals = std::min(d, 16 - digits_before_point);
    }
    const int kept = integer_length + decimals; // at least 1: see the 16-digit rule
    std::string result = digits.substr(0, static_cast<std::size_t>(kept));
    const char next = kept < static_cast<int>(digits.size()) ? digits[kept] : '0';
    int shown_integer_length = integer_length;
    if (next >= '5') {
        int i = kept - 1;
        while (i >= 0 && result[i] == '9') result[i--] = '0';
        if (i >= 0) {
            ++result[i];
        } else {
            result.insert(result.begin(), '1');
            ++shown_integer_length;
        }
    }
    result.append(static_cast<std::size_t>(d - decimals), '0');
    std::string whole = result.substr(0, static_cast<std::size_t>(shown_integer_length));
    const std::string fraction = result.substr(static_cast<std::size_t>(shown_integer_length));
    const bool is_zero = result.find_first_not_of('0') == std::string::npos;
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    const std::string sign = std::signbit(v) && !is_zero ? "-" : "";
    std::string form = sign + (whole.empty() ? "0" : whole) + "." + fraction;
    if (static_cast<int>(form.size()) == w + 1 && whole.empty()) form = sign + "." + fraction;
    if (static_cast<int>(form.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - form.size(), ' ') + form;
}

TEST(ExactDecimal, DigitsMatchTheLibrarysExactExpansion) {
    std::mt19937_64 random(20240611);
    std::vector<double> values = {0.1,
                                  1.0,
                                  1e23,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::nextafter(std::numeric_limits<double>::min(), 0.0)};
    for (int i = 0; i < 3000; ++i) {
        double v = std::bit_cast<double>(random());
        if (std::isfinite(v)) values.push_back(v);
    }
    for (const double v : values) {
        const textio::ExactDecimal exact(v);
        const std::string expansion = library_expansion(v);
        const auto point = static_cast<int>(expansion.find('.'));
        const std::string digits = expansion.substr(0, point) + expansion.substr(point + 1);
        const auto first = static_cast<int>(digits.find_first_not_of('0'));
        ASSERT_EQ(exact.leading_place(), point - 1 - first) << std::hexfloat << v;
        for (int i = first; i < static_cast<int>(digits.size()); ++i)
            ASSERT_EQ(exact.digit(point - 1 - i), digits[i] - '0')
                << std::hexfloat << v << " at place " << point - 1 - i;
        EXPECT_EQ(exact.digit(exact.leading_place() + 1), 0);
    }
}

// The formats of the program's layouts and of the free-form real; narrow ones
// where the dropped zero and the asterisks come into play; wide ones where
// nothing is hidden behind asterisks.
struct Format {
    int w;
    int d;
};
constexpr Format formats[] = {{15, 10}, {10, 3}, {7, 2},   {15, 8}, {10, 2}, {9, 2},
                              {5, 2},   {4, 3},  {25, 16}, {3, 1},  {2, 0},  {12, 11},
                              {20, 0},  {30, 5}, {40, 17}, {20, 17}};

// Doubles of every kind the quick route has to get right: measured values,
// every binary exponent the quick route covers, values sitting exactly half a
// unit between two roundings, and their neighbours.
std::vector<double> quick_route_values() {
    std::mt19937_64 random(7);
    std::vector<double> values;
    auto with_neighbours = [&](double v) {
        values.push_back(v);
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, inf));
        values.push_back(-v);
    };
    std::uniform_real_distribution<double> amplitude(1e-3, 10.0), phase(-3.2, 3.2),
        frequency(10.0, 3000.0);
    for (int i = 0; i < 5000; ++i) {
        values.push_back(amplitude(random));
        values.push_back(phase(random));
        values.push_back(frequency(random));
    }
    // Random significands at every binary exponent from 2^-80 to 2^53.
    for (int i = 0; i < 20000; ++i) {
        const auto bits = (random() & ((std::uint64_t{1} << 52) - 1)) |
                          (static_cast<std::uint64_t>(1023 - 80 + random() % 134) << 52);
        values.push_back(std::bit_cast<double>(bits) * (random() % 2 ? 1 : -1));
    }
    // Exact ties: j / 2^(k+1) is half-way at k decimals.
    for (int i = 0; i < 20000; ++i) {
        const int k = static_cast<int>(random() % 18);
        const auto j = static_cast<double>(random() >> (11 + random() % 50));
        with_neighbours(std::ldexp(j, -(k + 1)));
    }
    // Short decimal numbers as typed in a measurement file: 12.345, 0.125, ...
    for (int i = 0; i < 5000; ++i) {
        const auto digits = static_cast<double>(random() % 100000000);
        with_neighbours(digits / std::pow(10.0, static_cast<double>(random() % 12)));
    }
    // Powers of ten, where the count of integer digits changes.
    for (int k = -20; k <= 16; ++k) with_neighbours(std::pow(10.0, k));
    // Subnormals and tiny values.
    for (int i = 0; i < 200; ++i)
        values.push_back(std::bit_cast<double>(random() & ((std::uint64_t{1} << 52) - 1)));
    return values;
}

TEST(FixedField, QuickRouteMatchesTheExactExpansion) {
    const std::vector<double> values = quick_route_values();
    for (const Format f : formats) {
        int failures = 0;
        for (const double v : values) {
            const std::string quick = fixed(v, f.w, f.d);
            const std::string exact = exact_fixed(v, f.w, f.d);
            if (quick != exact && ++failures <= 5)
                ADD_FAILURE() << "F" << f.w << "." << f.d << " of " << std::hexfloat << v << ": ["
                              << quick << "] but exact [" << exact << "]";
        }
        EXPECT_EQ(failures, 0) << "F" << f.w << "." << f.d;
    }
}

// Fw.d with w and d settled when the program is built: the program's layouts,
// narrow fields where the zero is dropped and the asterisks come, and wide
// ones. Beside the values of every kind, the whole numbers where their count
// of digits changes, from below and from rounding up to them (9.9995 at three
// decimals is 10.000, one digit more in front of the point), with signs.
template <int w, int d>
std::string compiled_fixed(double v) {
    return field(w, [&](char* out) { textio::fixed_field<w, d>(v, out); });
}

TEST(FixedField, CompiledFieldsMatchTheExactExpansion) {
    struct CompiledFormat {
        int w;
        int d;
        std::string (*write)(double);
    };
    const CompiledFormat compiled[] = {
        {15, 10, &compiled_fixed<15, 10>}, {15, 8, &compiled_fixed<15, 8>},
        {10, 3, &compiled_fixed<10, 3>},   {10, 2, &compiled_fixed<10, 2>},
        {9, 2, &compiled_fixed<9, 2>},     {7, 2, &compiled_fixed<7, 2>},
        {5, 2, &compiled_fixed<5, 2>},     {4, 3, &compiled_fixed<4, 3>},
        {3, 1, &compiled_fixed<3, 1>},     {2, 0, &compiled_fixed<2, 0>},
        {12, 0, &compiled_fixed<12, 0>},   {25, 16, &compiled_fixed<25, 16>},
        {20, 17, &compiled_fixed<20, 17>}, {30, 9, &compiled_fixed<30, 9>}};
    std::vector<double> values = quick_route_values();
    values.resize(40000);
    for (int k = 0; k <= 15; ++k) {
        const double p = std::pow(10.0, k);
        for (int d = 0; d <= 10; ++d) {
            const double half_unit = 0.5 * std::pow(10.0, -d);
            for (const double v : {p, p - half_unit, p - 2 * half_unit, p + half_unit}) {
                values.push_back(v);
                values.push_back(std::nextafter(v, 0.0));
                values.push_back(std::nextafter(v, inf));
                values.push_back(-v);
            }
        }
    }
    int failures = 0;
    for (const CompiledFormat& f : compiled) {
        for (const double v : values) {
            const std::string got = f.write(v);
            const std::string want = exact_fixed(v, f.w, f.d);
            if (got != want && ++failures <= 10)
                ADD_FAILURE() << "compiled F" << f.w << "." << f.d << " of " << std::hexfloat << v
                              << ": [" << got << "] but exact [" << want << "]";
        }
    }
    EXPECT_EQ(failures, 0);
}

// Each count of decimals the quick route takes has a writer of its own: every
// one of them, in a field as narrow as the number (where the leading zero,
// the sign and the asterisks come into play), a little wider, and wide.
TEST(FixedField, EveryCountOfDecimalsMatchesTheExactExpansion) {
    std::vector<double> values = quick_route_values();
    values.resize(30000);
    int failures = 0;
    for (int d = 0; d <= 17; ++d) {
        for (const int w : {d + 1, d + 2, d + 3, d + 4, d + 9, 40}) {
            for (const double v : values) {
                const std::string quick = fixed(v, w, d);
                const std::string exact = exact_fixed(v, w, d);
                if (quick != exact && ++failures <= 10)
                    ADD_FAILURE() << "F" << w << "." << d << " of " << std::hexfloat << v << ": ["
                                  << quick << "] but exact [" << exact << "]";
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(FixedField, MatchesAReferenceBuiltOnTheLibrarysExpansion) {
    std::mt19937_64 random(11);
    std::vector<double> values = quick_route_values();
    values.resize(6000);
    // And the whole range of doubles, for the exact route.
    for (int i = 0; i < 3000; ++i) values.push_back(std::bit_cast<double>(random()));
    const Format wide[] = {{40, 20}, {60, 35}, {330, 2}, {340, 330}};
    int failures = 0;
    auto check = [&](double v, Format f) {
        const std::string got = fixed(v, f.w, f.d);
        const std::string want = reference_fixed(v, f.w, f.d);
        if (got != want && ++failures <= 10)
            ADD_FAILURE() << "F" << f.w << "." << f.d << " of " << std::hexfloat << v << ": ["
                          << got << "] but reference [" << want << "]";
    };
    for (const double v : values) {
        for (const Format f : formats) check(v, f);
        for (const Format f : wide) check(v, f);
    }
    EXPECT_EQ(failures, 0);
}

// The exponent form against the same reference: its 16 significant digits are
// those of F(w).(d) with the point moved.
TEST(FreeRealField, MatchesTheReferenceOverTheWholeRange) {
    std::mt19937_64 random(13);
    int failures = 0;
    for (int i = 0; i < 20000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (!std::isfinite(v)) continue;
        const std::string got = free_real(v);
        const int biased = static_cast<int>((std::bit_cast<std::uint64_t>(v) >> 52) & 0x7ff);
        const double a = std::fabs(v);
        std::string want;
        if (biased == 0 || (a >= 0x1p-11 && a < 1000000.0)) {
            want = reference_fixed(v, 25, 16);
        } else {
            // Scale by the decimal exponent read off the expansion, then take
            // the first 16 digits of the reference's digits.
            const std::string expansion = library_expansion(v);
            const auto point = static_cast<int>(expansion.find('.'));
            const std::string digits = expansion.substr(0, point) + expansion.substr(point + 1);
            const auto first = static_cast<int>(digits.find_first_not_of('0'));
            int exponent = point - 1 - first;
            // Round the 17 digits from the first one half away from zero.
            std::string sig = digits.substr(static_cast<std::size_t>(first), 16);
            sig.resize(16, '0');
            const char next =
                first + 16 < static_cast<int>(digits.size()) ? digits[first + 16] : '0';
            if (next >= '5') {
                int k = 15;
                while (k >= 0 && sig[k] == '9') sig[k--] = '0';
                if (k >= 0) {
                    ++sig[k];
                } else {
                    sig = "1000000000000000";
                    ++exponent;
                }
            }
            char tail[16];
            std::snprintf(tail, sizeof tail, "D%c%03d", exponent < 0 ? '-' : '+',
                          std::abs(exponent));
            const std::string form =
                std::string(std::signbit(v) ? "-" : "") + sig[0] + "." + sig.substr(1) + "0" + tail;
            want = std::string(25 - form.size(), ' ') + form;
        }
        if (got != want && ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << v << ": [" << got << "] but reference [" << want
                          << "]";
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
