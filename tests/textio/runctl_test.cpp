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

#include "textio/console.hpp"
#include "textio/console_host.hpp"

namespace {

using namespace textio;
using namespace std::chrono_literals;

std::string formatted(const RunReport& r) {
    char text[report_text_capacity];
    const int n = format_report(r, text);
    return std::string(text, static_cast<std::size_t>(n));
}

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

std::string line(std::string_view what, std::uint_least32_t n) {
    return " - " + std::string(what) + " line " + std::to_string(n) +
           " in file runctl_test.cpp\r\n";
}

// Three routines deep, as the loading phase calls readdat, which calls a parser.
std::uint_least32_t failing_line = 0;
std::source_location inner_call;
std::source_location middle_call;

[[noreturn]] void inner(std::source_location caller) {
    TraceFrame frame(caller);
    const auto here = std::source_location::current();
    failing_line = here.line();
    raise_report("IO", 9, "system file error - ", "end of file", here);
}

void middle(std::source_location caller) {
    TraceFrame frame(caller);
    inner_call = std::source_location::current();
    inner(inner_call);
}

void outer(std::source_location caller) {
    TraceFrame frame(caller);
    middle_call = std::source_location::current();
    middle(middle_call);
}

TEST(RunReport, NamesTheFailingStatementAndEveryCallerOutward) {
    const auto main_call = std::source_location::current();
    const RunReport r = report_of([&] { outer(main_call); });
    EXPECT_EQ(formatted(r),
              "*ERR* IO-09 system file error - end of file\r\n" + line("Executing", failing_line) +
                  line("Called from", inner_call.line()) + line("Called from", middle_call.line()) +
                  line("Called from", main_call.line()));
}

TEST(RunReport, RoutinesThatHaveEndedLeaveTheTrace) {
    // Ended by returning, and ended by the report of an earlier failure.
    { TraceFrame frame(std::source_location::current()); }
    (void)report_of([] { outer(std::source_location::current()); });
    const auto here = std::source_location::current();
    const RunReport r = report_of(
        [&] { raise_report("IO", 30, "i/o operation not consistent with file attributes", here); });
    EXPECT_EQ(formatted(r), "*ERR* IO-30 i/o operation not consistent with file attributes\r\n" +
                                line("Executing", here.line()));
}

TEST(RunReport, GroupAndTwoDigitNumber) {
    const auto here = std::source_location::current();
    const RunReport r =
        report_of([&] { raise_report("KO", 5, "program interrupted from keyboard", here); });
    EXPECT_EQ(formatted(r),
              "*ERR* KO-05 program interrupted from keyboard\r\n" + line("Executing", here.line()));
}

void nest(int depth, std::source_location where) {
    TraceFrame frame(where);
    if (depth == 1) raise_report("IO", 9, "system file error - ", "end of file", where);
    if (depth > 1) nest(depth - 1, std::source_location::current());
}

TEST(RunReport, DeepNestingKeepsTheTraceBalanced) {
    const RunReport r = report_of([] { nest(40, std::source_location::current()); });
    EXPECT_GE(r.trace_length, 2);
    EXPECT_LE(r.trace_length, RunReport::max_trace);
    const auto here = std::source_location::current();
    const RunReport after = report_of([&] { raise_report("IO", 9, "x", here); });
    EXPECT_EQ(after.trace_length, 1);
    // A routine entered afterwards shows as the one frame under the failing
    // statement.
    const RunReport entered = report_of([&] {
        TraceFrame frame(here);
        raise_report("IO", 9, "x", here);
    });
    EXPECT_EQ(entered.trace_length, 2);
}

// ---------------------------------------------------------------------------
// The keyboard interrupt

class Interrupt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_interrupt_handler(); }
    void SetUp() override { clear_interrupt(); }
};

TEST_F(Interrupt, DuringAnOperationEndsTheRunWhenTheOperationIsOver) {
    const auto here = std::source_location::current();
    const RunReport r = report_of([&] {
        Operation op;
        std::raise(SIGINT);
        op.finish(here);
    });
    EXPECT_EQ(formatted(r),
              "*ERR* KO-05 program interrupted from keyboard\r\n" + line("Executing", here.line()));
    // The interrupt is spent: the next operation goes through.
    Operation op;
    EXPECT_NO_THROW(op.finish(here));
}

TEST_F(Interrupt, AtAnyOtherTimeHasNoEffect) {
    std::raise(SIGINT);
    EXPECT_FALSE(interrupt_pending());
    Operation op;
    EXPECT_NO_THROW(op.finish(std::source_location::current()));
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
    // Ctrl-C after a while, then, much later, the Enter key.
    std::thread ctrl_c_then_enter() {
        return std::thread([this, waiting = ::pthread_self()] {
            std::this_thread::sleep_for(50ms);
            ::pthread_kill(waiting, SIGINT);
            std::this_thread::sleep_for(1s);
            enter_typed = true;
            if (::write(in[1], "\r\n", 2) != 2) std::perror("write");
        });
    }
    std::atomic<bool> enter_typed{false};
};

TEST_F(Interrupt, WhileTheConsoleReadWaitsEndsTheRunAtOnce) {
    WaitingConsole c;
    std::thread operator_ = c.ctrl_c_then_enter();
    char record[record_length];
    int length = 0;
    const auto here = std::source_location::current();
    const RunReport r = report_of([&] { c.console->get_record(record, length, here); });
    EXPECT_FALSE(c.enter_typed) << "the read went on waiting after Ctrl-C";
    operator_.join();
    EXPECT_EQ(r.number, 5);
    EXPECT_EQ(r.message(), "program interrupted from keyboard");
}

TEST_F(Interrupt, DuringThePauseHasNoEffect) {
    WaitingConsole c;
    std::thread operator_ = c.ctrl_c_then_enter();
    EXPECT_NO_THROW(c.console->pause("Press enter to continue"));
    EXPECT_TRUE(c.enter_typed) << "the pause ended before the Enter key";
    operator_.join();
    EXPECT_FALSE(interrupt_pending());
    Operation op;
    EXPECT_NO_THROW(op.finish(std::source_location::current()));
}

} // namespace

namespace {

// The trace names a source unit by its file alone, whichever separator the
// compiler's host put into the path.
TEST(RunReportFormat, TraceNamesTheFileWithoutItsDirectories) {
    RunReport r;
    std::memcpy(r.group, "IO", 2);
    r.number = 9;
    r.trace[0] = {"/work/kolva/cmplxamp.cpp", 52};
    r.trace[1] = {"C:\\work\\kolva\\driver.cpp", 7};
    r.trace[2] = {"load.cpp", 3};
    r.trace_length = 3;
    EXPECT_EQ(formatted(r), "*ERR* IO-09 \r\n"
                            " - Executing line 52 in file cmplxamp.cpp\r\n"
                            " - Called from line 7 in file driver.cpp\r\n"
                            " - Called from line 3 in file load.cpp\r\n");
}

} // namespace
