// CMPLXAMP.TXT is replaced whole or not at all, through the real binary:
// file-size limits, write errors injected by a tracer, a full
// file system, signals at random instants, two runs at once, and links under
// the output name. After each run the file is exactly the earlier output
// (same bytes, modification time and inode) or exactly the new one, the
// console shows the report where the fault happened, and no stray file is
// left in the directory.
//
// KOLVA_KILLS (environment of the test) sets how many runs are killed per
// signal; a few hundred by default (fewer in a sanitizer build), and the
// rounds of two runs at once follow it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::records;
using e2e::Sample;
using e2e::TempDir;

// ---------------------------------------------------------------------------
// Starting kolva with the controls these tests need.

struct Launch {
    std::string cwd;
    std::string input = "ANT\n\n\n\n\n\n";
    long long file_limit = -1; // RLIMIT_FSIZE in bytes; -1: none
    bool xfsz_ignored = true;  // SIGXFSZ ignored, as by a shell's trap '' XFSZ
    std::string fault;         // KOLVA_FAULT for the tracer
    std::string read_file;     // KOLVA_FAULT_READ_FILE: the file whose reads it counts
    bool no_tmpfile = false;   // the file system offers no unnamed file
    std::string log;           // KOLVA_FAULT_LOG
    mode_t umask = 022;
    std::string console_file;        // standard output to this file; empty: a pipe
    bool input_pipe = false;         // standard input from a pipe the caller holds
    int ignored = 0;                 // a signal the caller ignores (nohup: SIGHUP)
    bool seccomp_no_tmpfile = false; // no O_TMPFILE, untraced (no_tmpfile.cpp)
};

Launch in(const std::string& cwd) {
    Launch l;
    l.cwd = cwd;
    return l;
}

struct Started {
    int pid = -1;
    int out = -1;      // the console pipe, when there is one
    int in_write = -1; // the write end of the input pipe, when there is one
};

Started start(const Launch& l) {
    std::signal(SIGPIPE, SIG_IGN);
    int in_fd = -1;
    int in_pipe[2] = {-1, -1};
    if (l.input_pipe) {
        if (::pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");
        in_fd = in_pipe[0];
    } else {
        char name[] = "/tmp/kolva-in-XXXXXX";
        in_fd = ::mkstemp(name);
        if (in_fd < 0) throw std::runtime_error("mkstemp failed");
        if (::write(in_fd, l.input.data(), l.input.size()) != static_cast<ssize_t>(l.input.size()))
            throw std::runtime_error("write failed");
        ::lseek(in_fd, 0, SEEK_SET);
        ::unlink(name);
    }
    int out[2] = {-1, -1};
    int out_fd = -1;
    if (l.console_file.empty()) {
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        out_fd = out[1];
    } else {
        out_fd = ::open(l.console_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out_fd < 0) throw std::runtime_error("console file");
    }
    std::string fault = l.fault;
    if (l.no_tmpfile) fault += std::string(fault.empty() ? "" : ",") + "tmpfile:0:EOPNOTSUPP";
    const bool traced = !fault.empty() || !l.log.empty();

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in_fd, 0);
        ::dup2(out_fd, 1);
        for (int fd = 3; fd < 256; ++fd) ::close(fd);
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, l.xfsz_ignored ? SIG_IGN : SIG_DFL);
        for (int s : {SIGTERM, SIGHUP, SIGINT}) std::signal(s, SIG_DFL);
        if (l.ignored != 0) std::signal(l.ignored, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (l.file_limit >= 0) {
            const rlimit r{static_cast<rlim_t>(l.file_limit), static_cast<rlim_t>(l.file_limit)};
            if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(126);
        }
        ::umask(l.umask);
        if (!fault.empty()) ::setenv("KOLVA_FAULT", fault.c_str(), 1);
        if (!l.read_file.empty()) ::setenv("KOLVA_FAULT_READ_FILE", l.read_file.c_str(), 1);
        if (!l.log.empty()) ::setenv("KOLVA_FAULT_LOG", l.log.c_str(), 1);
        if (::chdir(l.cwd.c_str()) != 0) ::_exit(127);
        if (traced) {
            // The leak check of a sanitizer build stops the process with
            // ptrace itself, which a traced process cannot.
            std::string asan = "detect_leaks=0";
            if (const char* a = std::getenv("ASAN_OPTIONS")) asan = std::string(a) + ":" + asan;
            ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
            // The program as it is shipped, its system calls failed at the
            // kernel's boundary by the tracer.
            ::execl(KOLVA_FAULT_TRACER, "fault_tracer", e2e::kolva_binary(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (l.seccomp_no_tmpfile) {
            ::execl(KOLVA_NO_TMPFILE, "no_tmpfile", e2e::kolva_binary(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        e2e::exec_kolva();
    }
    ::close(in_fd);
    ::close(out_fd);
    return Started{pid, l.console_file.empty() ? out[0] : -1, l.input_pipe ? in_pipe[1] : -1};
}

e2e::Outcome finish(const Started& s, const Launch& l) {
    e2e::Outcome o;
    if (s.in_write >= 0) ::close(s.in_write);
    if (s.out >= 0) e2e::read_to_end(s.out, o.console);
    e2e::reap(s.pid, o);
    if (!l.console_file.empty()) o.console = e2e::read_file(l.console_file);
    return o;
}

e2e::Outcome run(const Launch& l) {
    return finish(start(l), l);
}

// ---------------------------------------------------------------------------
// The directories and what their runs write.

// The largest directory the program's limits allow, from the benchmark's
// generator, read back into series for the independent model.
struct Largest {
    std::vector<e2e::Series> angles, heights;
};

std::vector<Sample> samples_of(const std::string& file) {
    std::vector<Sample> samples;
    std::istringstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        Sample s;
        std::string zero, db_unit;
        fields >> s.mhz >> zero >> s.db >> db_unit >> s.phase >> s.unit;
        samples.push_back(s);
    }
    return samples;
}

Largest make_largest(const TempDir& t) {
    t.mkdir("ANT");
    const std::string command = std::string(MAKE_LARGEST) + " " + t.path() + "/ANT";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("make_largest failed");
    // 36 angle files every 10 degrees at the HEIGHT of 80 m; height files at
    // 0 to 70 degrees and 10 to 80 m, found height by height.
    Largest l;
    char name[32];
    for (int a = 0; a < 36; ++a) {
        std::snprintf(name, sizeof name, "ANT/%04d.DAT", a * 100);
        l.angles.push_back({a * 10.0, 80.0, samples_of(t.read(name))});
    }
    for (int h = 1; h <= 8; ++h) {
        for (int a = 0; a < 8; ++a) {
            std::snprintf(name, sizeof name, "ANT/%03dH%03dM.DAT", a * 10, h * 100);
            l.heights.push_back({a * 10.0, h * 10.0, samples_of(t.read(name))});
        }
    }
    return l;
}

// Two parameter files of the largest directory, and the outputs they give.
struct TwoRuns {
    std::string antpar[2];
    e2e::Expected expected[2];
    std::string angles_only; // the output of the angle files alone: a third of the size
};

TwoRuns two_runs(const Largest& l) {
    TwoRuns r;
    const double plen[2] = {1.25, 0.5};
    const char* text[2] = {"1.25", "0.5"};
    for (int i = 0; i < 2; ++i) {
        r.antpar[i] = e2e::antpar_file(text[i], "1", "80.0");
        r.expected[i] = e2e::expect_run("ANT", plen[i], l.angles, l.heights);
    }
    r.angles_only = e2e::expect_run("ANT", plen[0], l.angles).cmplxamp;
    return r;
}

// A small directory whose output stays far below one buffer of the channel.
const std::vector<Sample> kData = {{"100.0", "0", "0"}, {"250.125", "-3", "45"}};
const std::vector<Sample> kLater = {{"100.0", "-1", "10"}, {"250.125", "-2", "20"}};

e2e::Expected small_dir(const TempDir& t) {
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(kData));
    t.write("ANT/0100.DAT", e2e::measurement_file(kLater));
    return e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}, {10.0, 1.5, kLater}});
}

