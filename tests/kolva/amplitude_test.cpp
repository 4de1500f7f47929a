// The power and magnitude of a complex amplitude, in the order of operations
// the stored data sets were computed with: a running power total adds the
// real part's square first and the imaginary part's after it.
#include "kolva/amplitude.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "support/test_statement.hpp"

namespace {

// 1.25 * 2^-27 squared is 1.5625 * 2^-54, 0.390625 of the unit in the last
// place of 1: added to 1 it is lost, and so is the second one; their sum,
// 0.78125 of a unit, added at once would not be.
const double small = std::ldexp(1.25, -27);
const double ulp_of_one = std::ldexp(1.0, -52);

TEST(Amplitude, ARunningPowerTotalAddsOneSquareAfterTheOther) {
    EXPECT_EQ(kolva::add_power(1.0, {small, small}), 1.0);
    EXPECT_EQ(kolva::add_power(1.0, {small, 0.0}), 1.0);
    // The two squares summed first reach the next double above 1.
    EXPECT_EQ(1.0 + std::ldexp(3.125, -54), 1.0 + ulp_of_one);
    EXPECT_EQ(kolva::add_power(0.0, {3.0, 4.0}), 25.0);
}

TEST(Amplitude, PowerAndMagnitudeOfOneValue) {
    EXPECT_EQ(kolva::power({small, small}), std::ldexp(3.125, -54));
    EXPECT_EQ(kolva::power({3.0, -4.0}), 25.0);
    EXPECT_EQ(kolva::magnitude({3.0, -4.0}, testing_support::test_statement), 5.0);
    EXPECT_EQ(kolva::magnitude({0.0, 0.0}, testing_support::test_statement), 0.0);
}

} // namespace
