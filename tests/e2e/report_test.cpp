// The frequency report on the console: one line per frequency with the
// magnitude and phase of the first series and the phase of the second, and a
// pause after every twentieth line.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

using e2e::records;
using e2e::run_kolva;
using e2e::Sample;
using e2e::TempDir;

// Two tests search the console for this text, and the interrupt test also hands it to the runner,
// so it has to match the prompt letter for letter.
const std::string kPause = "Press enter to continue";

// Samples lie 1 MHz apart from 400.5 MHz, all at -1.5 dB. The remainder keeps the phase between
// -180 and 179 degrees: with a step of 13, n = 30 gives 390 % 360 - 180 = -150. A negative step
// would make the remainder negative and push phases below -180.
std::vector<Sample> sweep(int frequencies, int phase_step) {
    std::vector<Sample> out;
    for (int n = 0; n < frequencies; ++n) {
        char mhz[16], deg[16];
        std::snprintf(mhz, sizeof mhz, "%d.5", 400 + n);
        std::snprintf(deg, sizeof deg, "%d", (n * phase_step) % 360 - 180);
        out.push_back({mhz, "-1.5", deg});
    }
    return out;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search restarts one character after each hit, so overlapping occurrences count as well.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(e2eFrequencyReport, LinesWorkedByHand) {
    // Series 1 at 0 degrees and series 2 at 90 degrees, both 0 dB: the norm is
    // sqrt(2)/2, both leave with magnitude 1.41; series 1 has no second value.
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file({{"100.0", "0", "0"}}));
    t.write("ANT/0010.DAT", e2e::measurement_file({{"100.0", "0", "90"}, {"200.0", "0", "-90"}}));
    const auto run = run_kolva(t.path(), "ANT\n");
    // The blank record and the name are part of the match, so a third frequency line would fail
    // the test.
    const std::string report =
        records({"    1   1.41     0.00     1.57", "    2   0.00     0.00    -1.57", " ", "ANT"});
    ASSERT_NE(run.console.find(report), std::string::npos) << run.console;
}

TEST(e2eFrequencyReport, OneSeriesShowsZeroForTheSecond) {
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    // -6 dB is an amplitude of about 0.50, but with a single series the norm equals that
    // amplitude, so 1.00 is shown. 135 degrees is 2.36 radians.
    t.write("ANT/1234.DAT", e2e::measurement_file({{"100.0", "-6", "135"}}));
    const auto run = run_kolva(t.path(), "ANT\n");
    ASSERT_NE(run.console.find(records({"    1   1.00     2.36     0.00", " "})), std::string::npos)
        << run.console;
}

TEST(e2eFrequencyReport, TinyAmplitudesShowPhaseZero) {
    // Two angle series at 299.8 MHz (a wavelength of one metre). A phase is
    // shown only for a squared magnitude (series 2) or a magnitude (series 1)
    // above 1.0E-25.
    struct Case {
        const char* what;
        const char* plen;
        Sample first;
        Sample second;
        const char* line;
    };
    // With the other series at amplitude 1 the norm is very nearly 0.5, so amplitudes double. -250
    // dB is 3.16E-13, doubled 6.3E-13, squared 4E-25 and above the limit; -270 dB ends at 4E-27,
    // below it. In the third case the path adds 1.57 to the second series, while the first, at
    // 2E-30, still shows 0.00.
    const Case cases[] = {
        {"second series squared magnitude above",
         "0.0",
         {"299.8", "0", "0"},
         {"299.8", "-250", "90"},
         "    1   2.00     0.00     1.57"},
        {"second series squared magnitude below",
         "0.0",
         {"299.8", "0", "0"},
         {"299.8", "-270", "90"},
         "    1   2.00     0.00     0.00"},
        {"first series magnitude below, a quarter turn of path",
         "0.25",
         {"299.8", "-600", "0"},
         {"299.8", "0", "0"},
         "    1   0.00     0.00     1.57"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file(c.plen, "0", "1.5"));
        t.write("ANT/0000.DAT", e2e::measurement_file({c.first}));
        t.write("ANT/0010.DAT", e2e::measurement_file({c.second}));
        const auto run = run_kolva(t.path(), "ANT\n");
        EXPECT_NE(run.console.find(records({c.line, " "})), std::string::npos) << run.console;
    }
}