// An earlier result of another run, in place before the run under test, with
// a modification time in the past that a write would change.
std::string earlier_output(const TempDir& t, const std::string& bytes) {
    const std::string path = t.path() + "/ANT/CMPLXAMP.TXT";
    t.write("ANT/CMPLXAMP.TXT", bytes);
    const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
}

ino_t inode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// ---------------------------------------------------------------------------
// Where a report may show: the numbers of the output phase's statements, as
// the operator's reports have always shown them.

struct OutputStatements {
    std::set<int> open{27}, first_write{30}, writes{30, 31, 40, 42, 45, 47, 48, 50}, close{52};
};

OutputStatements output_statements() {
    return {};
}

// True when `tail` is the report with `message` and one trace line for a
// statement of cmplxamp.cpp in `lines`.
bool report_at(const std::string& tail, const std::string& message, const std::set<int>& lines) {
    const std::string head = message + "\r\n - Executing line ";
    const std::string unit = " in file cmplxamp.cpp\r\n";
    if (tail.rfind(head, 0) != 0 || tail.size() <= head.size() + unit.size()) return false;
    if (tail.compare(tail.size() - unit.size(), unit.size(), unit) != 0) return false;
    const std::string number = tail.substr(head.size(), tail.size() - head.size() - unit.size());
    if (number.empty() || !std::all_of(number.begin(), number.end(), ::isdigit)) return false;
    return lines.count(std::stoi(number)) == 1;
}

std::string io09(int cause) {
    return std::string("*ERR* IO-09 system file error - ") + std::strerror(cause);
}

// ---------------------------------------------------------------------------
// Faults while the file is written.

enum class Where { open, writing, close, none };

struct Fault {
    const char* what;
    bool largest;          // the largest directory, else the small one
    long long file_limit;  // -1: none; with SIGXFSZ ignored
    const char* fault;     // KOLVA_FAULT
    int cause;             // errno of the report
    Where where;           // the statement that reports it
    bool named_too = true; // the same holds with a named temporary
    mode_t umask = 022;    // 077: the new file must be given the old one's mode
};

std::string fault_name(const Fault& f, bool named) {
    return std::string(f.what) + (named ? " (named temporary)" : "");
}

class Replacement : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        largest_dir_ = new TempDir;
        largest_ = new Largest(make_largest(*largest_dir_));
        two_ = new TwoRuns(two_runs(*largest_));
    }
    static void TearDownTestSuite() {
        delete two_;
        delete largest_;
        delete largest_dir_;
    }

    // A fresh copy of the largest directory with `antpar`.
    static void copy_largest(const TempDir& t, const std::string& antpar) {
        fs::copy(largest_dir_->path() + "/ANT", t.path() + "/ANT", fs::copy_options::recursive);
        t.write("ANT/ANTPAR.TXT", antpar);
    }

    static TempDir* largest_dir_;
    static Largest* largest_;
    static TwoRuns* two_;
};

TempDir* Replacement::largest_dir_ = nullptr;
Largest* Replacement::largest_ = nullptr;
TwoRuns* Replacement::two_ = nullptr;

TEST_F(Replacement, TheModelAndACompleteRunAgreeOnTheLargestDirectory) {
    for (int i = 0; i < 2; ++i) {
        TempDir t;
        copy_largest(t, two_->antpar[i]);
        const auto o = run(in(t.path()));
        EXPECT_EQ(o.console, two_->expected[i].console("ANT"));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), two_->expected[i].cmplxamp);
    }
    EXPECT_NE(two_->expected[0].cmplxamp, two_->expected[1].cmplxamp);
    // far more than one 64 KiB buffer of the channel
    EXPECT_GT(two_->expected[0].cmplxamp.size(), 4u * 65536u);
}

TEST_F(Replacement, FaultsLeaveTheEarlierFileWhole) {
    if (e2e::under_wine())
        GTEST_SKIP() << "POSIX only: faults are injected into Linux system calls by a tracer";
    const std::size_t big = two_->expected[0].cmplxamp.size();
    const auto big_limit = static_cast<long long>(big);
    const Fault faults[] = {
        // file-size limits across the output
        {"limit 0, small", false, 0, "", EFBIG, Where::close},
        {"limit 100, small", false, 100, "", EFBIG, Where::close},
        {"limit 0", true, 0, "", EFBIG, Where::writing},
        {"limit 1 KiB", true, 1024, "", EFBIG, Where::writing},
        {"limit 64 KiB", true, 65536, "", EFBIG, Where::writing},
        {"limit 100,000", true, 100000, "", EFBIG, Where::writing},
        {"limit 200,000", true, 200000, "", EFBIG, Where::writing},
        {"limit one byte short", true, big_limit - 1, "", EFBIG, Where::close},
        {"limit the whole file", true, big_limit, "", 0, Where::none},
        // write errors
        {"ENOSPC at the first write, small", false, -1, "write:1:ENOSPC", ENOSPC, Where::close},
        {"ENOSPC at the second write", true, -1, "write:2:ENOSPC", ENOSPC, Where::writing},
        {"EIO at the fourth write", true, -1, "write:4:EIO", EIO, Where::writing},
        {"EDQUOT at every write", true, -1, "write:0:EDQUOT", EDQUOT, Where::writing},
        {"EIO at the last write", true, -1, "write:5:EIO", EIO, Where::close},
        {"EIO at the file's fsync", true, -1, "fsync:1:EIO", EIO, Where::close},
        {"no room for the temporary", true, -1, "tmpfile:1:ENOSPC,create:1:ENOSPC", ENOSPC,
         Where::open},
        {"a directory that may not be written", false, -1, "tmpfile:1:EACCES,create:1:EACCES",
         EACCES, Where::open},
        {"the mode cannot be given", false, -1, "fchmod:1:EIO", EIO, Where::open, true, 077},
        // a DOS medium refuses modes; its files all have the same ones
        {"a medium without modes", false, -1, "fchmod:1:EPERM", 0, Where::none, true, 077},
        {"the link of the temporary fails", true, -1, "linkat:1:EMLINK", EMLINK, Where::close,
         false},
        {"the rename fails", true, -1, "renameat:1:EIO", EIO, Where::close},
    };
    const OutputStatements at = output_statements();
    for (const bool named : {false, true}) {
        for (const Fault& f : faults) {
            if (named && !f.named_too) continue;
            SCOPED_TRACE(fault_name(f, named));
            TempDir t;
            e2e::Expected expected;
            std::string old;
            if (f.largest) {
                copy_largest(t, two_->antpar[0]);
                expected = two_->expected[0];
                old = two_->expected[1].cmplxamp;
            } else {
                expected = small_dir(t);
                old =
                    records({"    0    0    3", "ANT", "ANGLE VALUES:", "", "HEIGHT VALUES:", ""});
            }
            const std::string path = earlier_output(t, old);
            const ino_t inode = inode_of(path);
            const auto before = e2e::file_states(t.path());
            Launch l = in(t.path());
            l.file_limit = f.file_limit;
            l.fault = f.fault;
            l.no_tmpfile = named;
            l.umask = f.umask;
            const auto o = run(l);
            EXPECT_EQ(o.exit_status, 0);
            if (f.where == Where::none) {
                EXPECT_EQ(o.console, expected.console("ANT"));
                EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
                EXPECT_EQ(e2e::changes(before, t.path(), "ANT/CMPLXAMP.TXT"), "");
                continue;
            }
            std::string upto = e2e::prompt_text() + expected.echo + expected.report;
            if (f.where != Where::open) upto += records({" ", "ANT", expected.saving});
            ASSERT_EQ(o.console.substr(0, upto.size()), upto);
            const std::set<int>& lines = f.where == Where::open    ? at.open
                                         : f.where == Where::close ? at.close
                                                                   : at.writes;
            EXPECT_TRUE(report_at(o.console.substr(upto.size()), io09(f.cause), lines))
                << o.console.substr(upto.size());
            // the earlier file: its bytes and modification time, its inode,
            // and nothing new beside it
            EXPECT_EQ(e2e::changes(before, t.path()), "");
            EXPECT_EQ(inode_of(path), inode);
        }
    }
}

