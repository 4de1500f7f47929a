// Splitting a byte stream into records, as the console and the files need
// it: the console's Ctrl-Z, the Enter key of the pause, and input that comes
// through a pipe a few bytes at a time.
#include "textio/line_source.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/e2e.hpp"
#include <pthread.h>
#include <unistd.h>

namespace {

using textio::LineSource;
using Records = std::vector<std::string>;

// A pipe whose write end is fed by the test.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        read_end = fds[0];
        write_end = fds[1];
    }
    ~Pipe() {
        close_write();
        ::close(read_end);
    }
    void write(std::string_view bytes) const {
        if (::write(write_end, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("write");
    }
    void close_write() {
        if (write_end >= 0) ::close(write_end);
        write_end = -1;
    }
};

struct Source {
    explicit Source(int fd) { lines->attach(fd); }
    std::unique_ptr<LineSource> lines = std::make_unique<LineSource>();

    // Records until the first call that does not give one.
    Records all(bool console, LineSource::Got& last, int capacity = 1024) {
        Records records;
        for (;;) {
            std::string_view line;
            last = lines->next(line, capacity, console, false);
            if (last != LineSource::Got::record) return records;
            records.emplace_back(line);
        }
    }
};

TEST(LineSource, ConsoleLineWithCtrlZIsTheEndOfTheInput) {
    struct Case {
        std::string_view typed;
        Records records;
    };
    const Case cases[] = {
        {"\x1a\r\n", {}},
        {"DIPOLE\x1a\r\n", {}},
        {"DIPOLE\r\n\x1a\r\n", {"DIPOLE"}},
        {"DIPOLE\r\nAGAIN\r\n", {"DIPOLE", "AGAIN"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
        Pipe pipe;
        pipe.write(c.typed);
        pipe.close_write();
        Source source(pipe.read_end);
        LineSource::Got last{};
        EXPECT_EQ(source.all(true, last), c.records);
        EXPECT_EQ(last, LineSource::Got::end);
        // The input stays ended.
        std::string_view line;
        EXPECT_EQ(source.lines->next(line, 8, true, false), LineSource::Got::end);
        EXPECT_FALSE(source.lines->skip_line());
    }
}

TEST(LineSource, BytesArrivingOneAtATimeGiveTheSameRecords) {
    // An operator typing, or an instrument sending through a slow link.
    const std::string bytes = "ab\r\n\r\ncd\re\r\n\r\rf\nlast\x1a"
                              "gone\n";
    const Records expected = {"ab", "", "cd\re", "\r\rf", "last"};
    Pipe pipe;
    // Each byte up to the Ctrl-Z is sent, one at a time, while the reader
    // waits in its read; it reads nothing behind the Ctrl-Z.
    std::thread writer([&, reader = e2e::this_thread_id()] {
        const std::size_t end_mark = bytes.find('\x1a');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i <= end_mark) {
                EXPECT_TRUE(e2e::await_thread_waiting_for_input(reader)) << i;
            }
            pipe.write(std::string_view(&bytes[i], 1));
        }
        pipe.close_write();
    });
    Source source(pipe.read_end);
    LineSource::Got last{};
    const Records got = source.all(false, last);
    writer.join();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(last, LineSource::Got::end);
}

TEST(LineSource, RecordKeepsAtMostItsCapacity) {
    Pipe pipe;
    // The first line is put together from the first read; the others lie in
    // the buffer whole.
    pipe.write("0123456789abcdef\r\n0123456789\r\n0123456789a\r\n012345678\r\n");
    pipe.close_write();
    Source source(pipe.read_end);
    LineSource::Got last{};
    EXPECT_EQ(source.all(false, last, 10),
              (Records{"0123456789", "0123456789", "0123456789", "012345678"}));
}

// A parser scans a line up to the byte behind it without counting: that byte
// is never one of the line's characters, wherever the line lies (in the
// buffer, across two reads, cut at its capacity, last without a line end).
TEST(LineSource, ByteBehindALineIsNoneOfItsCharacters) {
    Records expected = {"12.5 0 -3.25 dB 45 deg", "7", "", std::string(1024, '8')};
    std::string bytes = "12.5 0 -3.25 dB 45 deg\r\n7\n\r\n" + std::string(1030, '8') + "\r\n";
    // Lines of 999 characters up to a few bytes before the end of the first
    // read of 64 KiB, then one across it.
    while (bytes.size() + 1000 < 65536 - 10) {
        bytes += std::string(999, '9') + "\n";
        expected.push_back(std::string(999, '9'));
    }
    bytes += "1 0 -2 dB 3 deg 1 0 -2 dB 3 deg\r\n42";
    expected.insert(expected.end(), {"1 0 -2 dB 3 deg 1 0 -2 dB 3 deg", "42"});
    char name[] = "/tmp/kolva-behind-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    for (const bool whole_file : {true, false}) {
        SCOPED_TRACE(whole_file ? "a file" : "a file ended by Ctrl-Z");
        if (!whole_file) {
            ASSERT_EQ(::pwrite(fd, "\x1a", 1, static_cast<off_t>(bytes.size())), 1);
        }
        ::lseek(fd, 0, SEEK_SET);
        Source source(fd);
        Records got;
        std::string_view line;
        while (source.lines->next(line, 1024, false, false) == LineSource::Got::record) {
            got.emplace_back(line);
            const char behind = line.data()[line.size()];
            EXPECT_TRUE(behind == '\r' || behind == '\n' || behind == 26 || behind == '\0')
                << "record " << got.size() << " is followed by " << int(behind);
        }
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == expected[i])
                << "record " << i + 1 << " of " << got[i].size() << " characters";
    }
    ::close(fd);
}

