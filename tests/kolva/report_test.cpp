// The per-frequency summary on the console, a screenful at a time.
#include <cmath>
#include <complex>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kolva/run.hpp"
#include "support/console_capture.hpp"

namespace {

constexpr const char* pause_text = "Press enter to continue";

std::string line(int j, const char* rest) {
    char head[16];
    std::snprintf(head, sizeof head, "%5d", j);
    return std::string(head) + rest + "\r\n";
}

TEST(FrequencyReport, LineHoldsMagnitudeAndPhaseOfSeriesOneAndPhaseOfSeriesTwo) {
    testing_support::ConsoleCapture capture;
    auto run = std::make_unique<kolva::Run>(capture.console());
    auto& s = run->store;
    s.NSER = 2;
    s.NFRQ = 4;
    s.CAMP[1][1] = std::polar(1.5, -0.25);
    s.CAMP[1][2] = std::polar(0.5, 3.14159);
    s.CAMP[2][1] = {12345.678, 0.0}; // does not fit F7.2
    s.CAMP[3][1] = {0.0, 0.0};       // no amplitude: phase 0
    s.CAMP[3][2] = {0.0, 1.0E-13};   // power 1e-26, below the floor: phase 0
    s.CAMP[4][1] = {0.0, 1.0E-25};   // magnitude equal to the floor: phase 0
    s.CAMP[4][2] = {-1.0, 0.0};
    kolva::report_frequencies(*run);
    EXPECT_EQ(capture.output(),
              line(1, "   1.50    -0.25     3.14") + line(2, "*******     0.00     0.00") +
                  line(3, "   0.00     0.00     0.00") + line(4, "   0.00     0.00     3.14"));
}

TEST(FrequencyReport, PausesAfterEveryTwentiethLineOnly) {
    struct Case {
        int frequencies;
        int pauses;
    } cases[] = {{0, 0}, {19, 0}, {20, 1}, {45, 2}, {60, 3}};
    for (const Case& c : cases) {
        testing_support::ConsoleCapture capture("\n\n\n");
        auto run = std::make_unique<kolva::Run>(capture.console());
        run->store.NSER = 1;
        run->store.NFRQ = c.frequencies;
        for (int j = 1; j <= c.frequencies; ++j) run->store.CAMP[j][1] = {1.0, 0.0};
        kolva::report_frequencies(*run);
        std::string expected;
        for (int j = 1; j <= c.frequencies; ++j) {
            expected += line(j, "   1.00     0.00     0.00");
            // Input from a file: the next line follows the pause text directly.
            if (j % 20 == 0) expected += pause_text;
        }
        EXPECT_EQ(capture.output(), expected) << c.frequencies;
    }
}

} // namespace