TEST_F(Replacement, AFileSizeLimitAtItsDefaultEndsTheRunByTheSignal) {
    if (e2e::under_wine()) GTEST_SKIP() << "POSIX only: a file-size limit and its signal are POSIX";
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        TempDir t;
        copy_largest(t, two_->antpar[0]);
        const std::string path = earlier_output(t, two_->expected[1].cmplxamp);
        const ino_t inode = inode_of(path);
        const auto before = e2e::file_states(t.path());
        Launch l = in(t.path());
        l.file_limit = 100000;
        l.xfsz_ignored = false;
        l.no_tmpfile = named;
        const auto o = run(l);
        EXPECT_EQ(o.signal, SIGXFSZ);
        EXPECT_EQ(e2e::changes(before, t.path()), "");
        EXPECT_EQ(inode_of(path), inode);
    }
}

TEST_F(Replacement, ADirectorySyncThatFailsIsReportedWithTheNewFileInPlace) {
    if (e2e::under_wine())
        GTEST_SKIP()
            << "POSIX only: a directory sync is POSIX; on Windows the move is written through";
    // The rename is done when the directory's sync fails: the new file is
    // whole, and the report says that it may not be on the medium yet.
    TempDir t;
    const auto expected = small_dir(t);
    earlier_output(t, "an earlier result\r\n");
    Launch l = in(t.path());
    l.fault = "fsync:2:EIO";
    const auto o = run(l);
    const std::string upto = e2e::prompt_text() + expected.echo + expected.report +
                             records({" ", "ANT", expected.saving});
    ASSERT_EQ(o.console.substr(0, upto.size()), upto);
    EXPECT_TRUE(report_at(o.console.substr(upto.size()), io09(EIO), output_statements().close))
        << o.console.substr(upto.size());
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
}

// The medium fails while a measurement file is read: that is no end of its
// data, or the series would be loaded short and its later frequencies left
// zero in a file that looks whole. The run ends with the report at the read
// in the data reader, called from the loading of a series, and the earlier
// output stays as it was.
TEST_F(Replacement, AMeasurementFileThatCannotBeReadEndsTheRunWithTheReport) {
    if (e2e::under_wine())
        GTEST_SKIP() << "POSIX only: faults are injected into Linux system calls by a tracer";
    // The statements of the trace: the read of a record, called from the
    // loading of a series.
    const int read_at = 259;
    const int load_at = 32;
    const std::string first_echo = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}}).echo;
    const struct {
        const char* what;
        const char* fault;
        int cause;
        bool second_echoed; // the records of the file were read before the fault
    } cases[] = {
        {"EIO at the first read", "read:1:EIO", EIO, false},
        {"EIO where the end of the file would come", "read:2:EIO", EIO, true},
        {"EACCES at the first read", "read:1:EACCES", EACCES, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const e2e::Expected expected = small_dir(t);
        const std::string path = earlier_output(t, "an earlier result\r\n");
        const ino_t inode = inode_of(path);
        const auto before = e2e::file_states(t.path());
        Launch l = in(t.path());
        l.fault = c.fault;
        l.read_file = "0100.DAT";
        const auto o = run(l);
        EXPECT_EQ(o.exit_status, 0);
        const std::string report = records(
            {io09(c.cause), " - Executing line " + std::to_string(read_at) + " in file readdat.cpp",
             " - Called from line " + std::to_string(load_at) + " in file load.cpp"});
        EXPECT_EQ(o.console,
                  e2e::prompt_text() + (c.second_echoed ? expected.echo : first_echo) + report);
        EXPECT_EQ(e2e::changes(before, t.path()), "");
        EXPECT_EQ(inode_of(path), inode);
    }
    // The same files read without a fault: the counted reads are those of
    // the one file, and a whole run follows.
    TempDir t;
    const e2e::Expected expected = small_dir(t);
    Launch l = in(t.path());
    l.fault = "read:3:EIO";
    l.read_file = "0100.DAT";
    const auto o = run(l);
    EXPECT_EQ(o.console, expected.console("ANT"));
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
}

TEST_F(Replacement, AFullFileSystem) {
    // A small file system of its own, with room for the inputs, a smaller
    // earlier result and a part of the new one.
    TempDir t;
    const std::string mnt = t.path() + "/mnt";
    t.mkdir("mnt");
    std::uintmax_t inputs = 0;
    for (const auto& e : fs::directory_iterator(largest_dir_->path() + "/ANT"))
        inputs += (e.file_size() + 4095) / 4096 * 4096;
    const std::string& old = two_->angles_only;
    const std::size_t old_size = (old.size() + 4095) / 4096 * 4096;
    const std::string options = "size=" + std::to_string(inputs + old_size + 160 * 1024);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};
    fs::copy(largest_dir_->path() + "/ANT", mnt + "/ANT", fs::copy_options::recursive);
    std::ofstream(mnt + "/ANT/ANTPAR.TXT", std::ios::binary | std::ios::trunc) << two_->antpar[0];
    { std::ofstream(mnt + "/ANT/CMPLXAMP.TXT", std::ios::binary | std::ios::trunc) << old; }
    const ino_t inode = inode_of(mnt + "/ANT/CMPLXAMP.TXT");
    const auto before = e2e::file_states(mnt);
    const auto o = run(in(mnt));
    const auto& expected = two_->expected[0];
    const std::string upto = e2e::prompt_text() + expected.echo + expected.report +
                             records({" ", "ANT", expected.saving});
    ASSERT_EQ(o.console.substr(0, upto.size()), upto);
    const auto at = output_statements();
    std::set<int> writes_or_close = at.writes;
    writes_or_close.insert(at.close.begin(), at.close.end());
    EXPECT_TRUE(report_at(o.console.substr(upto.size()), io09(ENOSPC), writes_or_close))
        << o.console.substr(upto.size());
    EXPECT_EQ(e2e::changes(before, mnt), "");
    EXPECT_EQ(inode_of(mnt + "/ANT/CMPLXAMP.TXT"), inode);
}

