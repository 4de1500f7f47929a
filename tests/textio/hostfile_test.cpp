// The host's file calls beneath a measurement file's reading: a second pass
// over a file starts at its first byte, and a rewind or close that fails
// says why instead of leaving the reader at an unknown place.
#include "textio/hostfile.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/e2e.hpp"

namespace {

using e2e::TempDir;
namespace hostfile = textio::hostfile;

std::string read_some(int fd, std::size_t n) {
    std::string s(n, '\0');
    const ssize_t got = ::read(fd, s.data(), n);
    s.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return s;
}

TEST(HostFile, RewindStartsTheSecondPassAtTheFirstRecord) {
    TempDir t;
    t.write("0000.DAT", "first record\r\nsecond record\r\n");
    const auto opened = hostfile::open_reading((t.path() + "/0000.DAT").c_str());
    ASSERT_GE(opened.fd, 0);
    EXPECT_EQ(read_some(opened.fd, 14), "first record\r\n");
    EXPECT_EQ(read_some(opened.fd, 6), "second");
    EXPECT_EQ(hostfile::rewind_file(opened.fd), 0);
    EXPECT_EQ(read_some(opened.fd, 5), "first");
    EXPECT_EQ(hostfile::close_file(opened.fd), 0);
}

// Each failure gives the errno a reader of the system would see: a stream
// that cannot be wound back (a FIFO planted where a file is expected) and a
// descriptor that is no longer open.
TEST(HostFile, FailuresGiveTheirCause) {
    TempDir t;
    const std::string fifo = t.path() + "/PIPE";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Read and write, without waiting: the FIFO needs no other side to open.
    const int pipe_end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe_end, 0);
    EXPECT_EQ(hostfile::rewind_file(pipe_end), ESPIPE);
    EXPECT_EQ(hostfile::close_file(pipe_end), 0);
    // The descriptor just closed: nothing in this test opens another between.
    EXPECT_EQ(hostfile::close_file(pipe_end), EBADF);
    EXPECT_EQ(hostfile::rewind_file(pipe_end), EBADF);
}

} // namespace
