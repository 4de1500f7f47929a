// The operator's console: what reaches the screen before the program waits,
// the pause after twenty report lines, Ctrl-Z at the prompt, and the
// run-time error report behind the lines already written.
#include "support/test_statement.hpp"
#include "textio/console.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "textio/runctl.hpp"

namespace {

using namespace textio;
using namespace std::chrono_literals;

// The console's input is a pipe that the test feeds; its output a temporary
// file that the test reads without disturbing the console.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        in_read_ = fds[0];
        in_write_ = fds[1];
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        console_ = std::make_unique<Console>(in_read_, fileno(out_));
    }
    void TearDown() override {
        console_.reset();
        close_input();
        ::close(in_read_);
        std::fclose(out_);
    }

    void type(std::string_view bytes) {
        ASSERT_EQ(::write(in_write_, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    void close_input() {
        if (in_write_ >= 0) ::close(in_write_);
        in_write_ = -1;
    }
    // What has reached the screen so far, without flushing the console.
    std::string screen() const {
        std::string s;
        char buf[4096];
        off_t at = 0;
        ssize_t n;
        while ((n = ::pread(fileno(out_), buf, sizeof buf, at)) > 0) {
            s.append(buf, static_cast<std::size_t>(n));
            at += n;
        }
        return s;
    }
    // Types `bytes` once the screen shows `shown` (or after two seconds, so
    // that a console that waits first still gets its input).
    std::thread answer_when_shown(std::string shown, std::string bytes) {
        return std::thread([this, shown = std::move(shown), bytes = std::move(bytes)] {
            const auto deadline = std::chrono::steady_clock::now() + 2s;
            while (screen() != shown && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(1ms);
            }
            seen_in_time_ = screen() == shown;
            type(bytes);
        });
    }
    std::string read_line(ReadError expected = ReadError::none) {
        char record[record_length];
        int length = 0;
        EXPECT_EQ(console_->get_record(record, length, testing_support::test_statement), expected);
        return std::string(record,
                           static_cast<std::size_t>(expected == ReadError::none ? length : 0));
    }
    void put(std::string_view text) { console_->put_record(text, testing_support::test_statement); }

    int in_read_ = -1;
    int in_write_ = -1;
    std::FILE* out_ = nullptr;
    std::unique_ptr<Console> console_;
    bool seen_in_time_ = false;
};

TEST_F(ConsoleTest, OutputIsCollectedAndShownBeforeTheProgramWaitsForALine) {
    put("");
    put(" ENTER NAME OF DIRECTORY TO PROCESS:");
    EXPECT_EQ(screen(), "");
    std::thread op =
        answer_when_shown("\r\n ENTER NAME OF DIRECTORY TO PROCESS:\r\n", "DIPOLE\r\n");
    EXPECT_EQ(read_line(), "DIPOLE");
    op.join();
    EXPECT_TRUE(seen_in_time_) << "the prompt was not on the screen while the program waited";
}

TEST_F(ConsoleTest, PauseShowsItsTextAloneAndTakesTheInputThroughTheNextLineFeed) {
    put("  20   1.0000000000");
    std::thread op = answer_when_shown("  20   1.0000000000\r\nPress enter to continue",
                                       "ignored\x1a typing\r\nDIPOLE\r\n");
    console_->pause("Press enter to continue");
    op.join();
    EXPECT_TRUE(seen_in_time_) << "the pause text was not on the screen while the program waited";
    // No line end of its own: the next record follows on the same line when
    // the input does not come from a keyboard.
    put("  21   1.0000000000");
    EXPECT_EQ(read_line(), "DIPOLE");
    EXPECT_EQ(screen(), "  20   1.0000000000\r\nPress enter to continue  21   1.0000000000\r\n");
}

TEST_F(ConsoleTest, PauseOnEndedInputGoesOnAtOnce) {
    type("no line end");
    close_input();
    const auto start = std::chrono::steady_clock::now();
    console_->pause("Press enter to continue");
    console_->pause("Press enter to continue");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(screen(), "Press enter to continuePress enter to continue");
    read_line(ReadError::end_of_file);
}

TEST_F(ConsoleTest, CtrlZInTheLineIsTheEndOfTheInput) {
    type("DIP\x1aOLE\r\nSECOND\r\n");
    read_line(ReadError::end_of_file);
    read_line(ReadError::end_of_file);
    // The pause that may follow must not wait.
    console_->pause("P");
}

TEST_F(ConsoleTest, EndedInputIsTheEndOfFile) {
    close_input();
    read_line(ReadError::end_of_file);
}

TEST_F(ConsoleTest, TypedLineOfMoreThan1024CharactersKeepsItsFirst1024) {
    std::thread op([this] { type(std::string(1500, 'd') + "\r\nNEXT\r\n"); });
    EXPECT_EQ(read_line(), std::string(1024, 'd'));
    EXPECT_EQ(read_line(), "NEXT");
    op.join();
}

TEST_F(ConsoleTest, ManyRecordsReachTheScreenInOrder) {
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string line =
            std::to_string(i) + std::string(static_cast<std::size_t>(i % 90), '.');
        put(line);
        expected += line + "\r\n";
    }
    console_->flush(testing_support::test_statement);
    EXPECT_EQ(screen(), expected);
}

TEST_F(ConsoleTest, ReportFollowsTheLinesAlreadyWritten) {
    put("COULD NOT FIND FILE:");
    RunReport report;
    constexpr Statement read_statement{"console_test.cpp", 310};
    try {
        raise_report("IO", 9, "system file error - ", "end of file", read_statement);
    } catch (const RunReport& r) {
        report = r;
    }
    console_->write_report(report);
    EXPECT_EQ(screen(), "COULD NOT FIND FILE:\r\n*ERR* IO-09 system file error - end of file\r\n"
                        " - Executing line 310 in file console_test.cpp\r\n");
}

TEST(ConsoleOutput, ConsoleThatNoLongerTakesOutputEndsTheRunOnceAndIsThenLeftAlone) {
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    ::close(in[1]);
    auto console = std::make_unique<Console>(in[0], fds[1]);
    console->put_record("OK", testing_support::test_statement);
    try {
        console->flush(testing_support::test_statement);
        ADD_FAILURE() << "no report";
    } catch (const RunReport& r) {
        EXPECT_EQ(std::string_view(r.group, 2), "IO");
        EXPECT_EQ(r.number, 9);
        EXPECT_EQ(r.message(), "system file error - Broken pipe");
        // The report itself cannot fail in a way the run could notice.
        EXPECT_NO_THROW(console->write_report(r));
    }
    console->put_record("more", testing_support::test_statement);
    EXPECT_NO_THROW(console->flush(testing_support::test_statement));
    EXPECT_NO_THROW(console->flush_quietly());
    console.reset();
    ::close(fds[1]);
    ::close(in[0]);
}

} // namespace
