// kolva-plot's files replaced whole or not at all, through the real binary:
// a fault of the medium at each write, each close and each rename of a run,
// a file-size limit, tables named as links and FIFOs, a run that fails half
// way, and the leftovers of killed runs. After any failure the report that
// was there stays as it was, file for file and byte for byte.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plot/cmplxamp_file.hpp"
#include "plot_binary.hpp"
#include "plot_support.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;
using plot_test::Limits;
using plot_test::Outcome;
using plot_test::run_plot;

// Every entry under `root` with what it holds: a file's bytes, a link's
// target, a mark for anything else. Hidden entries included.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> m;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_symlink()) {
            m[name] = "link to " + fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            m[name] = e2e::read_file(it->path().string());
        } else {
            m[name] = it->is_directory() ? "(folder)" : "(other)";
        }
    }
    return m;
}

// The same file at half the level and under another directory name: every
// plot and table of its report differs from the example's.
std::string other_file() {
    std::string error;
    auto f = kolva_plot::read_cmplxamp(plot_test::example_file(), error);
    EXPECT_TRUE(f.has_value()) << error;
    f->directory = "HALVED";
    for (auto& row : f->amplitudes)
        for (auto& c : row) c *= 0.5;
    return plot_test::cmplxamp_bytes(*f);
}

const std::vector<std::string> report_args = {
    "-o", "out/plots", "--csv", "out/values.csv", "--figures", "out/figures.csv", "ANT"};

class PlotReplacement : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("ANT/CMPLXAMP.TXT", plot_test::example_file());
        const Outcome old_run = run_plot(dir.path(), report_args);
        ASSERT_EQ(old_run.status, 0) << old_run.err;
        old_report = tree(out());
        dir.write("ANT/CMPLXAMP.TXT", other_file());
    }
    fs::path out() const { return fs::path(dir.path()) / "out"; }
    // The report of the new file, made in a folder of its own.
    std::map<std::string, std::string> new_report() {
        e2e::TempDir other;
        other.write("ANT/CMPLXAMP.TXT", other_file());
        const Outcome r = run_plot(other.path(), report_args);
        EXPECT_EQ(r.status, 0) << r.err;
        return tree(fs::path(other.path()) / "out");
    }
    e2e::TempDir dir;
    std::map<std::string, std::string> old_report;
};

