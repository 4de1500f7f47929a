// Following a phase through whole turns, as the height calibration compares
// the phases of two series frequency by frequency.
#include "fixpi/fixpi.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

using kolva::fixpi;

constexpr double pi = 3.141592653589793;
constexpr double turn = pi * 2.0;
constexpr double degree = pi / 180.0;

// Phases and references are in radians; only the expected difference is in degrees.
struct Case {
    const char* name;
    double reference;
    double phase;
    double difference_after; // phase minus reference on return, in degrees
    bool follows;            // the reference moves to the phase
};

TEST(Fixpi, BringsThePhaseWithinHalfATurnOfTheReference) {
    // Whole turns come off first, then the remaining difference decides. 350 degrees ahead becomes
    // -10, within a quarter turn, so the reference follows. 200 degrees behind becomes 160, too
    // far, so the reference stays. 1.2 turns behind is -432 degrees, which becomes -72.
    const Case cases[] = {
        {"350 degrees ahead", 0.3, 0.3 + 350 * degree, -10, true},
        {"5 turns and 30 degrees ahead", -1.1, -1.1 + 5 * turn + 30 * degree, 30, true},
        {"200 degrees behind", 2.0, 2.0 - 200 * degree, 160, false},
        {"1.2 turns behind", 0.7, 0.7 - 1.2 * turn, -72, true},
        {"equal", 1.25, 1.25, 0, true},
        {"100 degrees behind", 0.0, -100 * degree, -100, false},
        {"3 turns and 91 degrees behind", 0.5, 0.5 - 3 * turn - 91 * degree, -91, false},
        {"1000 turns and 89 degrees ahead", -0.5, -0.5 + 1000 * turn + 89 * degree, 89, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double phase = c.phase;
        double reference = c.reference;
        // Starting from 4 makes both outcomes visible: a close phase resets the counter to 0, a
        // far one raises it to 5.
        std::int32_t jumps = 4;
        fixpi(phase, reference, jumps);
        // Changed by whole turns only.
        const double turns = (c.phase - phase) / turn;
        EXPECT_NEAR(turns, std::round(turns), 1e-9);
        // Measured from the original reference, since the call may have moved the local one onto
        // the phase.
        EXPECT_NEAR((phase - c.reference) / degree, c.difference_after, 1e-9);
        if (c.follows) {
            EXPECT_EQ(reference, phase);
            EXPECT_EQ(jumps, 0);
        } else {
            EXPECT_EQ(reference, c.reference);
            EXPECT_EQ(jumps, 5);
        }
    }
}

// With nothing to remove, the values must come back bit for bit, hence exact comparisons. Even a
// long run of 17 jumps is cleared at once.
TEST(Fixpi, EqualPhaseLeavesBothValuesAsTheyAre) {
    double phase = -2.75;
    double reference = -2.75;
    std::int32_t jumps = 17;
    fixpi(phase, reference, jumps);
    EXPECT_EQ(phase, -2.75);
    EXPECT_EQ(reference, -2.75);
    EXPECT_EQ(jumps, 0);
}

TEST(Fixpi, JumpCounterCountsFarPhasesInARowUntilACloseOne) {
    double reference = 0.0;
    std::int32_t jumps = 0;
    // Each value stays more than a quarter turn (1.57) from the reference 0. Only 4.0 exceeds pi,
    // so it alone is shifted, to about -2.28, which is still far.
    const double far[] = {pi, 2.0, -2.0, 4.0};
    const double far_after[] = {pi, 2.0, -2.0, 4.0 - turn};
    for (int i = 0; i < 4; ++i) {
        double phase = far[i];
        fixpi(phase, reference, jumps);
        EXPECT_EQ(jumps, i + 1);
        EXPECT_EQ(reference, 0.0);
        EXPECT_EQ(phase, far_after[i]);
    }
    // Taking the turn off again can lose the last bits of 0.1, so the phase gets a tolerance,
    // while the reference must equal the returned phase exactly.
    double phase = 0.1 + turn;
    fixpi(phase, reference, jumps);
    EXPECT_EQ(jumps, 0);
    EXPECT_NEAR(phase, 0.1, 1e-15);
    EXPECT_EQ(reference, phase);
}

TEST(Fixpi, BoundariesOfHalfATurnAndAQuarterTurn) {
    struct Boundary {
        const char* name;
        double phase; // reference 0
        double after;
        std::int32_t jumps; // from 2
    };
    // nextafter gives the smallest double above pi, so these cases test the comparison itself
    // without any margin.
    const double just_above_pi = std::nextafter(pi, 4.0);
    const double quarter = pi * 0.5;
    const Boundary cases[] = {
        // Exactly half a turn either way is left as it is.
        {"exactly pi ahead", pi, pi, 3},
        {"exactly pi behind", -pi, -pi, 3},
        {"just over pi ahead", just_above_pi, just_above_pi - turn, 3},
        {"just over pi behind", -just_above_pi, -just_above_pi + turn, 3},
        // Exactly a quarter turn is close enough.
        {"a quarter turn ahead", quarter, quarter, 0},
        {"a quarter turn behind", -quarter, -quarter, 0},
        {"just over a quarter turn", std::nextafter(quarter, 4.0), std::nextafter(quarter, 4.0), 3},
        {"just over a quarter turn behind", -std::nextafter(quarter, 4.0),
         -std::nextafter(quarter, 4.0), 3},
        {"one whole turn ahead", turn, 0.0, 0},
    };
    for (const Boundary& c : cases) {
        SCOPED_TRACE(c.name);
        double phase = c.phase;
        // A reference of 0 makes the difference equal to the phase, so no rounding blurs the
        // boundary.
        double reference = 0.0;
        std::int32_t jumps = 2;
        fixpi(phase, reference, jumps);
        EXPECT_EQ(phase, c.after);
        EXPECT_EQ(jumps, c.jumps);
        // A counter of 0 also marks the cases where the reference moved to the phase; in the
        // others it must still be 0.
        EXPECT_EQ(reference, c.jumps == 0 ? c.after : 0.0);
    }
}

} // namespace
