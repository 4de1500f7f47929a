// The run-time error report and the keyboard interrupt: the report names the
// failing statement and every caller out to the main program, and Ctrl-C
// counts only while an input or output operation is under way.
#include "textio/runctl.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include "support/e2e.hpp"
#include "textio/console.hpp"
#include "textio/console_host.hpp"

namespace {

using namespace textio;
using namespace std::chrono_literals;

// The text is built from the length that format_report returns, so nothing here relies on a
// terminating null in the buffer.
std::string formatted(const RunReport& r) {
    char text[report_text_capacity];
    const int n = format_report(r, text);
    return std::string(text, static_cast<std::size_t>(n));
}

// Runs f and hands back a copy of the report it threw. An f that returns normally is recorded as a
// test failure and yields a default report, so the caller's later checks still run. An exception
// of another type passes through to the test framework.
template <typename F>
RunReport report_of(F&& f) {
    try {
        f();
    } catch (const RunReport& r) {
        return r;
    }
    ADD_FAILURE() << "no report";
    return {};
}

// The file name is written bare, though source_location may hold a path, because the report drops
// directories. The text must follow this file if it is renamed.
std::string line(std::string_view what, std::uint_least32_t n) {
    return " - " + std::string(what) + " line " + std::to_string(n) +
           " in file runctl_test.cpp\r\n";
}

// The statements of the routines below, each with a number of its own that
// bears no relation to where it stands in this file.
constexpr const char* unit = "runctl_test.cpp";
constexpr Statement failing{unit, 901};
constexpr Statement inner_call{unit, 7};
constexpr Statement middle_call{unit, 44};
constexpr Statement main_call{unit, 12};

// Three routines deep, as the loading phase calls readdat, which calls a parser.
[[noreturn]] void inner(const Statement& caller) {
    TraceFrame frame(caller);
    raise_report("IO", 9, "system file error - ", "end of file", failing);
}

void middle(const Statement& caller) {
    TraceFrame frame(caller);
    inner(inner_call);
}

void outer(const Statement& caller) {
    TraceFrame frame(caller);
    middle(middle_call);
}

TEST(RunReport, NamesTheFailingStatementAndEveryCallerOutward) {
    const RunReport r = report_of([] { outer(main_call); });
    EXPECT_EQ(formatted(r), "*ERR* IO-09 system file error - end of file\r\n" +
                                line("Executing", 901) + line("Called from", 7) +
                                line("Called from", 44) + line("Called from", 12));
}

// The report names a statement by its unit and number as they were given,
// whatever file the statement now stands in.
TEST(RunReport, ShowsTheUnitAndNumberOfTheStatement) {
    constexpr Statement moved{"cmplxamp.cpp", 52};
    constexpr Statement caller{"driver.cpp", 7};
    const RunReport r = report_of([&] {
        TraceFrame frame(caller);
        raise_report("IO", 30, "i/o operation not consistent with file attributes", moved);
    });
    EXPECT_EQ(formatted(r), "*ERR* IO-30 i/o operation not consistent with file attributes\r\n"
                            " - Executing line 52 in file cmplxamp.cpp\r\n"
                            " - Called from line 7 in file driver.cpp\r\n");
}

// A routine that adds its frame to a report passing through it shows where
// a TraceFrame of its own would have: behind the frames opened inside it, in
// front of those open outside it.
TEST(RunReport, AFrameAddedInPassingStandsWhereATraceFrameWould) {
    const auto passing = [] {
        try {
            TraceFrame opened_inside(inner_call);
            raise_report("IO", 9, "system file error - ", "end of file", failing);
        } catch (RunReport& r) {
            add_passing_frame(r, middle_call);
            throw;
        }
    };
    const RunReport r = report_of([&] {
        TraceFrame open_outside(main_call);
        passing();
    });
    EXPECT_EQ(formatted(r), "*ERR* IO-09 system file error - end of file\r\n" +
                                line("Executing", 901) + line("Called from", 7) +
                                line("Called from", 44) + line("Called from", 12));
    // With no frame open around it, the frame comes last.
    const RunReport alone = report_of(passing);
    EXPECT_EQ(formatted(alone), "*ERR* IO-09 system file error - end of file\r\n" +
                                    line("Executing", 901) + line("Called from", 7) +
                                    line("Called from", 44));
}

TEST(RunReport, RoutinesThatHaveEndedLeaveTheTrace) {
    // Ended by returning, and ended by the report of an earlier failure.
    { TraceFrame frame(main_call); }
    (void)report_of([] { outer(main_call); });
    const RunReport r = report_of([] {
        raise_report("IO", 30, "i/o operation not consistent with file attributes", failing);
    });
    EXPECT_EQ(formatted(r), "*ERR* IO-30 i/o operation not consistent with file attributes\r\n" +
                                line("Executing", 901));
}

TEST(RunReport, GroupAndTwoDigitNumber) {
    const RunReport r =
        report_of([] { raise_report("KO", 5, "program interrupted from keyboard", failing); });
    EXPECT_EQ(formatted(r),
              "*ERR* KO-05 program interrupted from keyboard\r\n" + line("Executing", 901));
}

void nest(int depth, const Statement& where) {
    TraceFrame frame(where);
    if (depth == 1) raise_report("IO", 9, "system file error - ", "end of file", failing);
    if (depth > 1) nest(depth - 1, inner_call);
}

TEST(RunReport, DeepNestingKeepsTheTraceBalanced) {
    const RunReport r = report_of([] { nest(40, main_call); });
    EXPECT_EQ(r.trace_length, RunReport::max_trace);
    const RunReport after = report_of([] { raise_report("IO", 9, "x", failing); });
    EXPECT_EQ(after.trace_length, 1);
    // A routine entered afterwards shows as the one frame under the failing
    // statement.
    const RunReport entered = report_of([] {
        TraceFrame frame(main_call);
        raise_report("IO", 9, "x", failing);
    });
    EXPECT_EQ(entered.trace_length, 2);
}

// ---------------------------------------------------------------------------
// The keyboard interrupt

class Interrupt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_interrupt_handler(); }
    // No interrupt an earlier test left behind.
    void SetUp() override { operation_state::interrupted.store(0); }
};