// How many calls of `call` a whole run makes over the old report, from the
// tracer's log of a run on a copy.
int calls_of(const e2e::TempDir& dir, const std::string& call) {
    e2e::TempDir copy;
    fs::copy(dir.path(), copy.path(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const std::string log = copy.path() + "/calls.log";
    ::setenv("KOLVA_FAULT_LOG", log.c_str(), 1);
    const Outcome r = run_plot(copy.path(), report_args, Limits{.launcher = KOLVA_FAULT_TRACER});
    ::unsetenv("KOLVA_FAULT_LOG");
    EXPECT_EQ(r.status, 0) << r.err;
    int n = 0;
    const std::string lines = e2e::read_file(log);
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        if (line == call || line.starts_with(call + " ")) ++n;
        at = end == std::string::npos ? lines.size() : end + 1;
    }
    return n;
}

// Runs the report with the n-th call of `call` failing (EIO), for every
// call of each kind that a whole run makes (of `fsync` the first alone),
// and hands each failed run to `check` after the checks every one passes.
template <typename Check>
void each_fault(const e2e::TempDir& dir, std::initializer_list<const char*> calls, int at_least,
                Check check) {
    for (const char* call : calls) {
        const int count = std::string(call) == "fsync" ? 1 : calls_of(dir, call);
        EXPECT_GE(count, at_least) << call;
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(std::string(call) + " " + std::to_string(n) + " of " +
                         std::to_string(count));
            const std::string fault = std::string(call) + ":" + std::to_string(n) + ":EIO";
            ::setenv("KOLVA_FAULT", fault.c_str(), 1);
            const Outcome r =
                run_plot(dir.path(), report_args, Limits{.launcher = KOLVA_FAULT_TRACER});
            ::unsetenv("KOLVA_FAULT");
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(": cannot write: Input/output error\n"), std::string::npos)
                << r.err;
            check(r);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST_F(PlotReplacement, AFaultAtEachWriteCloseAndRenameLeavesTheOldReport) {
    const auto expected_new = new_report();
    ASSERT_NE(expected_new, old_report);
    // 23 plots and the page's files, and the two tables: one new file each.
    ASSERT_EQ(expected_new.size(), old_report.size());
    // Each file is created, written in one call, closed and put in place
    // once.
    each_fault(dir, {"create", "write", "close", "renameat"}, 25, [&](const Outcome& r) {
        EXPECT_NE(r.err.find("kolva-plot: out/"), std::string::npos) << r.err;
        EXPECT_TRUE(tree(out()) == old_report);
    });
    if (HasFailure()) return;
    const Outcome whole = run_plot(dir.path(), report_args);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_TRUE(tree(out()) == expected_new);
}

// Once every new file is in place, the sync of the folder's entries that
// would make them survive a power cut fails: the run says so, with the new
// report in place (the old one is gone already).
TEST_F(PlotReplacement, ASyncThatFailsAfterThePlacesAreTakenIsReported) {
    const auto expected_new = new_report();
    ::setenv("KOLVA_FAULT", "fsync:1:EIO", 1);
    const Outcome r = run_plot(dir.path(), report_args, Limits{.launcher = KOLVA_FAULT_TRACER});
    ::unsetenv("KOLVA_FAULT");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kolva-plot: the new files are in place, but cannot be made safe from a "
                     "power cut: Input/output error\n");
    EXPECT_TRUE(tree(out()) == expected_new);
}

// A plot that the lab made private stays private, and a table that
// its group may write stays so: the new file takes the old one's permission bits.
TEST_F(PlotReplacement, TheNewFileTakesTheOldOnesPermissionBits) {
    const fs::path plots = out() / "plots";
    fs::permissions(plots / "index.html", fs::perms(0600));
    fs::permissions(plots / "values.csv", fs::perms(0664));
    const Outcome r = run_plot(dir.path(), report_args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::status(plots / "index.html").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(plots / "values.csv").permissions(), fs::perms(0664));
}

// A file system that cannot exchange two entries (EINVAL): each file is
// renamed over the old one instead, which cannot be put back. A failure
// after the first leaves that one new and every other old, no name missing.
TEST_F(PlotReplacement, WithoutExchangeAFailureLeavesEachFileOldOrNew) {
    const auto expected_new = new_report();
    // The first exchange refused, its rename done; the next call fails.
    const std::string log = dir.path() + "/calls.log";
    ::setenv("KOLVA_FAULT", "renameat:1:EINVAL,renameat:3:EIO", 1);
    ::setenv("KOLVA_FAULT_LOG", log.c_str(), 1);
    const Outcome r = run_plot(dir.path(), report_args, Limits{.launcher = KOLVA_FAULT_TRACER});
    ::unsetenv("KOLVA_FAULT");
    ::unsetenv("KOLVA_FAULT_LOG");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(": cannot write: Input/output error\n"), std::string::npos) << r.err;
    // "renameat FROM TO": the second is the rename that went through.
    std::vector<std::string> renames;
    std::istringstream lines(e2e::read_file(log));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("renameat ")) renames.push_back(line.substr(line.rfind(' ') + 1));
    }
    ASSERT_GE(renames.size(), 3u);
    const std::string renewed = "plots/" + renames[1];
    const auto now = tree(out());
    EXPECT_EQ(now.size(), old_report.size());
    for (const auto& [name, bytes] : old_report) {
        ASSERT_TRUE(now.contains(name)) << name << " is missing";
        EXPECT_TRUE(now.at(name) == (name == renewed ? expected_new.at(name) : bytes))
            << name << ", the one renamed: " << renewed;
    }
}

