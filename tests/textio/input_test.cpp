/*
 * Feeds column strings to the text, integer and real field readers and compares what comes back
 * with tables of expected values and ReadError codes. The numeric tests preset the target to a
 * value that no accepted row expects, so a reader that reports success without storing is noticed,
 * and rejected rows check that the preset survives. Real results pass through expect_reals or
 * expect_real_failures, which label the row and compare bits with same_double. The last tests cut
 * one 30-column line into three fields and read them in order, with the value read only when the
 * control number was good.
 */
#include "textio/input.hpp"

#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using textio::read_integer_field;
using textio::read_real_field;
using textio::read_text_field;
using textio::ReadError;

// Builds the label of a table row for SCOPED_TRACE. The brackets make leading and trailing blanks
// visible, and tabs and NULs are spelled out because they would look like blanks or vanish in the
// test output.
std::string bracketed(std::string_view columns) {
    std::string s = "[";
    for (char c : columns) {
        if (c == '\t')
            s += "\\t";
        else if (c == '\0')
            s += "\\0";
        else
            s += c;
    }
    return s + "]";
}

// Prints the value twice: in hexadecimal, which is exact, and with 17 significant digits, enough
// to tell any two doubles apart. The switch to defaultfloat has to come before the second output,
// or that would be hexadecimal too. A negative zero keeps its sign in both.
std::string show(double v) {
    std::ostringstream s;
    s << std::hexfloat << v << " (" << std::defaultfloat;
    s.precision(17);
    s << v << ")";
    return s.str();
}

// Bit for bit, so that a neighbouring double or a zero of the wrong sign fails.
testing::AssertionResult same_double(double got, double expected) {
    if (std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(expected))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << show(got) << ", expected " << show(expected);
}

struct RealCase {
    std::string_view columns;
    // Implied decimals, used only when the columns have no point: "125" with d = 10 is 125 / 10^10
    // = 0.0000000125, while "12.5" stays 12.5.
    int d;
    double expected;
};

void expect_reals(std::initializer_list<RealCase> cases) {
    for (const RealCase& c : cases) {
        SCOPED_TRACE(bracketed(c.columns) + " d=" + std::to_string(c.d));
        double value = 12345.0;
        // ASSERT leaves this helper at the first row that fails to read, so later rows of that
        // table go unchecked, but the calling test goes on with its next statement.
        ASSERT_EQ(read_real_field(c.columns, c.d, value), ReadError::none);
        EXPECT_TRUE(same_double(value, c.expected));
    }
}

struct RealFailure {
    std::string_view columns;
    ReadError error;
};

// Every row is read with ten implied decimals. A row meant to exceed the range therefore needs a
// point or an exponent large enough to outweigh them: "1E309" would come out as 1e299 and not
// fail.
void expect_real_failures(std::initializer_list<RealFailure> cases) {
    for (const RealFailure& c : cases) {
        SCOPED_TRACE(bracketed(c.columns));
        double value = 7.5;
        EXPECT_EQ(read_real_field(c.columns, 10, value), c.error);
        // The caller's target keeps what it held before the failed read.
        EXPECT_TRUE(same_double(value, 7.5));
    }
}

