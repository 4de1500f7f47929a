// Faults of the media and of the console: measurement names that are not
// files, an output file on a full device, a console that takes no output,
// lines of a megabyte, binary garbage and files cut short. Whatever happens,
// the run ends with its message, never hangs, exits with status 0, leaves
// every input file as it was and writes CMPLXAMP.TXT only when it ends with OK.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

using e2e::records;
using e2e::Sample;
using e2e::TempDir;

// kGood1 and kGood2 below spell these same two samples as data lines, so a file made of both lines
// is expected to give the same series as measurement_file(kData). The three definitions have to
// change together.
const std::vector<Sample> kData = {{"100.0", "0", "0"}, {"250.125", "-3", "45"}};
const std::string kAntpar = e2e::antpar_file("0.0", "0", "1.5");
const std::string kGood1 = "100.0 0 0 dB 0 deg";
const std::string kGood2 = "250.125 0 -3 dB 45 deg";

// An antenna directory with ANTPAR.TXT and 0000.DAT.
void antenna(const TempDir& t, const std::string& antpar = kAntpar) {
    // A series starts with the number its file name gives: 0000.DAT stands as 0.0 in the expected
    // runs, 0010.DAT as 1.0 and 0020.DAT as 2.0.
    t.write("ANT/ANTPAR.TXT", antpar);
    t.write("ANT/0000.DAT", e2e::measurement_file(kData));
}

std::string path_in(const TempDir& t, const std::string& relative) {
    return t.path() + "/" + relative;
}

// The console of a run that loads `series` and then fails at the output file
// after its three console lines.
std::string console_until_saving(const std::vector<e2e::Series>& series) {
    // The 0.0 is fixed here, so this fits only runs whose parameters are those of kAntpar.
    const auto e = e2e::expect_run("ANT", 0.0, series);
    return e2e::prompt_text() + e.echo + e.report + records({" ", "ANT", e.saving});
}

TEST(e2eFaults, OutputFileOnAFullDevice) {
    // A device under the output name is written as it stands (a link to one
    // is replaced like any link, see replacement_test.cpp).
    // A device node has no counterpart on a Windows file system; Wine does
    // not open the device behind it.
    if (e2e::under_wine()) GTEST_SKIP() << "a POSIX device node";
    TempDir t;
    antenna(t);
    // On Linux, character device 1:7 is the one behind /dev/full: it opens normally and fails each
    // write with ENOSPC. Making a node usually takes privileges, so a refusal skips the test and
    // does not fail it.
    if (::mknod(path_in(t, "ANT/CMPLXAMP.TXT").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
        GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
    }
    // Taken once the node exists, so the node belongs to the state that has to stay as it was.
    const auto before = e2e::file_states(t.path());
    const auto run = e2e::run_kolva_watched(t.path(), "ANT\n");
    const std::string upto = console_until_saving({{0.0, 1.5, kData}});
    // This has to be an ASSERT: with a console shorter than `upto`, the substr(upto.size()) below
    // would throw, whereas substr(0, n) just gives a shorter text that compares unequal.
    ASSERT_EQ(run.console.substr(0, upto.size()), upto);
    // The message is a regular expression, hence the escaped stars. Its text is pinned to the
    // ENOSPC one, and the 52 differs from the 27 expected for a FIFO under the output name, so the
    // two failures cannot be mistaken for each other.
    EXPECT_TRUE(e2e::is_error_report(run.console.substr(upto.size()),
                                     R"(\*ERR\* IO-09 system file error - No space left on device)",
                                     "cmplxamp.cpp", 52))
        << run.console.substr(upto.size());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(e2e::changes(before, t.path()), "");
}

TEST(e2eFaults, NamesThatAreNotFilesAreNeverWaitedOn) {
    // FIFOs, devices and directories under measurement file names are
    // skipped: a FIFO would wait for a writer, /dev/zero never ends.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each works on
        // the directory handed to it.
        void (*make)(const TempDir&);
    };
    const Case cases[] = {
        {"FIFO", [](const TempDir& t) { ::mkfifo(path_in(t, "ANT/0010.DAT").c_str(), 0666); }},
        {"lower-case FIFO",
         [](const TempDir& t) { ::mkfifo(path_in(t, "ANT/0010.dat").c_str(), 0666); }},
        {"link to a FIFO",
         [](const TempDir& t) {
             ::mkfifo(path_in(t, "pipe").c_str(), 0666);
             (void)!::symlink(path_in(t, "pipe").c_str(), path_in(t, "ANT/0010.DAT").c_str());
         }},
        {"link to /dev/zero",
         [](const TempDir& t) {
             (void)!::symlink("/dev/zero", path_in(t, "ANT/0010.DAT").c_str());
         }},
        {"directory", [](const TempDir& t) { t.mkdir("ANT/0010.DAT"); }},
        {"dangling link",
         [](const TempDir& t) {
             (void)!::symlink(path_in(t, "nowhere").c_str(), path_in(t, "ANT/0010.DAT").c_str());
         }},
    };
    // These values differ from kData, so a run that took one file's samples for the other's would
    // not match.
    const std::vector<Sample> later = {{"100.0", "-1", "10"}, {"250.125", "-2", "20"}};
    // The series go from 0.0 straight to 2.0: the entry 0010 leaves no trace in the output, not
    // even a message.
    const auto expected = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}, {2.0, 1.5, later}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        antenna(t);
        // An ordinary file behind the odd name shows that the odd one is passed over and does not
        // end the search for further files.
        t.write("ANT/0020.DAT", e2e::measurement_file(later));
        c.make(t);
        const auto before = e2e::file_states(t.path());
        const auto run = e2e::run_kolva_watched(t.path(), "ANT\n");
        // A run stuck on a FIFO or reading without end shows up here as one ended by a signal.
        // Stop at that point, since the comparisons below would only add noise.
        ASSERT_EQ(run.signal, 0) << "the run did not end";
        EXPECT_EQ(run.console, expected.console("ANT"));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
        // The third argument names the one file that may differ; the other entries, the odd one
        // included, must be as they were.
        EXPECT_EQ(e2e::changes(before, t.path(), "ANT/CMPLXAMP.TXT"), "");
    }
}

