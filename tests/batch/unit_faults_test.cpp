// kolva-batch through the built binary where a unit's folder, the machine or
// the caller is not as a lab means it to be: names in another letter case,
// too few descriptors, a log that cannot be written.
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "batch_binary.hpp"

namespace {

using batch_test::run_batch;
using batch_test::summary_rows;
namespace fs = std::filesystem;

const fs::path example = fs::path(KOLVA_SOURCE_DIR) / "examples" / "DIPOLE";

// What a plain kolva run writes for a fresh copy of the example named `name`.
std::string plain_cmplxamp(const std::string& name) {
    e2e::TempDir t;
    fs::copy(example, fs::path(t.path()) / name);
    e2e::run_kolva(t.path(), name + "\n");
    return e2e::read_file(t.path() + "/" + name + "/CMPLXAMP.TXT");
}

// Copied from DOS media, a folder can hold the output file in two letter
// cases. kolva writes the first in byte order ('C' before 'c'), and the
// figures must come from that one, not from the stale other.
TEST(BatchUnit, ReadsTheCaseVariantKolvaWrote) {
    e2e::TempDir t;
    fs::create_directories(fs::path(t.path()) / "CV");
    fs::copy(example, fs::path(t.path()) / "CV" / "DIPOLE");
    t.write("CV/DIPOLE/cmplxamp.txt", "junk\r\n");
    t.write("CV/DIPOLE/CMPLXAMP.txt", "junk\r\n");
    const batch_test::Outcome o = run_batch(t.path(), {"CV/DIPOLE"});
    EXPECT_EQ(o.status, 0) << o.err;
    const auto rows = summary_rows(o.out);
    ASSERT_EQ(rows.size(), 5u) << o.out;
    for (const auto& row : rows) {
        EXPECT_EQ(row.at("status"), "ok");
        EXPECT_EQ(row.at("verdict"), "pass");
    }
    EXPECT_EQ(t.read("CV/DIPOLE/CMPLXAMP.txt"), plain_cmplxamp("DIPOLE"));
    EXPECT_EQ(t.read("CV/DIPOLE/cmplxamp.txt"), "junk\r\n");
    EXPECT_FALSE(t.exists("CV/DIPOLE/CMPLXAMP.TXT"));
}

} // namespace

namespace {

// Copies of the example under P000/DIPOLE, P001/DIPOLE, ...
std::vector<std::string> line_of_units(const e2e::TempDir& t, int count) {
    std::vector<std::string> dirs;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "P%03d/DIPOLE", i);
        fs::create_directories(fs::path(t.path()) / name);
        fs::copy(example, fs::path(t.path()) / name);
        dirs.push_back(name);
    }
    return dirs;
}

// A machine with few descriptors to spare: the batch keeps one per running
// unit, so it can run far fewer than asked. It waits for a unit to end and
// starts the next then; no unit fails for the machine's want.
TEST(BatchUnit, FewOpenFilesSlowTheBatchButFailNoUnit) {
    e2e::TempDir t;
    std::vector<std::string> args = line_of_units(t, 200);
    args.insert(args.begin(), {"-j", "1000"});
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    rlimit few = was;
    few.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const batch_test::Outcome o = run_batch(t.path(), args);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &was), 0);
    EXPECT_EQ(o.status, 0) << o.err;
    const auto rows = summary_rows(o.out);
    ASSERT_EQ(rows.size(), 200u * 5);
    for (const auto& row : rows) ASSERT_EQ(row.at("status"), "ok") << row.at("failed");
}

} // namespace

namespace {

// The batch run with SIGHUP ignored, as nohup starts it, while every unit
// process it forks is sent SIGHUP as soon as it is seen: the hangup of a
// session reaches them all. The summary file's text.
std::string hung_up_batch(const e2e::TempDir& t, const std::vector<std::string>& dirs) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGHUP, SIG_IGN);
        if (::chdir(t.path().c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(KOLVA_BATCH_BINARY),
                                const_cast<char*>("--summary"), const_cast<char*>("s.csv"),
                                const_cast<char*>("-j"), const_cast<char*>("2")};
        for (const std::string& d : dirs) argv.push_back(const_cast<char*>(d.c_str()));
        argv.push_back(nullptr);
        ::execv(KOLVA_BATCH_BINARY, argv.data());
        ::_exit(127);
    }
    const std::string children =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        std::ifstream in(children);
        for (long child = 0; in >> child;) ::kill(static_cast<pid_t>(child), SIGHUP);
    }
    return t.read("s.csv");
}

TEST(BatchUnit, ASignalTheCallerIgnoresStaysIgnoredInEveryUnit) {
    e2e::TempDir t;
    const std::vector<std::string> dirs = line_of_units(t, 60);
    const auto rows = summary_rows(hung_up_batch(t, dirs));
    ASSERT_EQ(rows.size(), dirs.size() * 5);
    for (const auto& row : rows) ASSERT_EQ(row.at("status"), "ok") << row.at("failed");
}

} // namespace