// The codes system and none give an empty text, so a caller that prints the text must not expect
// words for those two.
TEST(ReadErrorText, MessagesOfTheRunTimeReport) {
    const struct {
        ReadError error;
        std::string_view text;
    } cases[] = {
        {ReadError::end_of_file, "end of file"},
        {ReadError::past_end_of_file, "attempt to perform data transfer past end of file"},
        {ReadError::bad_character, "bad character in input field"},
        {ReadError::integer_overflow, "integer overflow converting character data to integer"},
        {ReadError::real_range, "range exceeded converting character data to floating-point"},
        {ReadError::system, ""},
        {ReadError::none, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(textio::read_error_text(c.error), c.text);
}

TEST(TextField, FillsExactlyTheTargetLength) {
    // The columns present in the record; the field's other columns, behind
    // the end of a short line, are blanks.
    const struct {
        std::string_view columns;
        // Width of the field, which may exceed the number of columns given; the difference counts
        // as blanks on the right before the rightmost characters are chosen.
        int w;
        int length;
        std::string_view expected;
    } cases[] = {
        {"HEIGHT     ", 11, 11, "HEIGHT     "}, // as wide as the target: as it stands
        {"ABCDEFGH", 8, 3, "FGH"},              // wider: the rightmost characters
        {"AB", 2, 5, "AB   "},                  // narrower: blank-padded
        {"", 0, 4, "    "},
        {"  x ", 4, 4, "  x "}, // blanks are kept, not trimmed
        // Short lines: the missing columns are blanks, also among the rightmost.
        {"HEIGHT", 11, 11, "HEIGHT     "},
        {"", 11, 11, "           "},
        {"ABCDEF", 8, 4, "EF  "}, // the rightmost 4 of "ABCDEF  "
        {"AB", 8, 3, "   "},      // of "AB      "
        {"ABC", 5, 3, "C  "},     // of "ABC  "
        {"ABCDEFGH", 8, 8, "ABCDEFGH"},
        {"AB", 3, 5, "AB   "}, // "AB " and blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(bracketed(c.columns) + " of A" + std::to_string(c.w) + " into " +
                     std::to_string(c.length));
        // One element beyond the target must exist for the '#' check, so a row's length can be at
        // most 15; the longest here is 11.
        std::array<char, 16> target;
        target.fill('#');
        read_text_field(c.columns, c.w, target.data(), c.length);
        // Compares as many characters as expected has, so expected must be written with its
        // padding to the full target length; a shorter one would leave the tail unchecked.
        EXPECT_EQ(std::string_view(target.data(), c.expected.size()), c.expected);
        EXPECT_EQ(target[c.length], '#') << "wrote past the target";
    }
}

// Blanks are skipped wherever they stand, so "1 0" is 10, and a field of nothing but blanks is 0.
// Leading zeros do not count towards overflow. The lowest value is written as -2147483647 - 1
// because 2147483648 does not fit a 32-bit int.
TEST(IntegerField, AcceptedForms) {
    const struct {
        std::string_view columns;
        std::int32_t expected;
    } cases[] = {
        {"  10", 10},
        {"", 0},
        {"    ", 0},
        {"1 0", 10},
        {" 1 0 ", 10},
        {"+7", 7},
        {"-7", -7},
        {" - 7 ", -7},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"+00000000002147483647", 2147483647},
        {"-0000000000002147483648", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(bracketed(c.columns));
        std::int32_t value = 999;
        ASSERT_EQ(read_integer_field(c.columns, value), ReadError::none);
        EXPECT_EQ(value, c.expected);
    }
}

// A sign needs a digit after it, and only blanks are skipped, not tabs or NULs. The row with a NUL
// gives its length explicitly, since a string_view made from a plain literal would end before the
// NUL. 4294967296 is 2^32, which would wrap round to 0 in 32 bits and look like a valid number.
TEST(IntegerField, RejectedForms) {
    const struct {
        std::string_view columns;
        ReadError error;
    } cases[] = {
        {"+", ReadError::bad_character},
        {"-", ReadError::bad_character},
        {"  - ", ReadError::bad_character},
        {"10.0", ReadError::bad_character},
        {"1,0", ReadError::bad_character},
        {"\t1", ReadError::bad_character},
        {"1\t", ReadError::bad_character},
        {"1a", ReadError::bad_character},
        {"1e3", ReadError::bad_character},
        {"1-", ReadError::bad_character},
        {"+-1", ReadError::bad_character},
        {"1+2", ReadError::bad_character},
        {std::string_view("1\0", 2), ReadError::bad_character},
        {"2147483648", ReadError::integer_overflow},
        {"-2147483649", ReadError::integer_overflow},
        {"4294967296", ReadError::integer_overflow},
        {"99999999999999999999999999", ReadError::integer_overflow},
        {"-99999999999999999999", ReadError::integer_overflow},
        // A misplaced character behind too many digits is still reported as such.
        {"99999999999x", ReadError::bad_character},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(bracketed(c.columns));
        std::int32_t value = 1234;
        EXPECT_EQ(read_integer_field(c.columns, value), c.error);
        // Holds for overflow too, where good digits came before the failure: the target may be
        // written only once the whole field is accepted.
        EXPECT_EQ(value, 1234);
    }
}

// The value columns of a parameter record, 15 wide with 10 implied decimals.
TEST(RealField, ParameterValueColumns) {
    expect_reals({
        {"           12.5", 10, 12.5},
        {"            125", 10, 0.0000000125},
        {"1 2 5          ", 10, 0.0000000125},
        {"        -2.5D-1", 10, -0.25},
        {"          1.5E3", 10, 1500.0},
        {"        0012.50", 10, 12.5},
        {"               ", 10, 0.0},
        {"", 10, 0.0},
        {"5.", 10, 5.0},
        {".5", 10, 0.5},
        {"+.5", 10, 0.5},
        {"-5.", 10, -5.0},
        {"1234567890", 10, 0.123456789},
        {"12345678901", 10, 1.2345678901},
        {"-125", 2, -1.25},
        {"125", 0, 125.0},
    });
    expect_real_failures({
        {"           12,5", ReadError::bad_character},
        {"          1.2.5", ReadError::bad_character},
    });
}

TEST(RealField, ExponentForms) {
    // The exponent letter may be E, D or Q in either case, or be left out when a sign marks the
    // exponent. In the last rows, "15E2" with d = 1 is 1.5 * 10^2 = 150, and "15E3" with d = 10 is
    // 15 * 10^(3 - 10) = 0.0000015.
    expect_reals({
        {"1.5E3", 10, 1500.0},
        {"1.5e3", 10, 1500.0},
        {"1.5D3", 10, 1500.0},
        {"1.5d3", 10, 1500.0},
        {"1.5Q3", 10, 1500.0},
        {"1.5q3", 10, 1500.0},
        {"1.5E+3", 10, 1500.0},
        {"1.5e-3", 10, 0.0015},
        {"1.5+3", 10, 1500.0},
        {"1.5-3", 10, 0.0015},
        {" 1 . 5 E + 3 ", 10, 1500.0},
        {"1.5E0000000000000000000003", 10, 1500.0},
        // Without a point the implied decimals come first, then the exponent.
        {"15E2", 1, 150.0},
        {"15+2", 1, 150.0},
        {"15E3", 10, 0.0000015},
    });
}

TEST(RealField, MalformedFields) {
    // Digits are required both in the number and after an exponent letter or sign. The rows "inf",
    // "nan" and "0x1p3" are forms that strtod accepts, so handing the columns straight to it would
    // break this test.
    expect_real_failures({
        {"+", ReadError::bad_character},
        {"-", ReadError::bad_character},
        {"  -  ", ReadError::bad_character},
        {".", ReadError::bad_character},
        {"+.", ReadError::bad_character},
        {"-.", ReadError::bad_character},
        {"E3", ReadError::bad_character},
        {"+E3", ReadError::bad_character},
        {".E3", ReadError::bad_character},
        {"D", ReadError::bad_character},
        {"1.5E", ReadError::bad_character},
        {"1.5E+", ReadError::bad_character},
        {"1.5d-", ReadError::bad_character},
        {"1.5+", ReadError::bad_character},
        {"1.5-", ReadError::bad_character},
        {"1.5E3.0", ReadError::bad_character},
        {"1.5E3E3", ReadError::bad_character},
        {"1.5EE3", ReadError::bad_character},
        {"1.5E+-3", ReadError::bad_character},
        {"1.5E3+", ReadError::bad_character},
        {"1.5F3", ReadError::bad_character},
        {"--1", ReadError::bad_character},
        {"+-1", ReadError::bad_character},
        {"1\t5", ReadError::bad_character},
        {"\t1.5", ReadError::bad_character},
        {"1.5\t", ReadError::bad_character},
        {"1.5x", ReadError::bad_character},
        {std::string_view("1.5\0", 4), ReadError::bad_character},
        {"inf", ReadError::bad_character},
        {"nan", ReadError::bad_character},
        {"0x1p3", ReadError::bad_character},
    });
}

TEST(RealField, OnlyTwentySignificantDigitsCount) {
    // 1 + 2^-53 = 1.00000000000000011102230246..., halfway between 1 and the
    // next double: which side of it the digits fall decides the result.
    const double above_one = 0x1.0000000000001p+0;
    // Extra digits are cut off, not rounded. "1.00000000000000011109" keeps 1.0000000000000001110,
    // which is below halfway and gives 1.0; rounding the final 9 up would give ...1111 and
    // above_one. The place of the point survives the cut: the 24 digits with d = 0 become
    // 12345678901234567890 * 10^4.
    expect_reals({
        // The 20th digit lifts the value above halfway.
        {"1.0000000000000001111", 10, above_one},
        // The 21st digit would have done it too, but is taken as 0.
        {"1.00000000000000011109", 10, 1.0},
        {"100000000000000011109", 20, 1.0},
        {"10000000000000001111", 19, above_one},
        // Leading zeros, before or after the point, are not significant.
        {"0001.0000000000000001111", 10, above_one},
        {"0.000000000010000000000000001111E11", 10, above_one},
        // Dropped digits still hold the place of the point.
        {"123456789012345678909999", 0, 123456789012345678900000.0},
        {"12345678901234567890999.5", 10, 12345678901234567890000.0},
        {"123456789012345678909999", 4, 12345678901234567890.0},
    });
}

TEST(RealField, NearestDouble) {
    // 9007199254740993 is 2^53 + 1, midway between 2^53 and 2^53 + 2, and goes down to the even
    // one; 2^53 + 3 goes up to 2^53 + 4 for the same reason. The last two rows are the largest
    // subnormal and the smallest normal double.
    expect_reals({
        {"0.1", 10, 0x1.999999999999ap-4},
        {"2.675", 10, 0x1.5666666666666p+1},
        {"0.3", 10, 0x1.3333333333333p-2},
        // Exactly halfway: the even neighbour.
        {"9007199254740993", 0, 9007199254740992.0},
        {"9007199254740995", 0, 9007199254740996.0},
        {"2.2250738585072011E-308", 10, 0x0.fffffffffffffp-1022},
        {"2.2250738585072012E-308", 10, 0x1p-1022},
    });
}

TEST(RealField, BeyondTheRangeOfADouble) {
    // The range is judged on the final value, not on the written exponent: E330 is fine behind 28
    // zeros after the point, and a zero stays zero under any exponent.
    expect_reals({
        {"1.7976931348623157E308", 10, DBL_MAX},
        {"1.7976931348623158E308", 10, DBL_MAX}, // still below halfway to the next power
        {"-1.7976931348623157E308", 10, -DBL_MAX},
        {"0.00000000000000000000000000001E330", 10, 1e301},
        {"1000000000000000000000000000000.E-330", 10, 1e-300},
        // Without a point the ten implied decimals pull it back into range.
        {"1E309", 10, 1e299},
        {"0E99999999999999999999", 10, 0.0},
    });
    // 1.797693134862315808E308 lies just past the midpoint between DBL_MAX and 2^1024, so it would
    // round to infinity. That is reported as an error, and no infinity is stored.
    expect_real_failures({
        {"1.797693134862315808E308", ReadError::real_range},
        {"1.8E308", ReadError::real_range},
        {"-1.E309", ReadError::real_range},
        {"1E99999999999999999999", ReadError::real_range},
        // Exponents that a 32- or 64-bit counter would wrap round to 3.
        {"1.E4294967299", ReadError::real_range},
        {"1.E18446744073709551619", ReadError::real_range},
        {"99999999999999999999999999E2147483647", ReadError::real_range},
    });
}

// Unlike values that are too large, values that are too small are no error: they round to a
// subnormal or to a zero that keeps the sign of the field.
TEST(RealField, TinyValuesBecomeSubnormalOrZero) {
    // 2^-1074, the smallest positive double. Half of it is about 2.47032822920623272E-324, so the
    // row ending in 328 rounds up to it and the one ending in 327 rounds down to zero.
    const double tiniest = 0x0.0000000000001p-1022;
    expect_reals({
        {"1.E-310", 10, 1e-310},
        {"1E-310", 10, 1e-320},
        {"4.9406564584124654E-324", 10, tiniest},
        {"2.4703282292062328E-324", 10, tiniest},
        {"2.4703282292062327E-324", 10, 0.0},
        {"-2.4703282292062327E-324", 10, -0.0},
        {"1.E-400", 10, 0.0},
        {"-1.E-400", 10, -0.0},
        {"1E-99999999999999999999", 10, 0.0},
        {"1", 2147483647, 0.0},
        {"-0.0", 10, -0.0},
        {"-0", 10, -0.0},
    });
}

// A parameter record read as the keyword, control number and value columns.
struct ParameterRecord {
    ReadError error = ReadError::none;
    // Must already hold 11 characters, because read_text_field writes through data() and cannot
    // make the string grow. The '?' fill and the -1 defaults below show which fields were never
    // stored.
    std::string keyword = std::string(11, '?');
    std::int32_t control = -1;
    double value = -1.0;
};

// Takes the line by value so that it can be padded here. The record view points into that copy and
// ends with the call, while the result owns its data.
ParameterRecord read_parameter_record(std::string line) {
    // Also keeps the substr calls below in range: on the bare "HEIGHT", substr(11, 4) would throw
    // std::out_of_range. A line longer than 30 is cut.
    line.resize(30, ' '); // a short line reads blanks in the missing columns
    const std::string_view record = line;
    ParameterRecord r;
    read_text_field(record.substr(0, 11), 11, r.keyword.data(), 11);
    r.error = read_integer_field(record.substr(11, 4), r.control);
    // Reading on after a bad control number would overwrite its error with the outcome of the
    // value field.
    if (r.error == ReadError::none) r.error = read_real_field(record.substr(15, 15), 10, r.value);
    return r;
}

TEST(ParameterRecord, HeightRecord) {
    const ParameterRecord with_point =
        read_parameter_record(std::string("HEIGHT     ") + "  10" + "            1.5");
    EXPECT_EQ(with_point.error, ReadError::none);
    EXPECT_EQ(with_point.keyword, "HEIGHT     ");
    EXPECT_EQ(with_point.control, 10);
    EXPECT_TRUE(same_double(with_point.value, 1.5));

    // Same digits without the point: 15 / 10^10 = 0.0000000015, not 15.
    const ParameterRecord without_point =
        read_parameter_record(std::string("HEIGHT     ") + "  10" + "             15");
    EXPECT_EQ(without_point.error, ReadError::none);
    EXPECT_EQ(without_point.control, 10);
    EXPECT_TRUE(same_double(without_point.value, 0.0000000015));

    // The padded columns are blank number fields, which read as 0 without an error, so the
    // defaults of -1 are replaced.
    const ParameterRecord keyword_only = read_parameter_record("HEIGHT");
    EXPECT_EQ(keyword_only.error, ReadError::none);
    EXPECT_EQ(keyword_only.keyword, "HEIGHT     ");
    EXPECT_EQ(keyword_only.control, 0);
    EXPECT_TRUE(same_double(keyword_only.value, 0.0));
}

TEST(ParameterRecord, PointInTheControlNumberFails) {
    const ParameterRecord r =
        read_parameter_record(std::string("HEIGHT     ") + "10.0" + "            1.5");
    EXPECT_EQ(r.error, ReadError::bad_character);
    // The digits "10" before the point are not stored; the default is still there.
    EXPECT_EQ(r.control, -1);
}

} // namespace