// ---------------------------------------------------------------------------
// Signals at random instants.

#ifndef KOLVA_KILLS_DEFAULT
#define KOLVA_KILLS_DEFAULT 300
#endif

int kills_per_signal() {
    const char* n = std::getenv("KOLVA_KILLS");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : KOLVA_KILLS_DEFAULT;
}

// The names in the antenna directory other than the inputs and the output.
std::vector<std::string> strays(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name != "CMPLXAMP.TXT" && name != "ANTPAR.TXT" && !name.ends_with(".DAT"))
            found.push_back(name);
    }
    return found;
}

struct Tally {
    int old_kept = 0, new_written = 0, strays = 0;
};

// What the process killed by `signal` (kill number i) says agrees with what
// it left: the old output kept or the new one written.
void check_end_agrees(const e2e::Outcome& o, int signal, int i, bool kept, bool written) {
    if (o.exit_status == 0 && signal != SIGINT) {
        EXPECT_TRUE(written) << "kill " << i << ": a finished run left the old file";
    }
    if (signal == SIGINT) {
        const bool ok = o.console.ends_with("\r\nOK\r\n");
        // the interrupt that came during an operation ends the run with
        // KO-05 and drops the records; at any other time it has no effect
        if (o.signal == SIGINT) {
            // before the program has started to listen for it
            EXPECT_TRUE(kept) << "kill " << i;
        } else if (ok) {
            EXPECT_TRUE(written) << "kill " << i;
        } else {
            EXPECT_TRUE(kept) << "kill " << i;
            EXPECT_NE(o.console.find("*ERR* KO-05 program interrupted from keyboard"),
                      std::string::npos)
                << "kill " << i << ": "
                << o.console.substr(o.console.size() -
                                    std::min<std::size_t>(200, o.console.size()));
        }
    } else if (o.exit_status != 0) {
        EXPECT_EQ(o.signal, signal) << "kill " << i;
    }
}

// Runs on the largest directory, each with the parameter file whose output
// differs from the one in place, killed by `signal` at a random instant of
// the run. Returns what the kills left.
Tally kill_runs(const TempDir& t, const TwoRuns& two, int signal, int count, bool named,
                bool strays_allowed) {
    const std::string console = t.path() + "/console.txt";
    Launch l = in(t.path());
    l.console_file = console;
    l.no_tmpfile = named;
    int in_place = 0; // index of the output in the file now
    // The length of a complete run, start to end, sets the instants: the
    // median of the last three, timed at the start and again every 25 kills,
    // as a loaded machine's speed drifts.
    std::vector<double> took;
    const auto time_complete_run = [&] {
        const int next = 1 - in_place;
        t.write("ANT/ANTPAR.TXT", two.antpar[next]);
        const auto began = std::chrono::steady_clock::now();
        run(l);
        took.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began)
                .count());
        if (took.size() > 3) took.erase(took.begin());
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), two.expected[next].cmplxamp);
        in_place = next;
    };
    const auto instants_up_to = [&] {
        std::vector<double> sorted = took;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2] * 1.2;
    };
    for (int i = 0; i < 3; ++i) time_complete_run();
    std::mt19937 random(static_cast<unsigned>(20261224 + signal));

    Tally tally;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && i % 25 == 0) time_complete_run();
        const int next = 1 - in_place;
        t.write("ANT/ANTPAR.TXT", two.antpar[next]);
        const Started s = start(l);
        const double instant =
            std::uniform_real_distribution<double>(0.0, instants_up_to())(random);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(instant)));
        ::kill(s.pid, signal);
        const auto o = finish(s, l);
        const std::string now = t.read("ANT/CMPLXAMP.TXT");
        const bool kept = now == two.expected[in_place].cmplxamp;
        const bool written = now == two.expected[next].cmplxamp;
        if (!kept && !written) {
            ADD_FAILURE() << "kill " << i << ": the file is neither the old nor the new output ("
                          << now.size() << " bytes)";
            return tally;
        }
        if (written) {
            ++tally.new_written;
            in_place = next;
        } else {
            ++tally.old_kept;
        }
        check_end_agrees(o, signal, i, kept, written);
        for (const auto& name : strays(t.path() + "/ANT")) {
            ++tally.strays;
            if (!strays_allowed) ADD_FAILURE() << "kill " << i << " left " << name;
            fs::remove(t.path() + "/ANT/" + name);
        }
    }
    return tally;
}

void report_tally(const char* what, const Tally& t) {
    std::printf("%s: %d runs kept the old output, %d wrote the new one, %d left a temporary\n",
                what, t.old_kept, t.new_written, t.strays);
}

TEST_F(Replacement, SigkillAtRandomInstantsLeavesTheOldOrTheNewOutput) {
    TempDir t;
    copy_largest(t, two_->antpar[0]);
    // Only a kill between the link of the unnamed file and its rename, two
    // system calls apart, can leave a hidden temporary.
    const Tally tally = kill_runs(t, *two_, SIGKILL, kills_per_signal(), false, true);
    report_tally("SIGKILL", tally);
    if (kills_per_signal() >= 100) {
        // the instants straddle the moment the new file takes the old one's place
        EXPECT_GT(tally.old_kept, 0);
        EXPECT_GT(tally.new_written, 0);
    }
}

TEST_F(Replacement, TerminationSignalsLeaveTheOldOrTheNewOutputAndNoTemporary) {
    if (e2e::under_wine()) GTEST_SKIP() << "POSIX only: SIGTERM and SIGHUP are POSIX signals";
    for (const bool named : {false, true}) {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            const std::string what =
                std::string(strsignal(signal)) + (named ? " (named temporary)" : "");
            SCOPED_TRACE(what);
            TempDir t;
            copy_largest(t, two_->antpar[0]);
            // the named temporary: fewer runs, the same rule
            const int count = named ? std::max(1, kills_per_signal() / 3) : kills_per_signal();
            const Tally tally = kill_runs(t, *two_, signal, count, named, false);
            report_tally(what.c_str(), tally);
            if (count >= 100) {
                EXPECT_GT(tally.old_kept, 0);
                EXPECT_GT(tally.new_written, 0);
            }
        }
    }
}