TEST_F(Interrupt, DuringAnOperationEndsTheRunWhenTheOperationIsOver) {
    constexpr Statement here = failing;
    const RunReport r = report_of([&] {
        Operation op;
        std::raise(SIGINT);
        op.finish(here);
    });
    EXPECT_EQ(formatted(r), "*ERR* KO-05 program interrupted from keyboard\r\n" +
                                line("Executing", failing.number));
    // The interrupt is spent: the next operation goes through.
    Operation op;
    EXPECT_NO_THROW(op.finish(here));
}

TEST_F(Interrupt, AtAnyOtherTimeHasNoEffect) {
    std::raise(SIGINT);
    EXPECT_FALSE(interrupt_pending());
    Operation op;
    EXPECT_NO_THROW(op.finish(failing));
}

// The console read at the prompt and the pause, with Ctrl-C typed while the
// program waits.
struct WaitingConsole {
    int in[2] = {-1, -1};
    std::FILE* out = std::tmpfile();
    std::unique_ptr<Console> console;
    WaitingConsole() {
        if (::pipe(in) != 0 || !out) throw std::runtime_error("console");
        console = std::make_unique<Console>(in[0], fileno(out));
    }
    ~WaitingConsole() {
        console.reset();
        ::close(in[0]);
        ::close(in[1]);
        std::fclose(out);
    }
    // Ctrl-C once the program waits for the keyboard; the Enter key once the
    // program waits again after it, or, when it does not, after a second.
    std::thread ctrl_c_then_enter() {
        return std::thread([this, waiting = ::pthread_self(), id = e2e::this_thread_id()] {
            EXPECT_TRUE(e2e::await_thread_waiting_for_input(id));
            ::pthread_kill(waiting, SIGINT);
            EXPECT_TRUE(e2e::await_signals_taken(id));
            const auto deadline = std::chrono::steady_clock::now() + 1s;
            while (!done && !e2e::thread_waiting_for_input(id) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            if (!done) {
                enter_typed = true;
                if (::write(in[1], "\r\n", 2) != 2) std::perror("write");
            }
        });
    }
    std::atomic<bool> enter_typed{false};
    std::atomic<bool> done{false}; // the read or the pause has ended
};

TEST_F(Interrupt, WhileTheConsoleReadWaitsEndsTheRunAtOnce) {
    WaitingConsole c;
    std::thread operator_ = c.ctrl_c_then_enter();
    char record[record_length];
    int length = 0;
    constexpr Statement here = failing;
    const RunReport r = report_of([&] { c.console->get_record(record, length, here); });
    c.done = true;
    EXPECT_FALSE(c.enter_typed) << "the read went on waiting after Ctrl-C";
    operator_.join();
    EXPECT_EQ(r.number, 5);
    EXPECT_EQ(r.message(), "program interrupted from keyboard");
}

TEST_F(Interrupt, DuringThePauseHasNoEffect) {
    WaitingConsole c;
    std::thread operator_ = c.ctrl_c_then_enter();
    EXPECT_NO_THROW(c.console->pause("Press enter to continue"));
    c.done = true;
    EXPECT_TRUE(c.enter_typed) << "the pause ended before the Enter key";
    operator_.join();
    EXPECT_FALSE(interrupt_pending());
    Operation op;
    EXPECT_NO_THROW(op.finish(failing));
}

} // namespace

namespace {

// Each trace line shows its statement's unit and number, the number without
// leading zeros (the report's own number has two digits).
TEST(RunReportFormat, TraceLinesShowTheUnitAndNumberOfEachStatement) {
    RunReport r;
    std::memcpy(r.group, "IO", 2);
    r.number = 9;
    r.trace[0] = {"cmplxamp.cpp", 52};
    r.trace[1] = {"driver.cpp", 7};
    r.trace[2] = {"load.cpp", 3};
    r.trace_length = 3;
    EXPECT_EQ(formatted(r), "*ERR* IO-09 \r\n"
                            " - Executing line 52 in file cmplxamp.cpp\r\n"
                            " - Called from line 7 in file driver.cpp\r\n"
                            " - Called from line 3 in file load.cpp\r\n");
}

} // namespace