TEST(e2eFrequencyReport, AngleSeriesAtOrBelowThresholdTakesPhaseZero) {
    // A lone series of -600 dB (magnitude 1.0E-30) at 90 degrees: its phase is
    // taken as 0 before normalisation lifts it to magnitude 1.
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file({{"100.0", "-600", "90"}}));
    const auto run = run_kolva(t.path(), "ANT\n");
    EXPECT_NE(run.console.find(records({"    1   1.00     0.00     0.00", " "})), std::string::npos)
        << run.console;
    // The console has only two decimals, so the file is compared too: a phase left at 90 degrees
    // would change the 1 and 0 it holds.
    EXPECT_EQ(
        t.read("ANT/CMPLXAMP.TXT"),
        records({"    1    1    3", "ANT", " 100.0000000000  MHz", "   1.0000000000   0.0000000000",
                 "ANGLE VALUES:", "   0.0000000000", "HEIGHT VALUES:", "   1.5000000000"}));
}

TEST(e2eFrequencyReport, PausesAfterEveryTwentiethLine) {
    struct Case {
        int frequencies;
        std::size_t pauses;
    };
    for (const Case c : {Case{19, 0}, Case{20, 1}, Case{21, 1}, Case{45, 2}, Case{60, 3}}) {
        SCOPED_TRACE(c.frequencies);
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.3", "0", "1.5"));
        // Steps of 7 and 13 give the two series different phases at every frequency but the first,
        // so mixed-up columns would show.
        const auto a = sweep(c.frequencies, 7);
        const auto b = sweep(c.frequencies, 13);
        t.write("ANT/0000.DAT", e2e::measurement_file(a));
        t.write("ANT/0100.DAT", e2e::measurement_file(b));
        // 0100.DAT is paired with 10.0 here: the digits of the file name are read as tenths.
        const auto expected = e2e::expect_run("ANT", 0.3, {{0.0, 1.5, a}, {10.0, 1.5, b}});
        // Three empty lines follow the name, one for each pause of the longest case.
        const auto run = run_kolva(t.path(), "ANT\n\n\n\n");
        EXPECT_EQ(run.console, expected.console("ANT"));
        EXPECT_EQ(count(run.console, kPause), c.pauses);
        // The pause text is followed directly by the next record.
        const auto at = run.console.find(kPause);
        // Without a pause the search gives npos, and substr would throw on it, so the neighbouring
        // text is looked at only where a pause is due.
        if (c.pauses > 0) {
            const std::string next = c.frequencies == 20 ? " \r\n" : "   21";
            EXPECT_EQ(run.console.substr(at - 2, 2), "\r\n");
            EXPECT_EQ(run.console.substr(at + kPause.size(), next.size()), next);
        }
    }
}

TEST(e2eFrequencyReport, PauseGoesOnWhateverTheInputHolds) {
    // 45 frequencies bring two pauses, more than some of the inputs have lines for, so running out
    // of input is covered too. One expected result serves all inputs because none may alter the
    // output.
    const auto a = sweep(45, 11);
    const auto expected = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, a}});
    for (const char* input : {"ANT\n", "ANT\n\n", "ANT\n\r\n\r\n", "ANT\ncontinue please\nyes\n",
                              "ANT\npartial line", "ANT\n\x1a\n"}) {
        // PrintToString escapes control characters, which keeps inputs that differ only in line
        // ends apart in a failure message.
        SCOPED_TRACE(testing::PrintToString(std::string(input)));
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
        t.write("ANT/0000.DAT", e2e::measurement_file(a));
        const auto run = run_kolva(t.path(), input);
        EXPECT_EQ(run.console, expected.console("ANT"));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
        EXPECT_EQ(run.exit_status, 0);
    }
}

TEST(e2eFrequencyReport, InterruptDuringThePauseHasNoEffect) {
    const auto a = sweep(25, 3);
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(a));
    const auto run = e2e::run_kolva_interrupted(t.path(), "ANT\n", kPause, "\n");
    const auto expected = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, a}});
    EXPECT_EQ(run.console, expected.console("ANT"));
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
    EXPECT_EQ(run.exit_status, 0);
}

} // namespace