TEST_F(Replacement, SignalsAtChosenMomentsOfTheReplacement) {
    if (e2e::under_wine()) GTEST_SKIP() << "POSIX only: the moments are chosen by a tracer";
    // A signal raised by the fault library right behind one system call: the
    // instants that random kills hit only now and then.
    enum class End { ko05, killed, ok };
    struct Case {
        const char* what;
        const char* fault;
        int signal; // the signal that ends the process, for End::killed
        End end;
        Where where;    // of the KO-05 report
        bool new_file;  // the new output is in place afterwards
        int strays;     // hidden temporaries left
        bool named_too; // the same with a named temporary
    };
    const Case cases[] = {
        {"Ctrl-C during the second write", "write:2:SIGINT", 0, End::ko05, Where::writing, false, 0,
         true},
        {"Ctrl-C during the last write", "write:5:SIGINT", 0, End::ko05, Where::close, false, 0,
         true},
        {"Ctrl-C during the file's sync", "fsync:1:SIGINT", 0, End::ko05, Where::close, false, 0,
         true},
        {"Ctrl-C during the rename: too late to matter", "renameat:1:SIGINT", 0, End::ok,
         Where::none, true, 0, true},
        {"SIGTERM during a write", "write:3:SIGTERM", SIGTERM, End::killed, Where::none, false, 0,
         true},
        {"SIGHUP during the file's sync", "fsync:1:SIGHUP", SIGHUP, End::killed, Where::none, false,
         0, true},
        {"SIGTERM between the link and the rename", "linkat:1:SIGTERM", SIGTERM, End::killed,
         Where::none, false, 0, false},
        {"SIGHUP right after the rename", "renameat:1:SIGHUP", SIGHUP, End::killed, Where::none,
         true, 0, true},
        // the one moment a kill that cannot be caught leaves a temporary
        {"SIGKILL between the link and the rename", "linkat:1:SIGKILL", SIGKILL, End::killed,
         Where::none, false, 1, false},
    };
    const OutputStatements at = output_statements();
    for (const bool named : {false, true}) {
        for (const Case& c : cases) {
            if (named && !c.named_too) continue;
            SCOPED_TRACE(std::string(c.what) + (named ? " (named temporary)" : ""));
            TempDir t;
            copy_largest(t, two_->antpar[0]);
            const std::string path = earlier_output(t, two_->expected[1].cmplxamp);
            const ino_t inode = inode_of(path);
            const auto before = e2e::file_states(t.path());
            Launch l = in(t.path());
            l.fault = c.fault;
            l.no_tmpfile = named;
            const auto o = run(l);
            const auto& expected = two_->expected[0];
            switch (c.end) {
            case End::ko05: {
                EXPECT_EQ(o.exit_status, 0);
                const std::string upto = e2e::prompt_text() + expected.echo + expected.report +
                                         records({" ", "ANT", expected.saving});
                ASSERT_EQ(o.console.substr(0, upto.size()), upto);
                EXPECT_TRUE(report_at(o.console.substr(upto.size()),
                                      "*ERR* KO-05 program interrupted from keyboard",
                                      c.where == Where::close ? at.close : at.writes))
                    << o.console.substr(upto.size());
                break;
            }
            case End::killed:
                EXPECT_EQ(o.signal, c.signal);
                break;
            case End::ok:
                EXPECT_EQ(o.exit_status, 0);
                EXPECT_EQ(o.console, expected.console("ANT"));
                break;
            }
            const auto left = strays(t.path() + "/ANT");
            EXPECT_EQ(left.size(), static_cast<std::size_t>(c.strays));
            for (const auto& name : left) EXPECT_TRUE(name.starts_with(".kolva-")) << name;
            if (c.new_file) {
                EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
            } else {
                for (const auto& name : left) fs::remove(t.path() + "/ANT/" + name);
                EXPECT_EQ(e2e::changes(before, t.path()), "");
                EXPECT_EQ(inode_of(path), inode);
            }
        }
    }
}

TEST_F(Replacement, ASignalTheCallerIgnoresStaysIgnored) {
    // As under nohup: the run goes on to its end however often the signal
    // comes.
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir t;
        copy_largest(t, two_->antpar[0]);
        earlier_output(t, two_->expected[1].cmplxamp);
        Launch l = in(t.path());
        l.console_file = t.path() + "/console.txt";
        l.ignored = signal;
        const Started s = start(l);
        // from the prompt on, when the program is under way
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (e2e::read_file(l.console_file).find("ENTER NAME OF DIRECTORY") ==
                   std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        for (int i = 0; i < 200 && ::kill(s.pid, signal) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const auto o = finish(s, l);
        EXPECT_EQ(o.signal, 0);
        EXPECT_EQ(o.console, two_->expected[0].console("ANT"));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), two_->expected[0].cmplxamp);
    }
}

// ---------------------------------------------------------------------------
// Two runs at once.