// Names that hold nothing yet take their new file by a plain move, the others
// by an exchange: a fault at any rename puts back what went before it, the
// moved files out of their names and the exchanged ones in, so that the
// folder is as it was, with the names missing still missing. A whole run
// then leaves the new report and nothing hidden beside it.
TEST_F(PlotReplacement, AFaultAtEachRenameLeavesMissingNamesMissing) {
    const auto expected_new = new_report();
    const fs::path plots = out() / "plots";
    // Every other file of the old report gone: the lab removed some plots.
    int n = 0;
    for (const auto& [name, bytes] : old_report) {
        if (name.starts_with("plots/") && n++ % 2 == 0) fs::remove(out() / name);
    }
    const auto before = tree(out());
    ASSERT_LT(before.size(), old_report.size() - 10);
    const int calls = calls_of(dir, "renameat");
    EXPECT_GE(calls, 25);
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("renameat " + std::to_string(k) + " of " + std::to_string(calls));
        const std::string fault = "renameat:" + std::to_string(k) + ":EIO";
        ::setenv("KOLVA_FAULT", fault.c_str(), 1);
        const Outcome r = run_plot(dir.path(), report_args, Limits{.launcher = KOLVA_FAULT_TRACER});
        ::unsetenv("KOLVA_FAULT");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(": cannot write: Input/output error\n"), std::string::npos) << r.err;
        EXPECT_TRUE(tree(out()) == before);
        if (HasFailure()) return;
    }
    const Outcome whole = run_plot(dir.path(), report_args);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_TRUE(tree(out()) == expected_new);
}

// A report into a new folder appears whole, by one rename of the folder:
// its files are written in it under their own names and never moved one by
// one, and nothing is removed but the staging areas. The tables beside it
// take one rename each.
TEST_F(PlotReplacement, ANewFolderAppearsWholeByOneRename) {
    fs::remove_all(out());
    const std::string log = dir.path() + "/calls.log";
    ::setenv("KOLVA_FAULT_LOG", log.c_str(), 1);
    const Outcome r = run_plot(dir.path(), report_args, Limits{.launcher = KOLVA_FAULT_TRACER});
    ::unsetenv("KOLVA_FAULT_LOG");
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t files = 0;
    for (const auto& [name, bytes] : tree(out())) files += bytes != "(folder)";
    EXPECT_EQ(files, old_report.size() - 1); // all but the folder of the plots
    std::vector<std::string> renames;
    std::size_t removals = 0;
    std::istringstream lines(e2e::read_file(log));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("renameat ")) renames.push_back(line.substr(line.rfind(' ') + 1));
        removals += line.starts_with("unlinkat ");
    }
    std::sort(renames.begin(), renames.end());
    EXPECT_EQ(renames, (std::vector<std::string>{"figures.csv", "plots", "values.csv"}));
    // The folder's staging area and the tables' one.
    EXPECT_EQ(removals, 2u);
}

TEST_F(PlotReplacement, AFileSizeLimitLeavesTheOldReport) {
    // Below the largest file of the report, above the smallest.
    const Outcome r = run_plot(dir.path(), report_args, Limits{.file_size = 4096});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(": cannot write: File too large\n"), std::string::npos) << r.err;
    EXPECT_TRUE(tree(out()) == old_report);
    // Into folders the run had to make, the parents of the report's folder
    // among them: a failed run leaves none of them behind, and a folder
    // that was there before stays.
    for (const char* folder : {"new/a/b", "out/plots/deeper"}) {
        SCOPED_TRACE(folder);
        const Outcome f = run_plot(dir.path(), {"-o", folder, "ANT"}, Limits{.file_size = 4096});
        EXPECT_EQ(f.status, 1) << f.err;
    }
    EXPECT_FALSE(fs::exists(dir.path() + "/new"));
    EXPECT_FALSE(fs::exists(out() / "plots" / "deeper"));
    EXPECT_TRUE(tree(out()) == old_report);
}

TEST_F(PlotReplacement, AFailedRunLeavesNoFileItBegan) {
    const Outcome r = run_plot(dir.path(), {"--no-plots", "--csv", "good.csv", "--figures",
                                            "missing/dir/figures.csv", "ANT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kolva-plot: missing/dir/figures.csv: cannot write: No such file or "
                     "directory\n");
    EXPECT_FALSE(fs::exists(dir.path() + "/good.csv"));
    // Nothing hidden either: the staging area went with the run.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".kolva-")) << e.path();
    }
}