TEST(e2eFaults, ParameterAndOutputFilesThatAreFifos) {
    {
        TempDir t;
        // The directory is made by hand because antenna() would write ANTPAR.TXT as an ordinary
        // file, and mkfifo fails on a name that exists.
        t.mkdir("ANT");
        ASSERT_EQ(::mkfifo(path_in(t, "ANT/ANTPAR.TXT").c_str(), 0666), 0);
        const auto run = e2e::run_kolva_watched(t.path(), "ANT\n");
        ASSERT_EQ(run.signal, 0) << "the run did not end";
        // A parameter file that is a FIFO is reported just like one that is missing.
        EXPECT_EQ(run.console,
                  e2e::prompt_text() + records({"COULD NOT FIND FILE:ANT\\ANTPAR.TXT"}));
    }
    {
        TempDir t;
        antenna(t);
        // Without the FIFO the run would simply succeed, so a failure to make it has to stop the
        // test here.
        ASSERT_EQ(::mkfifo(path_in(t, "ANT/CMPLXAMP.TXT").c_str(), 0666), 0);
        const auto before = e2e::file_states(t.path());
        const auto run = e2e::run_kolva_watched(t.path(), "ANT\n");
        ASSERT_EQ(run.signal, 0) << "the run did not end";
        const auto e = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}});
        // Unlike console_until_saving(), this leaves out the last three lines: a FIFO is turned
        // down before the saving is announced, while the full device fails only after it.
        const std::string upto = e2e::prompt_text() + e.echo + e.report;
        ASSERT_EQ(run.console.substr(0, upto.size()), upto);
        // The system's reason is left open here: any text up to the end of the line will do.
        EXPECT_TRUE(e2e::is_error_report(run.console.substr(upto.size()),
                                         R"(\*ERR\* IO-09 system file error - [^\r\n]+)",
                                         "cmplxamp.cpp", 27))
            << run.console.substr(upto.size());
        EXPECT_EQ(e2e::changes(before, t.path()), "");
    }
}