namespace {

// A FIFO where the console log goes: kolva's run and its CMPLXAMP.TXT stand,
// with the run's own status and words, and the lost console text is a
// failure of its own, naming the log as the user named the unit.
TEST(BatchUnit, ALogThatCannotBeWrittenKeepsTheRunsResult) {
    e2e::TempDir t;
    const fs::path root = t.path();
    fs::create_directories(root / "F");
    fs::copy(example, root / "F" / "GOOD");
    fs::copy(example, root / "F" / "BAD");
    std::ofstream(root / "F" / "BAD" / "0100.DAT", std::ios::app | std::ios::binary)
        << "150.0 0 -19.190 dx 93.17 deg\r\n";
    for (const char* unit : {"F/GOOD", "F/BAD"})
        ASSERT_EQ(::mkfifo((root / unit / "kolva.log").c_str(), 0644), 0);
    const batch_test::Outcome o = run_batch(t.path(), {"./F/GOOD/", "F/BAD"});
    EXPECT_EQ(o.status, 1) << o.err;
    const auto rows = summary_rows(o.out);
    ASSERT_EQ(rows.size(), 10u) << o.out;
    const std::string lost = "console text lost: ";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(row.at("verdict"), "fail");
        if (i < 5) {
            EXPECT_EQ(row.at("status"), "ok");
            EXPECT_NE(row.at("peak_deg"), "");
            EXPECT_TRUE(row.at("failed").starts_with(lost + "./F/GOOD/kolva.log: cannot write: "))
                << row.at("failed");
        } else {
            EXPECT_EQ(row.at("status"), "stopped");
            EXPECT_TRUE(row.at("failed").starts_with("150.0 0 -19.190 dx 93.17 deg / "))
                << row.at("failed");
            EXPECT_NE(row.at("failed").find("; " + lost + "F/BAD/kolva.log: cannot write: "),
                      std::string::npos)
                << row.at("failed");
        }
    }
    EXPECT_TRUE(t.read("F/GOOD/CMPLXAMP.TXT") == plain_cmplxamp("GOOD"));
    EXPECT_EQ(fs::status(root / "F" / "GOOD" / "kolva.log").type(), fs::file_type::fifo);
}

} // namespace

namespace {

// The summary and the page are written after the last unit: a folder that
// cannot take them is found before the first, and no unit runs.
TEST(BatchUnit, OutputPlacesAreCheckedBeforeAnyUnitRuns) {
    e2e::TempDir t;
    const std::vector<std::string> dirs = line_of_units(t, 1);
    t.write("file", "");
    fs::create_directories(fs::path(t.path()) / "taken.csv");
    struct Case {
        std::string option, name, words;
    };
    const Case cases[] = {
        {"--summary", "nofolder/s.csv", "nofolder/s.csv: no folder nofolder: "},
        {"--report", "nofolder/r.html", "nofolder/r.html: no folder nofolder: "},
        {"--summary", "file/s.csv", "file/s.csv: "},
        {"--summary", "taken.csv", "taken.csv: exists and is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const batch_test::Outcome o = run_batch(t.path(), {c.option, c.name, dirs[0]});
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(o.err.starts_with("kolva-batch: " + c.words)) << o.err;
        EXPECT_FALSE(t.exists(dirs[0] + "/kolva.log"));
        EXPECT_FALSE(t.exists(dirs[0] + "/CMPLXAMP.TXT"));
    }
    EXPECT_EQ(run_batch(t.path(), {"--summary", "s.csv", dirs[0]}).status, 0);
    EXPECT_TRUE(t.exists("s.csv"));
}

// One folder named three ways is one unit, run once.
TEST(BatchUnit, TheSameFolderNamedTwiceRunsOnce) {
    e2e::TempDir t;
    line_of_units(t, 2);
    const batch_test::Outcome o =
        run_batch(t.path(), {"P000/DIPOLE", "./P000/DIPOLE/", "P001/DIPOLE", "P000/../P000/DIPOLE",
                             "NOPE", "NOPE"});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("kolva-batch: ./P000/DIPOLE/ is the same directory as P000/DIPOLE: "
                         "run once\n"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("kolva-batch: P000/../P000/DIPOLE is the same directory as "
                         "P000/DIPOLE: run once\n"),
              std::string::npos)
        << o.err;
    std::map<std::string, int> rows_of;
    for (const auto& row : summary_rows(o.out)) ++rows_of[row.at("directory")];
    // A frequency a row for each folder; a missing name is no folder, and
    // each naming of it is reported by its own run.
    EXPECT_EQ(rows_of,
              (std::map<std::string, int>{{"P000/DIPOLE", 5}, {"P001/DIPOLE", 5}, {"NOPE", 2}}));
}

} // namespace