TEST_F(Replacement, TwoRunsAtOnceLeaveOneCompleteOutput) {
    // Each run reads its own parameter file and waits at the last pause of
    // its report, the step before the output file; then both go on at once
    // and write together.
    const auto pauses = [](const std::string& console) {
        int n = 0;
        for (std::size_t at = 0;
             (at = console.find("Press enter to continue", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    const int last_pause = two_->expected[0].frequencies / 20;
    TempDir t;
    copy_largest(t, two_->antpar[0]);
    const int rounds = std::max(4, kills_per_signal() / 8);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Launch l[2] = {in(t.path()), in(t.path())};
        Started s[2];
        for (int i = 0; i < 2; ++i) {
            t.write("ANT/ANTPAR.TXT", two_->antpar[i]);
            l[i].console_file = t.path() + "/console" + std::to_string(i) + ".txt";
            l[i].input_pipe = true;
            s[i] = start(l[i]);
            const std::string enters = "ANT\n" + std::string(last_pause - 1, '\n');
            (void)!::write(s[i].in_write, enters.data(), enters.size());
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (pauses(e2e::read_file(l[i].console_file)) < last_pause &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        // the end of both inputs ends every pause
        ::close(s[0].in_write);
        ::close(s[1].in_write);
        s[0].in_write = s[1].in_write = -1;
        for (int i = 0; i < 2; ++i) {
            const auto o = finish(s[i], l[i]);
            EXPECT_EQ(o.console, two_->expected[i].console("ANT")) << "run " << i;
            fs::remove(l[i].console_file);
        }
        const std::string now = t.read("ANT/CMPLXAMP.TXT");
        EXPECT_TRUE(now == two_->expected[0].cmplxamp || now == two_->expected[1].cmplxamp)
            << now.size() << " bytes that are neither run's output";
        EXPECT_EQ(strays(t.path() + "/ANT"), std::vector<std::string>{});
    }
}

// Every signal that ends a process by default and that a handler can see
// ends a run as SIGTERM does: by that signal, the hidden temporary gone,
// the earlier output whole. Each comes right behind the first write of the
// records, while the temporary has its name.
TEST_F(Replacement, EveryCatchableTerminatingSignalRemovesTheTemporary) {
    if (e2e::under_wine()) GTEST_SKIP() << "POSIX only: the moments are chosen by a tracer";
    const rlimit no_core{0, 0}; // SIGQUIT and SIGABRT would leave a core file
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
    for (const int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGABRT, SIGPROF, SIGVTALRM,
                             SIGXCPU, SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir t;
        copy_largest(t, two_->antpar[0]);
        earlier_output(t, two_->expected[1].cmplxamp);
        Launch l = in(t.path());
        l.no_tmpfile = true;
        l.fault = "write:1:-" + std::to_string(signal);
        const auto o = run(l);
        EXPECT_EQ(o.signal, signal);
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), two_->expected[1].cmplxamp);
        EXPECT_EQ(strays(t.path() + "/ANT"), std::vector<std::string>{});
    }
}

// The antenna directory is held from the start of the run: while the run
// waits at its first pause, the directory is moved away and its name made a
// link to another antenna's directory. The output still goes where the
// measurements came from; the other antenna's earlier output is untouched.
TEST_F(Replacement, TheOutputGoesWhereTheInputCameFromWhenThePathIsSwapped) {
    if (e2e::under_wine()) GTEST_SKIP() << "POSIX only: Wine shows a host link as what it names";
    TempDir t;
    copy_largest(t, two_->antpar[0]);
    t.write("OTHER/CMPLXAMP.TXT", "the other antenna's output\r\n");
    Launch l = in(t.path());
    l.console_file = t.path() + "/console.txt";
    l.input_pipe = true;
    Started s = start(l);
    (void)!::write(s.in_write, "ANT\n", 4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (e2e::read_file(l.console_file).find("Press enter") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_NE(e2e::read_file(l.console_file).find("Press enter"), std::string::npos);
    fs::rename(t.path() + "/ANT", t.path() + "/ANT.real");
    fs::create_directory_symlink("OTHER", t.path() + "/ANT");
    ::close(s.in_write); // the end of the input ends every pause
    s.in_write = -1;
    const auto o = finish(s, l);
    EXPECT_EQ(o.console, two_->expected[0].console("ANT"));
    EXPECT_EQ(t.read("OTHER/CMPLXAMP.TXT"), "the other antenna's output\r\n");
    EXPECT_EQ(t.read("ANT.real/CMPLXAMP.TXT"), two_->expected[0].cmplxamp);
    EXPECT_EQ(strays(t.path() + "/OTHER"), std::vector<std::string>{});
}

// Where the file system has no unnamed files, each run creates a hidden
// temporary under its name and every run sweeps the directory first: no
// sweep may take a live run's temporary for a dead one's, even in the moment
// between its create and its lock. Ten runs at once, many times over, at
// their own speed (the kernel refuses O_TMPFILE; nothing traces them).
TEST_F(Replacement, TenRunsAtOnceWithoutUnnamedFilesNeverTakeEachOthersTemporary) {
    if (e2e::under_wine()) GTEST_SKIP() << "POSIX only: the kernel refuses O_TMPFILE by seccomp";
    TempDir t;
    const e2e::Expected expected = small_dir(t);
    int runs = 0, failed = 0;
    for (int round = 0; round < 60; ++round) {
        Launch l[10];
        Started s[10];
        for (int i = 0; i < 10; ++i) {
            l[i] = in(t.path());
            l[i].seccomp_no_tmpfile = true;
            s[i] = start(l[i]);
        }
        for (int i = 0; i < 10; ++i) {
            const auto o = finish(s[i], l[i]);
            ++runs;
            if (o.console != expected.console("ANT")) {
                ++failed;
                ADD_FAILURE() << "round " << round << ", run " << i << ":\n" << o.console;
            }
        }
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
        EXPECT_EQ(strays(t.path() + "/ANT"), std::vector<std::string>{});
    }
    std::printf("%d of %d runs at once did not end as a whole run\n", failed, runs);
}

// The same moment made long: one run held by the tracer for a second right
// after the exclusive create of its temporary, before its lock, while a
// second run sweeps the directory and replaces the output. Both end whole;
// the held one's output is the last in place.
TEST_F(Replacement, ARunHeldBetweenItsCreateAndItsLockKeepsItsTemporary) {
    if (e2e::under_wine()) GTEST_SKIP() << "POSIX only: the moments are chosen by a tracer";
    TempDir t;
    const e2e::Expected expected = small_dir(t);
    Launch held = in(t.path());
    held.no_tmpfile = true;
    held.fault = "create:1:PAUSE1500";
    const Started h = start(held);
    // Until its temporary is there, then a whole run beside it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (strays(t.path() + "/ANT").empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(strays(t.path() + "/ANT").size(), 1u);
    Launch beside = in(t.path());
    beside.seccomp_no_tmpfile = true;
    const auto b = run(beside);
    EXPECT_EQ(b.console, expected.console("ANT"));
    const auto o = finish(h, held);
    EXPECT_EQ(o.console, expected.console("ANT"));
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
    EXPECT_EQ(strays(t.path() + "/ANT"), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Hidden temporaries that killed runs left behind.

// A hidden temporary as one killed after its link would leave it: a whole
// output under a name of the program's pattern, held by no one.
// It was written long ago: on Windows a run leaves a temporary written in
// the last minute alone, as it may be a live run's.
void plant(const TempDir& t, const std::string& name) {
    t.write("ANT/" + name, std::string(4096, 'x'));
    const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ::utimensat(AT_FDCWD, (t.path() + "/ANT/" + name).c_str(), times, 0);
}

TEST_F(Replacement, AsManyTemporariesAsRunsLeftAreAllRemoved) {
    // A run takes the temporaries from the listing it made of the directory
    // when it may, and lists the directory again when there are more than it
    // keeps: either way every one goes, and the output is the run's.
    for (const int count : {1, 16, 17, 40}) {
        SCOPED_TRACE(std::to_string(count) + " temporaries");
        TempDir t;
        const e2e::Expected expected = small_dir(t);
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, ".kolva-dead%06d.tmp", i);
            plant(t, name);
        }
        const auto o = run(in(t.path()));
        EXPECT_EQ(o.exit_status, 0);
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
        EXPECT_EQ(strays(t.path() + "/ANT"), std::vector<std::string>{});
    }
}

TEST_F(Replacement, ARunRemovesTheTemporariesOfDeadRunsAndNothingElse) {
    // ".kolva-", ten of a-z and 0-9, ".tmp": the temporaries of dead runs.
    const std::vector<std::string> stale = {".kolva-abcdefghij.tmp", ".kolva-0123456789.tmp",
                                            ".kolva-zz99zz99zz.tmp"};
    // Near misses of the pattern: the lab's own files, never touched.
    const std::vector<std::string> kept = {
        ".kolva-notes.txt",      "KOLVA-1234567890.TMP",   ".kolva-ABCDEFGHIJ.tmp",
        ".kolva-abcdefghi.tmp",  ".kolva-abcdefghijk.tmp", ".kolva-abcdefghij.tmp.bak",
        ".kolva-abc-efghij.tmp", "x.kolva-abcdefghij.tmp", ".kolva-abcdefghij.TMP",
        ".Kolva-abcdefghij.tmp", ".kolva-abcdefghij.tmp~"};
    const bool posix = !e2e::under_wine();
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        TempDir t;
        const e2e::Expected expected = small_dir(t);
        for (const auto& name : stale) plant(t, name);
        for (const auto& name : kept) t.write("ANT/" + name, "keep " + name);
        // a live run's temporary: held by an exclusive lock of this process
        const std::string held = ".kolva-heldbytest.tmp";
        plant(t, held);
        const int held_fd = ::open((t.path() + "/ANT/" + held).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held_fd, 0);
        ASSERT_EQ(::flock(held_fd, LOCK_EX | LOCK_NB), 0);
        // links, a FIFO and a directory holding a file of the lab, all of the
        // very pattern: not files of a run
        const std::string outside = t.path() + "/.kolva-outside001.tmp";
        t.write(".kolva-outside001.tmp", "the link's target");
        const std::string link = t.path() + "/ANT/.kolva-symlink001.tmp";
        const std::string dangling = t.path() + "/ANT/.kolva-dangling01.tmp";
        const std::string directory = t.path() + "/ANT/.kolva-directory0.tmp";
        const std::string fifo = t.path() + "/ANT/.kolva-fifo000000.tmp";
        // On Windows a temporary written just now may be a live run's.
        const std::string recent = ".kolva-recent0000.tmp";
        if (!posix) t.write("ANT/" + recent, "just written");
        if (posix) {
            ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
            ASSERT_EQ(::symlink((t.path() + "/nowhere").c_str(), dangling.c_str()), 0);
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        }
        fs::create_directory(directory);
        t.write("ANT/.kolva-directory0.tmp/notes.txt", "the lab's notes");
        // A dead run's staging area of a report: numbered entries only, one of
        // them a link to a file outside, which stays as it is.
        const std::string staging = t.path() + "/ANT/.kolva-staging000.tmp";
        fs::create_directory(staging);
        t.write("ANT/.kolva-staging000.tmp/0", "a new plot");
        if (posix) {
            ASSERT_EQ(::symlink(outside.c_str(), (staging + "/1").c_str()), 0);
        }

        Launch l = in(t.path());
        l.no_tmpfile = named && posix;
        const auto o = run(l);
        EXPECT_EQ(o.exit_status, 0);
        EXPECT_EQ(o.console, expected.console("ANT"));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
        for (const auto& name : stale) EXPECT_FALSE(fs::exists(t.path() + "/ANT/" + name)) << name;
        for (const auto& name : kept) EXPECT_EQ(t.read("ANT/" + name), "keep " + name) << name;
        if (posix) {
            EXPECT_EQ(t.read("ANT/" + held), std::string(4096, 'x'));
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_TRUE(fs::is_symlink(dangling));
            EXPECT_TRUE(fs::is_fifo(fifo));
        }
        if (!posix) {
            EXPECT_EQ(t.read("ANT/" + recent), "just written");
        }
        EXPECT_EQ(t.read(".kolva-outside001.tmp"), "the link's target");
        EXPECT_TRUE(fs::is_directory(directory));
        EXPECT_EQ(t.read("ANT/.kolva-directory0.tmp/notes.txt"), "the lab's notes");
        if (posix) {
            EXPECT_FALSE(fs::exists(staging));
        }
        ::close(held_fd);

        // Once its holder is gone, the held one is a dead run's too.
        const auto again = run(l);
        EXPECT_EQ(again.console, expected.console("ANT"));
        EXPECT_FALSE(fs::exists(t.path() + "/ANT/" + held));
    }
}

TEST_F(Replacement, TheTemporaryASigkillLeavesIsGoneAfterTheNextRun) {
    if (e2e::under_wine()) GTEST_SKIP() << "POSIX only: the moments are chosen by a tracer";
    // The kill lands at the one moment a temporary has a name and the run
    // cannot remove it: the next run, complete, leaves the directory clean.
    struct Case {
        const char* fault;
        bool named;
    };
    for (const Case c : {Case{"linkat:1:SIGKILL", false}, Case{"write:2:SIGKILL", true},
                         Case{"fsync:1:SIGKILL", true}}) {
        SCOPED_TRACE(std::string(c.fault) + (c.named ? " (named temporary)" : ""));
        TempDir t;
        copy_largest(t, two_->antpar[0]);
        earlier_output(t, two_->expected[1].cmplxamp);
        Launch killed = in(t.path());
        killed.fault = c.fault;
        killed.no_tmpfile = c.named;
        EXPECT_EQ(run(killed).signal, SIGKILL);
        EXPECT_EQ(strays(t.path() + "/ANT").size(), 1u);
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), two_->expected[1].cmplxamp);

        Launch next = in(t.path());
        next.no_tmpfile = c.named;
        const auto o = run(next);
        EXPECT_EQ(o.console, two_->expected[0].console("ANT"));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), two_->expected[0].cmplxamp);
        EXPECT_EQ(strays(t.path() + "/ANT"), std::vector<std::string>{});
    }
}