TEST(LineSource, SkipLineDropsEverythingUpToAndIncludingTheNextLineFeed) {
    Pipe pipe;
    std::string bytes = "\r\n";                   // the Enter key alone
    bytes += std::string(200000, 'k') + "\r\r\n"; // a long line
    bytes += "no line end";
    // Through a temporary file: the long line does not fit a pipe.
    char name[] = "/tmp/kolva-skip-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::lseek(fd, 0, SEEK_SET);
    pipe.write("first\r\nsecond\n");
    pipe.close_write();
    {
        Source source(pipe.read_end);
        EXPECT_TRUE(source.lines->skip_line());
        LineSource::Got last{};
        EXPECT_EQ(source.all(true, last), Records{"second"});
    }
    {
        Source source(fd);
        EXPECT_TRUE(source.lines->skip_line());
        EXPECT_TRUE(source.lines->skip_line());
        // The input ends before a line feed: the wait ends too.
        EXPECT_FALSE(source.lines->skip_line());
        EXPECT_FALSE(source.lines->skip_line());
    }
    ::close(fd);
}

extern "C" void ignore_signal(int) {}

TEST(LineSource, InterruptibleReadFailsWhenASignalArrives) {
    struct sigaction sa {};
    struct sigaction old {};
    sa.sa_handler = ignore_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ASSERT_EQ(::sigaction(SIGUSR1, &sa, &old), 0);

    Pipe pipe;
    Source source(pipe.read_end);
    const pthread_t reader = ::pthread_self();
    const pid_t reader_id = e2e::this_thread_id();
    // The signal comes while the read waits; the line, once it has been
    // taken, so that a read that went on waiting still ends.
    std::thread sender([&] {
        EXPECT_TRUE(e2e::await_thread_waiting_for_input(reader_id));
        ::pthread_kill(reader, SIGUSR1);
        EXPECT_TRUE(e2e::await_signals_taken(reader_id));
        pipe.write("late\n");
    });
    std::string_view line;
    const LineSource::Got got = source.lines->next(line, 16, true, true);
    sender.join();
    EXPECT_EQ(got, LineSource::Got::failure);
    EXPECT_EQ(source.lines->error(), EINTR);
    ASSERT_EQ(source.lines->next(line, 16, true, true), LineSource::Got::record);
    EXPECT_EQ(line, "late");

    // Without interruptible the read is resumed and finds the line.
    // The line is typed once the read waits again after the signal.
    std::thread again([&] {
        EXPECT_TRUE(e2e::await_thread_waiting_for_input(reader_id));
        ::pthread_kill(reader, SIGUSR1);
        EXPECT_TRUE(e2e::await_signals_taken(reader_id));
        EXPECT_TRUE(e2e::await_thread_waiting_for_input(reader_id));
        pipe.write("typed\n");
    });
    const LineSource::Got resumed = source.lines->next(line, 16, true, false);
    again.join();
    EXPECT_EQ(resumed, LineSource::Got::record);
    EXPECT_EQ(line, "typed");
    ::sigaction(SIGUSR1, &old, nullptr);
}

} // namespace