// Runs kolva with standard output set up by `setup_stdout` in the child
// (standard input from a file holding `input`); returns how it ended.
e2e::Outcome run_with_stdout(const std::string& cwd, std::string_view input,
                             void (*setup_stdout)()) {
    // mkstemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char in_name[] = "/tmp/kolva-in-XXXXXX";
    const int in_fd = ::mkstemp(in_name);
    EXPECT_GE(in_fd, 0);
    // The write leaves the offset at the end, and the child shares this open file; without the
    // rewind that follows, the program would meet the end of its input at once. The name can go
    // right away, since the data lives as long as a descriptor is open.
    EXPECT_EQ(::write(in_fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::lseek(in_fd, 0, SEEK_SET);
    ::unlink(in_name);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in_fd, 0);
        ::close(in_fd);
        // The default disposition, as a shell would leave it.
        std::signal(SIGPIPE, SIG_DFL);
        // This runs only in the child, so the test's own standard output is untouched. It comes
        // after standard input is in place, and before the change of directory.
        setup_stdout();
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        e2e::exec_kolva();
    }
    ::close(in_fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The console is not captured, so callers can judge only the exit status, the signal and the
    // files. A child has either exited or been killed, so just one of the two fields is set and
    // the other keeps its default.
    e2e::Outcome o;
    if (WIFEXITED(status)) o.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    return o;
}

TEST(e2eFaults, ConsoleThatTakesNoOutput) {
    struct Case {
        const char* what;
        void (*setup_stdout)();
    };
    const Case cases[] = {
        {"a pipe whose reader has gone",
         [] {
             // The pipe is made after the fork, so once the child closes the reading end nobody
             // holds one. A write then raises SIGPIPE, which kills by default: a run that ends
             // with signal 0 has coped with it by itself.
             int p[2];
             if (::pipe(p) != 0) ::_exit(126);
             ::close(p[0]);
             ::dup2(p[1], 1);
             ::close(p[1]);
         }},
        {"a full device",
         [] {
             // Opening /dev/full works; it is the writes that fail, with ENOSPC and without a
             // signal.
             const int fd = ::open("/dev/full", O_WRONLY);
             ::dup2(fd, 1);
             ::close(fd);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        antenna(t);
        // With an earlier result in place, an output file that was emptied or replaced would show
        // as a change.
        t.write("ANT/CMPLXAMP.TXT", "an earlier result\r\n");
        const auto before = e2e::file_states(t.path());
        const auto run = run_with_stdout(t.path(), "ANT\n", c.setup_stdout);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, 0);
        // The console fails before the name is read: the run goes no further.
        EXPECT_EQ(e2e::changes(before, t.path()), "");
    }
}

// An open takes the lowest free descriptor. With 1 closed, a file the program opens could get that
// number, and console text would then be written into it.
TEST(e2eFaults, ClosedStandardOutputNeverLandsInTheOutputFile) {
    TempDir t;
    antenna(t);
    const auto run = run_with_stdout(t.path(), "ANT\n", [] { ::close(1); });
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    // The whole file is compared, so a single stray console line in it fails the test. Unlike a
    // console whose writes fail, a closed one lets the run go on to its result.
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"),
              e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}}).cmplxamp);
}

