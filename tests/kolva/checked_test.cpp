// The arithmetic that no measurement guards: a zero divisor ends the run with
// KO-01, a result beyond the double range with KO-02, in whichever phase it
// happens, and the report names the statement that met it.
#include "kolva/checked.hpp"

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "kolva/run.hpp"
#include "support/antenna.hpp"
#include "support/console_capture.hpp"
#include "support/e2e.hpp"
#include "support/test_statement.hpp"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The report a call raises; number 0 when it returns.
template <class F>
textio::RunReport report_of(F&& f) {
    try {
        f();
    } catch (const textio::RunReport& r) {
        return r;
    }
    return {};
}

TEST(CheckedArithmetic, ZeroDivisorAndResultsBeyondTheDoubleRange) {
    struct Case {
        const char* what;
        double a, b; // divided(a, b)
        int number;  // 0: the quotient comes back
    } cases[] = {
        {"plain quotient", 6.0, 3.0, 0},
        {"largest double over one", DBL_MAX, 1.0, 0},
        {"smallest quotient stays", DBL_MIN, 2.0, 0},
        {"zero over zero", 0.0, 0.0, 1},
        {"one over zero", 1.0, 0.0, 1},
        {"one over minus zero", 1.0, -0.0, 1},
        {"past the top", 1e300, 1e-10, 2},
        {"past the bottom", -1e300, 1e-10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double q = -1;
        const auto r =
            report_of([&] { q = kolva::divided(c.a, c.b, testing_support::test_statement); });
        EXPECT_EQ(r.number, c.number);
        if (c.number == 0) {
            EXPECT_EQ(q, c.a / c.b);
        } else {
            EXPECT_EQ(std::string(r.group, 2), "KO");
            EXPECT_EQ(r.message(),
                      c.number == 1 ? "floating-point divide by zero" : "floating-point overflow");
        }
    }
}

TEST(CheckedArithmetic, FiniteLetsEveryDoubleThroughButInfinityAndNotANumber) {
    for (const double x : {0.0, -0.0, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN}) {
        EXPECT_EQ(kolva::finite(x, testing_support::test_statement), x);
    }
    for (const double x : {inf, -inf, nan}) {
        const auto r = report_of([&] { kolva::finite(x, testing_support::test_statement); });
        EXPECT_EQ(r.number, 2) << x;
        EXPECT_EQ(r.message(), "floating-point overflow") << x;
    }
}

TEST(CheckedArithmetic, TheReportNamesTheCallingStatement) {
    constexpr textio::Statement calling{"checked_test.cpp", 412};
    const auto r = report_of([&] { kolva::finite(inf, calling); });
    ASSERT_EQ(r.trace_length, 1);
    EXPECT_EQ(r.trace[0].number, 412u);
    EXPECT_STREQ(r.trace[0].unit, "checked_test.cpp");
}

// The frequency report meets a magnitude beyond the double range only on a
// store that reference processing did not leave: 1e200 squared is past it.
TEST(CheckedArithmetic, FrequencyReportEndsWithOverflowOnAnInfiniteMagnitude) {
    testing_support::ConsoleCapture capture;
    auto run = std::make_unique<kolva::Run>(capture.console());
    run->store.NSER = 1;
    run->store.NFRQ = 1;
    run->store.CAMP[1][1] = {1e200, 0.0};
    const auto r = report_of([&] { kolva::report_frequencies(*run); });
    EXPECT_EQ(r.number, 2);
    ASSERT_GE(r.trace_length, 1);
    EXPECT_STREQ(r.trace[0].unit, "report.cpp");
    EXPECT_EQ(r.trace[0].number, 27u);
    EXPECT_EQ(capture.output(), "");
}

// Through the program: one angle file of one frequency. The linear amplitude
// 10^(dB/20) passes the largest double, 1.797e308, above 20 * 308.2547 =
// 6165.09 dB, and so fails in loading; just below it, the power (its square)
// fails when reference processing sums it.
TEST(CheckedArithmetic, AbsurdAmplitudeEndsTheRunInTheLoadingOrTheReferencePhase) {
    struct Case {
        const char* db;
        const char* unit; // the source unit the report names; empty: the run ends well
        int statement;    // and the number of the statement in it
    } cases[] = {
        {"3000", "", 0},
        {"6165", "refer.cpp", 35},
        {"6166", "load.cpp", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        e2e::TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
        t.write("ANT/0000.DAT", e2e::measurement_file({{"100.0", c.db, "0"}}));
        const auto run = e2e::run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(run.exit_status, 0);
        const std::string report = "*ERR* KO-02 floating-point overflow\r\n - Executing line " +
                                   std::to_string(c.statement) + " in file " + c.unit + "\r\n";
        if (*c.unit == '\0') {
            EXPECT_EQ(run.console.find("*ERR*"), std::string::npos) << run.console;
            EXPECT_TRUE(t.exists("ANT/CMPLXAMP.TXT"));
        } else {
            EXPECT_TRUE(run.console.ends_with(report)) << run.console;
            EXPECT_FALSE(t.exists("ANT/CMPLXAMP.TXT"));
        }
    }
}

} // namespace
