// A batch stopped by SIGTERM or SIGINT at a random instant, through the
// built binary: every unit is either done whole (its CMPLXAMP.TXT that of a
// plain run, its kolva.log) or untouched, the summary names every unit,
// and no temporary is left anywhere. And the progress line on a terminal.
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <pty.h>
#include <random>
#include <set>
#include <thread>

#include "batch_binary.hpp"

namespace {

using batch_test::run_batch;
using batch_test::summary_rows;
namespace fs = std::filesystem;

const fs::path example = fs::path(KOLVA_SOURCE_DIR) / "examples" / "DIPOLE";
constexpr int units = 150;

std::vector<std::string> make_line(const fs::path& root) {
    std::vector<std::string> dirs;
    for (int i = 0; i < units; ++i) {
        std::string dir = "P";
        dir += std::to_string(i);
        dir += "/DIPOLE";
        fs::create_directories(root / dir);
        fs::copy(example, root / dir);
        dirs.push_back(dir);
    }
    return dirs;
}

std::string plain_cmplxamp() {
    e2e::TempDir t;
    fs::copy(example, fs::path(t.path()) / "DIPOLE");
    e2e::run_kolva(t.path(), "DIPOLE\n");
    return t.read("DIPOLE/CMPLXAMP.TXT");
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(BatchStop, ASignalAtARandomInstantLeavesEveryUnitWholeOrUntouched) {
    const std::string cmplxamp = plain_cmplxamp();
    const std::set<std::string> inputs = names_in(example);
    // The whole batch's time, on this machine now, sets the instants.
    std::chrono::microseconds whole{};
    {
        e2e::TempDir t;
        std::vector<std::string> args = {"-j", "2", "--summary", "s.csv"};
        for (const std::string& d : make_line(t.path())) args.push_back(d);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(run_batch(t.path(), args).status, 0);
        whole = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }
    std::mt19937 random(20270102);
    int cut_in_the_middle = 0;
    for (int trial = 0; trial < 6; ++trial) {
        const int signal = trial % 2 ? SIGINT : SIGTERM;
        SCOPED_TRACE("trial " + std::to_string(trial) + ", signal " + std::to_string(signal));
        e2e::TempDir t;
        std::vector<std::string> args = {"-j", "2", "--summary", "s.csv", "--report", "r.html"};
        const std::vector<std::string> dirs = make_line(t.path());
        args.insert(args.end(), dirs.begin(), dirs.end());
        const auto at = std::chrono::microseconds(std::uniform_int_distribution<long long>(
            whole.count() / 10, whole.count() * 8 / 10)(random));
        // SIGINT as Ctrl-C at a terminal gives it, to the whole job: the
        // units, in a group of their own, are not touched by it.
        const batch_test::Outcome o = run_batch(t.path(), args, signal, at, signal == SIGINT);
        const auto rows = summary_rows(t.read("s.csv"));
        int done = 0, not_run = 0;
        std::size_t r = 0;
        for (const std::string& dir : dirs) {
            ASSERT_LT(r, rows.size());
            EXPECT_EQ(rows[r].at("directory"), dir);
            const std::string status = rows[r].at("status");
            std::set<std::string> expected = inputs;
            if (status == "ok") {
                ++done;
                r += 5;
                expected.insert({"CMPLXAMP.TXT", "kolva.log"});
                EXPECT_EQ(t.read(dir + "/CMPLXAMP.TXT"), cmplxamp) << dir;
            } else {
                ++not_run;
                EXPECT_EQ(status, "not-run") << dir;
                EXPECT_EQ(rows[r].at("verdict"), "fail");
                r += 1;
            }
            EXPECT_EQ(names_in(fs::path(t.path()) / dir), expected) << dir;
        }
        EXPECT_EQ(r, rows.size());
        // Only the batch's own files beside the units: no temporary.
        std::set<std::string> top = names_in(t.path());
        EXPECT_EQ(top.count("s.csv") + top.count("r.html"), 2u);
        EXPECT_EQ(top.size(), std::size_t(units) + 2);
        if (not_run > 0) {
            EXPECT_EQ(o.signal, signal) << o.err;
            EXPECT_NE(o.err.find("stopped by a signal"), std::string::npos);
        }
        if (done > 0 && not_run > 0) ++cut_in_the_middle;
    }
    EXPECT_GE(cut_in_the_middle, 3) << "too few signals came in the middle of a batch";
}

// A second signal ends the running units too: kolva meets SIGTERM by
// removing its temporary, so a unit is done whole, interrupted with its
// directory as it was, or not run; no temporary is left.
TEST(BatchStop, ASecondSignalEndsTheRunningUnits) {
    const std::string cmplxamp = plain_cmplxamp();
    const std::set<std::string> inputs = names_in(example);
    e2e::TempDir t;
    std::vector<std::string> args = {"-j", "8", "--summary", "s.csv"};
    const std::vector<std::string> dirs = make_line(t.path());
    args.insert(args.end(), dirs.begin(), dirs.end());
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 2);
        if (::chdir(t.path().c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(KOLVA_BATCH_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KOLVA_BATCH_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // Once the first unit is written, twice SIGTERM.
    while (!t.exists(dirs[0] + "/kolva.log"))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    const auto rows = summary_rows(t.read("s.csv"));
    std::size_t r = 0;
    std::map<std::string, int> seen;
    for (const std::string& dir : dirs) {
        ASSERT_LT(r, rows.size());
        const std::string status_text = rows[r].at("status");
        ++seen[status_text];
        std::set<std::string> expected = inputs;
        if (status_text == "ok") {
            expected.insert({"CMPLXAMP.TXT", "kolva.log"});
            EXPECT_EQ(t.read(dir + "/CMPLXAMP.TXT"), cmplxamp) << dir;
            r += 5;
        } else {
            EXPECT_TRUE(status_text == "interrupted" || status_text == "not-run") << status_text;
            // Killed in kolva's run: the run's output as it was (none), or
            // complete if the kill came after its rename.
            if (t.exists(dir + "/CMPLXAMP.TXT")) {
                expected.insert("CMPLXAMP.TXT");
                EXPECT_EQ(t.read(dir + "/CMPLXAMP.TXT"), cmplxamp) << dir;
            }
            r += 1;
        }
        EXPECT_EQ(names_in(fs::path(t.path()) / dir), expected) << dir;
    }
    EXPECT_GT(seen["ok"], 0);
    EXPECT_GT(seen["not-run"], 0);
}

TEST(BatchStop, AProgressLineOnATerminalOnly) {
    e2e::TempDir t;
    const std::vector<std::string> dirs = make_line(t.path());
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::chdir(t.path().c_str()) != 0) ::_exit(127);
        ::execl(KOLVA_BATCH_BINARY, KOLVA_BATCH_BINARY, "--summary", "s.csv", dirs[0].c_str(),
                dirs[1].c_str(), dirs[2].c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string screen;
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) screen.append(buf, std::size_t(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(screen.find("\rkolva-batch: 3 of 3 units, 0 failed"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\rkolva-batch: 1 of 3 units, 0 failed"), std::string::npos) << screen;
}

} // namespace