TEST(e2eFaults, LinesOfAMegabyte) {
    // 1 << 20 is 1048576 characters, far beyond the 200 columns in which a record is echoed.
    const std::string megabyte(1 << 20, 'x');
    const std::string digits(1 << 20, '7');
    const std::string first_file = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}}).echo;
    const std::string one_record_of_second =
        e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}, {1.0, 1.5, {kData[0]}}}).echo;
    // What a faulty line of 0010.DAT leaves on the console: its first 200 columns twice, then the
    // file name padded to 60 columns and the number of the line.
    auto faulty_first_200 = [](const std::string& line, int number) {
        return records({line.substr(0, 200), line.substr(0, 200),
                        "ERROR IN FILE " + e2e::pad("ANT\\0010.DAT", 60),
                        e2e::text_and_int("LINE NUMBER IS ", number)});
    };
    struct Case {
        const char* what;
        std::string antpar;
        // The contents of 0010.DAT; 0000.DAT is the same good file in each case.
        std::string data;
        std::string after_prompt; // empty: a complete run over both files
    };
    // In the first case kGood1 is padded to 200 columns, so the megabyte starts at column 201 and
    // must not disturb the record. In front of the parameters, a long line does no harm if it
    // starts with a readable record, but an unreadable one makes PATHLEN count as missing although
    // it follows.
    const Case cases[] = {
        {"a data record followed by a megabyte of text", kAntpar,
         e2e::pad(kGood1, 200) + megabyte + "\r\n" + kGood2 + "\r\n", ""},
        {"a megabyte line between data records", kAntpar,
         kGood1 + "\r\n" + megabyte + "\r\n" + kGood2 + "\r\n",
         one_record_of_second + faulty_first_200(megabyte, 2)},
        {"a megabyte of digits without a line end", kAntpar, digits,
         first_file + faulty_first_200(digits, 1)},
        {"a readable record of a megabyte in front of the parameters",
         e2e::antpar_record("TOWER", "0", "3.0") + megabyte + "\r\n" + kAntpar,
         e2e::measurement_file(kData), ""},
        {"an unreadable megabyte line in front of the parameters", megabyte + "\r\n" + kAntpar,
         e2e::measurement_file(kData), records({"PATHLEN parameter missing in ANT\\ANTPAR.TXT"})},
        {"a parameter record followed by a megabyte",
         e2e::antpar_record("PATHLEN", "0", "0.0") + megabyte + "\r\n" +
             e2e::antpar_record("HEIGHT", "0", "1.5") + "\r\n",
         e2e::measurement_file(kData), ""},
        {"a parameter file of one megabyte line", megabyte, e2e::measurement_file(kData),
         records({"PATHLEN parameter missing in ANT\\ANTPAR.TXT"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        t.write("ANT/ANTPAR.TXT", c.antpar);
        t.write("ANT/0000.DAT", e2e::measurement_file(kData));
        t.write("ANT/0010.DAT", c.data);
        const auto before = e2e::file_states(t.path());
        const auto run = e2e::run_kolva_watched(t.path(), "ANT\n");
        EXPECT_EQ(run.exit_status, 0);
        if (c.after_prompt.empty()) {
            // kGood1 and kGood2 hold the samples of kData, so both files give the same samples,
            // under 0.0 and 1.0.
            const auto e = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}, {1.0, 1.5, kData}});
            EXPECT_EQ(run.console, e.console("ANT"));
            EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), e.cmplxamp);
            EXPECT_EQ(e2e::changes(before, t.path(), "ANT/CMPLXAMP.TXT"), "");
        } else {
            EXPECT_EQ(run.console, e2e::prompt_text() + c.after_prompt);
            // No file is exempt here, so even a newly made CMPLXAMP.TXT counts as a change.
            EXPECT_EQ(e2e::changes(before, t.path()), "");
        }
    }
}

// The last record of a console text.
std::string last_record(const std::string& console) {
    const auto recs = e2e::split_records(console);
    // The substitute text cannot begin with "LINE NUMBER IS ", so a console that is not made of
    // records fails the caller's check with a readable message.
    return recs && !recs->empty() ? recs->back() : std::string("<not records>");
}

TEST(e2eFaults, BinaryGarbageAsMeasurementFiles) {
    // The seed is fixed and the standard defines the sequence of mt19937, so a failure can be
    // repeated with the same bytes.
    std::mt19937 random(20240611);
    std::string noise;
    for (int i = 0; i < 8192; ++i) noise.push_back(static_cast<char>(random() & 0xff));
    std::string high;
    // Each byte from 128 to 255 once, 128 in all; the expected echo pads them to 200 columns.
    for (int i = 128; i < 256; ++i) high.push_back(static_cast<char>(i));
    struct Case {
        const char* what;
        std::string bytes;
        std::string faulty; // the 200 columns echoed twice, then the file's messages
    };
    const Case cases[] = {
        {"NUL bytes", std::string(4096, '\0'), std::string(200, '\0')},
        {"bytes above 127", high + "\r\n" + kGood1 + "\r\n", e2e::pad(high, 200)},
        {"a data record with a NUL in an item", "100.0\0" + std::string("0 0 dB 0 deg\r\n"),
         e2e::pad("100.0\0" + std::string("0 0 dB 0 deg"), 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        antenna(t);
        t.write("ANT/0010.DAT", c.bytes);
        const auto before = e2e::file_states(t.path());
        const auto run = e2e::run_kolva_watched(t.path(), "ANT\n");
        EXPECT_EQ(run.console,
                  e2e::prompt_text() + e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}}).echo +
                      records({c.faulty, c.faulty, "ERROR IN FILE " + e2e::pad("ANT\\0010.DAT", 60),
                               "LINE NUMBER IS            1"}));
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(e2e::changes(before, t.path()), "");
    }
    {
        // Random bytes: whatever they hold, the run ends with a message of
        // the program (a faulty record, most likely) and writes nothing.
        SCOPED_TRACE("random bytes");
        TempDir t;
        antenna(t);
        t.write("ANT/0010.DAT", noise);
        // The second half of the noise, 4096 bytes, goes under a differently shaped measurement
        // name.
        t.write("ANT/000H015M.DAT", noise.substr(4096));
        t.write("ANT/CMPLXAMP.TXT", "an earlier result\r\n");
        const auto before = e2e::file_states(t.path());
        const auto run = e2e::run_kolva_watched(t.path(), "ANT\n");
        EXPECT_EQ(run.exit_status, 0);
        // Which line fails, and in which file, depends on the bytes, so only the kind of the last
        // message is checked.
        EXPECT_TRUE(last_record(run.console).starts_with("LINE NUMBER IS "))
            << last_record(run.console);
        EXPECT_EQ(e2e::changes(before, t.path()), "");
    }
}