TEST_F(PlotReplacement, TablesReplaceLinksAndNeverWriteIntoAFifo) {
    dir.write("victim.txt", "precious");
    ASSERT_EQ(::symlink("victim.txt", (dir.path() + "/link.csv").c_str()), 0);
    // Also inside the folder, over a table of the report.
    fs::remove(dir.path() + "/out/plots/figures.csv");
    ASSERT_EQ(::symlink("../../victim.txt", (dir.path() + "/out/plots/figures.csv").c_str()), 0);
    const Outcome r = run_plot(dir.path(), {"-o", "out/plots", "--figures", "link.csv", "ANT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::read_file(dir.path() + "/victim.txt"), "precious");
    EXPECT_FALSE(fs::is_symlink(dir.path() + "/link.csv"));
    EXPECT_FALSE(fs::is_symlink(dir.path() + "/out/plots/figures.csv"));
    EXPECT_EQ(e2e::read_file(dir.path() + "/link.csv"),
              e2e::read_file(dir.path() + "/out/plots/figures.csv"));

    ASSERT_EQ(::mkfifo((dir.path() + "/fifo.csv").c_str(), 0644), 0);
    const auto before = tree(out());
    const Outcome f = run_plot(dir.path(), {"-o", "out/plots", "--csv", "fifo.csv", "ANT"});
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, "kolva-plot: fifo.csv: cannot write: not a regular file (a FIFO, a device "
                     "or a socket is never written)\n");
    EXPECT_LT(f.seconds, 10.0);
    EXPECT_TRUE(fs::is_fifo(dir.path() + "/fifo.csv"));
    EXPECT_TRUE(tree(out()) == before);

    // A device of the test's own (the null device's numbers): a fault that
    // replaced it must never replace the system's /dev/null.
    if (::mknod((dir.path() + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
    }
    const Outcome d = run_plot(dir.path(), {"--no-plots", "--csv", "null", "ANT"});
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.err.find("null: cannot write: not a regular file"), std::string::npos);
    EXPECT_TRUE(fs::is_character_file(dir.path() + "/null"));
}

TEST_F(PlotReplacement, LeftoversOfDeadRunsAreSweptAndNothingElse) {
    const fs::path plots = out() / "plots";
    // A killed run's staging area with a new plot and an old one in it, a
    // killed run's temporary file, and a live run's, held by its lock.
    fs::create_directory(plots / ".kolva-aaaaaaaaaa.tmp");
    dir.write("out/plots/.kolva-aaaaaaaaaa.tmp/0", "new");
    dir.write("out/plots/.kolva-aaaaaaaaaa.tmp/1", "old");
    dir.write("out/plots/.kolva-bbbbbbbbbb.tmp", "a killed run's");
    dir.write("out/plots/.kolva-heldbytest.tmp", "a live run's");
    const int held = ::open((plots / ".kolva-heldbytest.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // Of the form, but not a run's: a link to a file outside, a file with a
    // second name, a folder holding a file of the lab.
    dir.write("outside.txt", "outside");
    ASSERT_EQ(::symlink("../../outside.txt", (plots / ".kolva-cccccccccc.tmp").c_str()), 0);
    ASSERT_EQ(
        ::link((dir.path() + "/outside.txt").c_str(), (plots / ".kolva-dddddddddd.tmp").c_str()),
        0);
    fs::create_directory(plots / ".kolva-eeeeeeeeee.tmp");
    dir.write("out/plots/.kolva-eeeeeeeeee.tmp/notes.txt", "notes");
    dir.write("out/plots/.kolva-eeeeeeeeee.tmp/1", "the lab's first");

    const Outcome r = run_plot(dir.path(), report_args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(plots / ".kolva-aaaaaaaaaa.tmp"));
    EXPECT_FALSE(fs::exists(plots / ".kolva-bbbbbbbbbb.tmp"));
    EXPECT_EQ(e2e::read_file((plots / ".kolva-heldbytest.tmp").string()), "a live run's");
    EXPECT_TRUE(fs::is_symlink(plots / ".kolva-cccccccccc.tmp"));
    EXPECT_EQ(e2e::read_file((plots / ".kolva-dddddddddd.tmp").string()), "outside");
    EXPECT_EQ(e2e::read_file(dir.path() + "/outside.txt"), "outside");
    EXPECT_EQ(e2e::read_file((plots / ".kolva-eeeeeeeeee.tmp/notes.txt").string()), "notes");
    EXPECT_EQ(e2e::read_file((plots / ".kolva-eeeeeeeeee.tmp/1").string()), "the lab's first");
    ::close(held);
}

// A report into a new folder that fails at any call leaves no folder and no
// staging area: the folders it made are gone, and a later run finds the
// place as it was. The sync of the new folder's files comes before its name
// appears; the syncs after that report files in place.
TEST_F(PlotReplacement, AFaultInANewFolderLeavesNoFolder) {
    fs::remove_all(out());
    const auto before = tree(fs::path(dir.path()));
    each_fault(dir, {"create", "write", "close", "renameat", "fsync"}, 1, [&](const Outcome&) {
        EXPECT_FALSE(fs::exists(out()));
        EXPECT_TRUE(tree(fs::path(dir.path())) == before);
    });
}

// What a killed run left of a new folder staged whole (its files, entry 0
// of a staging area) is swept by the next run there; a folder of that form
// that holds a folder is not a run's, and stays.
TEST_F(PlotReplacement, ADeadRunsNewFolderIsSwept) {
    dir.write("out/.kolva-ffffffffff.tmp/0/index.html", "a killed run's page");
    dir.write("out/.kolva-ffffffffff.tmp/0/polar-001-100MHz.svg", "a killed run's plot");
    dir.write("out/.kolva-gggggggggg.tmp/0/notes/today.txt", "the lab's notes");
    const Outcome r = run_plot(dir.path(), report_args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(out() / ".kolva-ffffffffff.tmp"));
    EXPECT_EQ(e2e::read_file((out() / ".kolva-gggggggggg.tmp/0/notes/today.txt").string()),
              "the lab's notes");
}

// A table named inside a new report folder goes into the folder with its
// files; the report's own table of that name is the same table.
TEST_F(PlotReplacement, ATableInsideANewFolderGoesWithIt) {
    fs::remove_all(out());
    const Outcome r = run_plot(dir.path(), {"-o", "out/plots", "--figures", "out/plots/figures.csv",
                                            "--csv", "./out/plots/values.csv", "ANT"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto now = tree(out());
    EXPECT_EQ(now.size(), old_report.size() - 2); // no tables beside the folder
    for (const auto& [name, bytes] : now) {
        EXPECT_FALSE(name.find(".kolva-") != std::string::npos) << name;
    }
    // The same tables as a report with none named.
    ASSERT_EQ(run_plot(dir.path(), {"-o", "ref", "ANT"}).status, 0);
    const auto ref = tree(fs::path(dir.path()) / "ref");
    EXPECT_EQ(now.at("plots/figures.csv"), ref.at("figures.csv"));
    EXPECT_EQ(now.at("plots/values.csv"), ref.at("values.csv"));
}

// A file system that cannot refuse a rename onto a taken name (EINVAL for
// the flag): the new folder's name is looked at first and then taken by a
// plain rename, so the report still appears whole.
TEST_F(PlotReplacement, WithoutTheRefusingRenameANewFolderStillAppearsWhole) {
    fs::remove_all(out());
    ASSERT_EQ(run_plot(dir.path(), {"-o", "ref", "ANT"}).status, 0);
    const auto ref = tree(fs::path(dir.path()) / "ref");
    const std::string log = dir.path() + "/calls.log";
    ::setenv("KOLVA_FAULT", "renameat:1:EINVAL", 1);
    ::setenv("KOLVA_FAULT_LOG", log.c_str(), 1);
    const Outcome r =
        run_plot(dir.path(), {"-o", "out/plots", "ANT"}, Limits{.launcher = KOLVA_FAULT_TRACER});
    ::unsetenv("KOLVA_FAULT");
    ::unsetenv("KOLVA_FAULT_LOG");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(tree(out() / "plots") == ref);
    // Nothing left beside it.
    for (const auto& e : fs::directory_iterator(out())) EXPECT_EQ(e.path().filename(), "plots");
    // The refused rename, then the plain one: the folder's, both.
    std::vector<std::string> renames;
    std::istringstream lines(e2e::read_file(log));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("renameat ")) renames.push_back(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(renames, (std::vector<std::string>{"plots", "plots"}));
}

} // namespace