TEST_F(Replacement, SigkillsAtRandomInstantsLeaveNothingAfterOneMoreRun) {
    // The named temporary: a kill at any instant of the write leaves one.
    // Each later run sweeps what the earlier ones left; one complete run
    // after the last kill leaves none.
    if (e2e::under_wine()) GTEST_SKIP() << "POSIX only: the file system must lack O_TMPFILE";
    TempDir t;
    copy_largest(t, two_->antpar[0]);
    Launch l = in(t.path());
    l.console_file = t.path() + "/console.txt";
    l.no_tmpfile = true;
    const auto began = std::chrono::steady_clock::now();
    run(l);
    const double took =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count();
    std::mt19937 random(20261224u);
    std::uniform_real_distribution<double> instant(0.0, took * 1.2);
    const int kills = std::max(10, kills_per_signal() / 3);
    std::size_t most = 0;
    for (int i = 0; i < kills; ++i) {
        const Started s = start(l);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(instant(random))));
        ::kill(s.pid, SIGKILL);
        finish(s, l);
        most = std::max(most, strays(t.path() + "/ANT").size());
    }
    const std::size_t after_kills = strays(t.path() + "/ANT").size();
    const auto o = run(l);
    EXPECT_EQ(o.exit_status, 0);
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), two_->expected[0].cmplxamp);
    fs::remove(l.console_file);
    const auto left = strays(t.path() + "/ANT");
    std::printf("%d SIGKILLs (named temporary): at most %zu temporaries at once, %zu after the "
                "last kill, %zu after one more run\n",
                kills, most, after_kills, left.size());
    EXPECT_EQ(left, std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// What stands under the output name.

TEST_F(Replacement, LinksUnderTheOutputNameAreReplacedNeverWrittenThrough) {
    if (e2e::under_wine())
        GTEST_SKIP() << "POSIX only: Wine shows a symbolic link of the host as the file it names";
    struct Case {
        const char* what;
        void (*make)(const TempDir&);
    };
    const Case cases[] = {
        {"a link to a file outside the directory",
         [](const TempDir& t) {
             t.write("outside.txt", "a file of another program\r\n");
             fs::create_symlink(t.path() + "/outside.txt", t.path() + "/ANT/CMPLXAMP.TXT");
         }},
        {"a relative link to a read-only file outside",
         [](const TempDir& t) {
             t.write("outside.txt", "protected\r\n");
             fs::permissions(t.path() + "/outside.txt", fs::perms::owner_read);
             fs::create_symlink("../outside.txt", t.path() + "/ANT/CMPLXAMP.TXT");
         }},
        {"a dangling link",
         [](const TempDir& t) {
             fs::create_symlink(t.path() + "/created.txt", t.path() + "/ANT/CMPLXAMP.TXT");
         }},
        {"a link to a directory",
         [](const TempDir& t) {
             t.mkdir("elsewhere");
             fs::create_directory_symlink(t.path() + "/elsewhere", t.path() + "/ANT/CMPLXAMP.TXT");
         }},
        {"a link to a full device",
         [](const TempDir& t) { fs::create_symlink("/dev/full", t.path() + "/ANT/CMPLXAMP.TXT"); }},
        {"a hard link to an input file",
         [](const TempDir& t) {
             fs::create_hard_link(t.path() + "/ANT/0000.DAT", t.path() + "/ANT/CMPLXAMP.TXT");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const auto expected = small_dir(t);
        c.make(t);
        const ino_t input = inode_of(t.path() + "/ANT/0000.DAT");
        const auto before = e2e::file_states(t.path());
        const auto o = run(in(t.path()));
        EXPECT_EQ(o.console, expected.console("ANT"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.path() + "/ANT/CMPLXAMP.TXT")));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
        EXPECT_NE(inode_of(t.path() + "/ANT/CMPLXAMP.TXT"), input);
        // every other entry as it was, inside the directory and outside
        EXPECT_EQ(e2e::changes(before, t.path(), "ANT/CMPLXAMP.TXT"), "");
        EXPECT_EQ(inode_of(t.path() + "/ANT/0000.DAT"), input);
        EXPECT_FALSE(t.exists("created.txt"));
    }
}

TEST_F(Replacement, TheNewFileTakesTheOldOnesNameAndModeAndOwner) {
    if (e2e::under_wine()) GTEST_SKIP() << "POSIX only: permission bits and owners are POSIX";
    struct Case {
        const char* name; // the existing entry, nullptr for none
        mode_t mode;      // its permission bits
        mode_t umask;
        mode_t expected;
    };
    const Case cases[] = {
        {nullptr, 0, 022, 0644},
        {nullptr, 0, 027, 0640},
        {nullptr, 0, 0, 0666},
        {"CMPLXAMP.TXT", 0640, 022, 0640},
        {"CMPLXAMP.TXT", 0602, 077, 0602},
        {"CMPLXAMP.TXT", 0777, 022, 0777},
        {"cmplxamp.txt", 0664, 022, 0664},
        {"CmplxAmp.Txt", 0600, 022, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "no file") + " " + std::to_string(c.mode));
        TempDir t;
        const auto expected = small_dir(t);
        const std::string name = c.name ? c.name : "CMPLXAMP.TXT";
        const std::string path = t.path() + "/ANT/" + name;
        ino_t old_inode = 0;
        if (c.name) {
            t.write("ANT/" + name, "an earlier result\r\n");
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
            old_inode = inode_of(path);
        }
        Launch l = in(t.path());
        l.umask = c.umask;
        const auto o = run(l);
        EXPECT_EQ(o.console, expected.console("ANT"));
        EXPECT_EQ(t.read("ANT/" + name), expected.cmplxamp);
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_NE(st.st_ino, old_inode);
        // the name found is the one replaced: no second spelling appears
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(t.path() + "/ANT"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"0000.DAT", "0100.DAT", "ANTPAR.TXT", name}));
    }
    if (::geteuid() == 0) {
        // the superuser replacing a user's result gives the new file to that user
        TempDir t;
        small_dir(t);
        const std::string path = earlier_output(t, "an earlier result\r\n");
        ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
        run(in(t.path()));
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 8765u);
    }
}

