// kolva-plot's fixed(): its fast way must give the digits of the exact
// conversion that the standard library makes (std::to_chars with a
// precision, which rounds the exact binary value, ties to even), on the
// cases where the two ways could part and on many values of every size.
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "plot/text.hpp"

namespace {

std::string exact(double v, int decimals) {
    char buf[400];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, end);
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

TEST(FixedText, Table) {
    struct Case {
        double value;
        int decimals;
        std::string text;
    };
    const Case cases[] = {
        {0, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {-0.004, 2, "0.00"},  // rounds to zero: no sign
        {-0.005, 2, "-0.01"}, // 0.005 is a little above 0.005 in binary
        {0.125, 2, "0.12"},   // an exact tie, to even
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {1.005, 2, "1.00"}, // 1.00499999999999989...
        {13.979400086720375, 6, "13.979400"},
        {-33.97940008672037, 6, "-33.979400"},
        {359.99999999, 2, "360.00"},
        {3.9999e14, 1, "399990000000000.0"},
        {4.5e15, 0, "4500000000000000"}, // beyond the fast way
        {0.49999999999999994, 0, "0"},   // the largest double below a half
        {1e300, 2, exact(1e300, 2)},
        {123.456, 20, exact(123.456, 20)},
        {std::numeric_limits<double>::denorm_min(), 3, "0.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kolva_plot::fixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
        EXPECT_EQ(kolva_plot::fixed(c.value, c.decimals), exact(c.value, c.decimals));
    }
    EXPECT_EQ(kolva_plot::fixed(std::nan(""), 2), "nan");
    EXPECT_EQ(kolva_plot::fixed(-std::numeric_limits<double>::infinity(), 2), "-inf");
}

// Values of every size from 1e-9 to 1e15, and values a hair off the halves
// of the last decimal, where a product rounded once would tip the wrong way.
TEST(FixedText, AgreesWithTheExactConversion) {
    std::mt19937_64 random(20241224);
    std::uniform_real_distribution<double> exponent(-9, 15);
    std::uniform_int_distribution<int> places(0, 12);
    for (int i = 0; i < 200000; ++i) {
        const int d = places(random);
        double v = std::pow(10.0, exponent(random));
        if (i % 2) v = -v;
        if (i % 3 == 0) {
            // Near a half of the last decimal: k + 0.5 units, then a few ulps off.
            const double unit = std::pow(10.0, -d);
            v = (std::round(v / unit) + 0.5) * unit;
            for (int k = 0; k < (i % 5); ++k) v = std::nextafter(v, i % 2 ? 0.0 : 1e300);
        }
        ASSERT_EQ(kolva_plot::fixed(v, d), exact(v, d)) << v << " with " << d;
    }
}

} // namespace

namespace {

// A direction that rounds up to 360 is the direction 0.
TEST(FixedText, Directions) {
    EXPECT_EQ(kolva_plot::angle_text(359.996, 2), "0.00");
    EXPECT_EQ(kolva_plot::angle_text(359.994, 2), "359.99");
    EXPECT_EQ(kolva_plot::angle_text(359.96, 1), "0.0");
    EXPECT_EQ(kolva_plot::angle_text(0.004, 2), "0.00");
    EXPECT_EQ(kolva_plot::angle_text(180, 1), "180.0");
}

} // namespace