TEST(e2eFaults, FilesThatEndInTheMiddleOfARecord) {
    struct Case {
        const char* what;
        std::string cut; // the last line of 0010.DAT, without line end
        int echoes;      // 0: the line is a complete data record
    };
    const Case cases[] = {
        {"inside the phase unit", "250.125 0 -3 dB 45 de", 1},
        {"behind dB", "250.125 0 -3 dB", 1},
        {"inside dB", "250.125 0 -3 d", 1},
        {"inside the amplitude", "250.125 0 -3.", 1},
        {"behind the frequency", "250.125", 1},
        {"inside the frequency", "250.", 1},
        {"between CR and LF: the CR is a letter behind the unit", "250.125 0 -3 dB 45 deg\r", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        antenna(t);
        t.write("ANT/0010.DAT", kGood1 + "\r\n" + c.cut);
        t.write("ANT/CMPLXAMP.TXT", "an earlier result\r\n");
        const auto before = e2e::file_states(t.path());
        const auto run = e2e::run_kolva_watched(t.path(), "ANT\n");
        EXPECT_EQ(run.exit_status, 0);
        // The line ending in a bare CR still counts as kGood2, so both files are complete and the
        // earlier result is replaced.
        if (c.echoes == 0) {
            const auto e = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}, {1.0, 1.5, kData}});
            EXPECT_EQ(run.console, e.console("ANT"));
            EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), e.cmplxamp);
            EXPECT_EQ(e2e::changes(before, t.path(), "ANT/CMPLXAMP.TXT"), "");
            continue;
        }
        const std::vector<Sample> first = {kData[0]};
        std::string console =
            e2e::prompt_text() +
            e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}, {1.0, 1.5, first}}).echo;
        // The cut line is expected padded to 200 columns and, for these cases, once, where
        // faulty_first_200() above expects its line twice.
        for (int i = 0; i < c.echoes; ++i) console += records({e2e::pad(c.cut, 200)});
        console += records(
            {"ERROR IN FILE " + e2e::pad("ANT\\0010.DAT", 60), "LINE NUMBER IS            2"});
        EXPECT_EQ(run.console, console);
        // The earlier result has to survive a run that ends on a faulty record.
        EXPECT_EQ(e2e::changes(before, t.path()), "");
    }
    {
        // A parameter file cut inside its HEIGHT record.
        TempDir t;
        // PATHLEN is complete and only the next record is cut, so the message has to name HEIGHT.
        antenna(t, e2e::antpar_record("PATHLEN", "0", "0.0") + "\r\nHEIG");
        const auto before = e2e::file_states(t.path());
        const auto run = e2e::run_kolva_watched(t.path(), "ANT\n");
        EXPECT_EQ(run.console,
                  e2e::prompt_text() + records({"HEIGHT parameter missing in ANT\\ANTPAR.TXT"}));
        EXPECT_EQ(e2e::changes(before, t.path()), "");
    }
}

} // namespace