TEST_F(Replacement, AReadOnlyFileIsReportedAtTheFirstWriteAndKept) {
    if (e2e::under_wine())
        GTEST_SKIP()
            << "POSIX only: read-only by permission bits; the attribute has its test in tests/wine";
    // The DOS read-only attribute is a file without any write permission
    // bit, and holds for the superuser too; a file with a write bit that is
    // not the process's own is read-only for that process only.
    struct Case {
        mode_t mode;
        bool read_only;      // for its owner
        bool read_only_root; // for the superuser, who could write any of them
    };
    const bool root = ::geteuid() == 0;
    const Case cases[] = {
        {0444, true, true},  {0400, true, true},   {0, true, true},
        {0464, true, false}, {0244, false, false}, {0200, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir t;
        const auto expected = small_dir(t);
        const std::string path = earlier_output(t, "an earlier result\r\n");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const ino_t inode = inode_of(path);
        const auto before = e2e::file_states(t.path());
        const auto o = run(in(t.path()));
        struct stat st {};
        if (!(root ? c.read_only_root : c.read_only)) {
            EXPECT_EQ(o.console, expected.console("ANT"));
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(e2e::changes(before, t.path(), "ANT/CMPLXAMP.TXT"), "");
            ::chmod(path.c_str(), 0644);
            EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
            continue;
        }
        const std::string upto = e2e::prompt_text() + expected.echo + expected.report;
        ASSERT_EQ(o.console.substr(0, upto.size()), upto);
        EXPECT_TRUE(report_at(o.console.substr(upto.size()),
                              "*ERR* IO-30 i/o operation not consistent with file attributes",
                              output_statements().first_write))
            << o.console.substr(upto.size());
        EXPECT_EQ(e2e::changes(before, t.path()), "");
        EXPECT_EQ(inode_of(path), inode);
    }
}

// ---------------------------------------------------------------------------
// The order that makes the replacement survive a power cut.

TEST_F(Replacement, TheRecordsAreOnTheMediumBeforeTheRenameAndTheEntryAfterIt) {
    if (e2e::under_wine())
        GTEST_SKIP() << "POSIX only: the order of the syncs is logged by a tracer";
    struct Case {
        const char* what;
        bool existing;
        bool named;
        // "*" for any hidden temporary name; the temporary is closed last,
        // once its name and the directory entry are on the medium
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a new file",
         false,
         false,
         {"tmpfile", "write", "fsync", "linkat CMPLXAMP.TXT", "fsync", "close"}},
        {"an existing file",
         true,
         false,
         {"tmpfile", "fchmod 640", "write", "fsync", "linkat *", "renameat * CMPLXAMP.TXT", "fsync",
          "close"}},
        {"an existing file, named temporary",
         true,
         true,
         {"tmpfile", "create", "fchmod 640", "write", "fsync", "renameat * CMPLXAMP.TXT", "fsync",
          "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        small_dir(t);
        if (c.existing) {
            // a mode the umask would not give: the new file must be given it
            ::chmod(earlier_output(t, "an earlier result\r\n").c_str(), 0640);
        }
        Launch l = in(t.path());
        l.log = t.path() + "/calls.txt";
        l.no_tmpfile = c.named;
        run(l);
        std::vector<std::string> calls;
        std::istringstream log(t.read("calls.txt"));
        std::string temp;
        for (std::string line; std::getline(log, line);) {
            // a hidden name shows as "*", the same one every time
            for (std::size_t at; (at = line.find(".kolva-")) != std::string::npos;) {
                const std::size_t end = line.find(".tmp", at);
                ASSERT_NE(end, std::string::npos) << line;
                const std::string name = line.substr(at, end + 4 - at);
                if (temp.empty()) temp = name;
                EXPECT_EQ(name, temp);
                EXPECT_EQ(name.size(), std::string(".kolva-0123456789.tmp").size()) << name;
                line.replace(at, end + 4 - at, "*");
            }
            calls.push_back(line);
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(strays(t.path() + "/ANT"), std::vector<std::string>{});
    }
}

} // namespace
