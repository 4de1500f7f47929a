// kolva-plot stopped by a signal at a random instant, as an operator's
// Ctrl-C, a closed terminal or a shutdown stops it: a report folder that a
// lab keeps must not fill with stray temporary files, every file found there
// is whole, and the caller sees the signal in the exit status.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plot_binary.hpp"
#include "plot_support.hpp"
#include "support/e2e.hpp"
#include "well_formed.hpp"

namespace {

namespace fs = std::filesystem;
using plot_test::Outcome;
using plot_test::run_plot;

// The bytes of a file, read in large blocks: a folder is read after each of
// a hundred runs, also in the slow build with the sanitizers.
std::string bytes_of(const fs::path& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "(cannot open)";
    char block[65536];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) {
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Every file under `root` with its bytes, the folder `skip` left out.
std::map<std::string, std::string> tree(const fs::path& root, const fs::path& skip) {
    std::map<std::string, std::string> m;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        m[it->path().string()] = it->is_regular_file() ? bytes_of(it->path()) : "";
    }
    return m;
}

std::map<std::string, std::string> files_of(const fs::path& folder) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(folder)) {
        m[e.path().filename().string()] = bytes_of(e.path());
    }
    return m;
}

// A temporary file or staging folder of a run (".kolva-" and ".tmp").
bool is_temporary(const std::string& name) {
    return name.starts_with(".kolva-") && name.ends_with(".tmp");
}

TEST(InterruptedRun, EachSignalLeavesOnlyWholeFiles) {
    e2e::TempDir dir;
    dir.write("OLD/CMPLXAMP.TXT", plot_test::large_file("OLD"));
    dir.write("NEW/CMPLXAMP.TXT", plot_test::large_file("NEW"));
    dir.write("neighbour.txt", "kept as it is\n");
    // The two reports, whole and well-formed: every file a stopped run
    // leaves must be one of the old report's or the new one's, byte for byte.
    const Outcome old_run = run_plot(dir.path(), {"-o", "old", "OLD"});
    ASSERT_EQ(old_run.status, 0) << old_run.err;
    const Outcome new_run = run_plot(dir.path(), {"-o", "out", "NEW"});
    ASSERT_EQ(new_run.status, 0) << new_run.err;
    const auto old_files = files_of(dir.path() + "/old");
    const auto new_files = files_of(dir.path() + "/out");
    // 100 frequencies of polar and phase plots (no height series), the
    // overlay, four plots of the figures, two tables and the page.
    ASSERT_EQ(new_files.size(), 208u);
    ASSERT_EQ(old_files.size(), 208u);
    for (const auto* files : {&old_files, &new_files}) {
        for (const auto& [name, bytes] : *files) {
            if (!name.ends_with(".csv")) {
                ASSERT_EQ(plot_test::xml_error(bytes), "") << name;
            }
        }
    }
    fs::remove_all(dir.path() + "/out");
    fs::rename(dir.path() + "/old", dir.path() + "/out");
    const fs::path out = dir.path() + "/out";
    const auto outside = tree(dir.path(), out);

    // Instants spread over the first 80% of the faster whole run; a hundred
    // runs, or as many as some 12 s allow on a slow build (20 at least). A
    // busy machine may still let a run end before its instant; it must then
    // have written the whole report. Such a run also shows the machine
    // quicker than when the first runs were timed (a busy machine's speed
    // drifts): later instants come before it.
    // SIGQUIT and SIGABRT would leave a core file beside the folder.
    const rlimit no_core{0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
    double run_s = std::min(old_run.seconds, new_run.seconds);
    const auto budget_end = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    std::mt19937 random(20261224);
    // Every signal that ends a run, SIGKILL too, which no handler sees: a
    // killed run may leave its staging folder, for the next run to sweep.
    const int signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,  SIGUSR1, SIGUSR2,
                           SIGALRM, SIGABRT, SIGPROF, SIGRTMIN, SIGPIPE, SIGKILL};
    constexpr int kinds = sizeof signals / sizeof signals[0];
    int stray = 0, whole = 0;
    std::set<std::string> killed_left;
    int runs = 0;
    for (int i = 0; i < 100 && (i < 20 || std::chrono::steady_clock::now() < budget_end); ++i) {
        ++runs;
        const int sig = signals[i % kinds];
        const double instant_s = std::uniform_real_distribution<double>(0.0, 0.8 * run_s)(random);
        const auto after = std::chrono::microseconds(static_cast<long>(instant_s * 1e6));
        const Outcome r =
            run_plot(dir.path(), {"-o", "out", "NEW"}, {.signal = sig, .signal_after = after});
        SCOPED_TRACE("run " + std::to_string(i) + ", signal " + std::to_string(sig) + " after " +
                     std::to_string(after.count()) + " us");
        if (r.status == 0) {
            ++whole;
            run_s = std::min(run_s, instant_s / 0.8);
            EXPECT_TRUE(files_of(out) == new_files);
        } else {
            EXPECT_EQ(r.status, -1) << r.err;
            EXPECT_EQ(r.signal, sig);
        }
        // The whole set of names: every file of the report is there, old or
        // new, and nothing else but a SIGKILL's staging folder.
        std::size_t reported = 0;
        for (const auto& [name, bytes] : files_of(out)) {
            if (is_temporary(name)) {
                // A SIGKILL's, or one an earlier SIGKILL left that this run
                // was stopped before it could sweep.
                if (sig == SIGKILL || killed_left.contains(name)) {
                    killed_left.insert(name);
                    continue;
                }
                ++stray;
                ADD_FAILURE() << "left behind: " << name;
                fs::remove_all(out / name);
                continue;
            }
            ++reported;
            ASSERT_TRUE(new_files.contains(name)) << name;
            EXPECT_TRUE(bytes == new_files.at(name) || bytes == old_files.at(name)) << name;
        }
        EXPECT_EQ(reported, new_files.size()) << "a file of the report is missing";
        EXPECT_TRUE(tree(dir.path(), out) == outside);
    }
    EXPECT_LE(whole, runs / 4);
    // What killed runs left, the next whole run sweeps.
    const Outcome last = run_plot(dir.path(), {"-o", "out", "NEW"});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_TRUE(files_of(out) == new_files);
    std::printf("%d of %d runs ended before their signal; %d left a temporary file\n", whole, runs,
                stray);
}

// A caller that set SIGTERM to be ignored (nohup, trap '' TERM) keeps it
// ignored: the run ends as a whole run does.
TEST(InterruptedRun, IgnoredSignalStaysIgnored) {
    e2e::TempDir dir;
    dir.write("NEW/CMPLXAMP.TXT", plot_test::large_file("NEW"));
    const Outcome whole = run_plot(dir.path(), {"-o", "whole", "NEW"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto after = std::chrono::microseconds(static_cast<long>(whole.seconds * 0.5e6));
    const Outcome r = run_plot(dir.path(), {"-o", "out", "NEW"},
                               {.signal = SIGTERM, .signal_after = after, .signal_ignored = true});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, whole.out.substr(0, whole.out.find("Index:")) + "Index: out/index.html\n");
    EXPECT_TRUE(files_of(dir.path() + "/out") == files_of(dir.path() + "/whole"));
}

// A report into a folder that is not there yet is made whole beside it and
// given its name at the end: a run stopped at any instant leaves no folder,
// or the whole report, and nothing else beside it but what a SIGKILL left
// for the next run to sweep.
TEST(InterruptedRun, ANewFolderAppearsWholeOrNotAtAll) {
    e2e::TempDir dir;
    dir.write("NEW/CMPLXAMP.TXT", plot_test::large_file("NEW"));
    const Outcome whole = run_plot(dir.path(), {"-o", "whole", "NEW"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto new_files = files_of(dir.path() + "/whole");
    const fs::path out = dir.path() + "/out";
    const auto outside = tree(dir.path(), out);
    const rlimit no_core{0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
    std::mt19937 random(20270103);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGKILL};
    int absent = 0, runs = 0;
    std::set<std::string> killed_left;
    const auto budget_end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    for (int i = 0; i < 60 && (i < 16 || std::chrono::steady_clock::now() < budget_end); ++i) {
        ++runs;
        const int sig = signals[i % (sizeof signals / sizeof signals[0])];
        const double instant_s =
            std::uniform_real_distribution<double>(0.0, 0.9 * whole.seconds)(random);
        const auto after = std::chrono::microseconds(static_cast<long>(instant_s * 1e6));
        SCOPED_TRACE("run " + std::to_string(i) + ", signal " + std::to_string(sig) + " after " +
                     std::to_string(after.count()) + " us");
        fs::remove_all(out);
        const Outcome r =
            run_plot(dir.path(), {"-o", "out", "NEW"}, {.signal = sig, .signal_after = after});
        if (fs::exists(out)) {
            EXPECT_TRUE(files_of(out) == new_files);
        } else {
            ++absent;
            EXPECT_NE(r.status, 0);
        }
        // Beside it, nothing but a SIGKILL's staging area, or one that an
        // earlier SIGKILL left and this run was stopped before it swept.
        for (const auto& [name, bytes] : tree(dir.path(), out)) {
            if (outside.contains(name)) continue;
            const std::string top = fs::relative(name, dir.path()).begin()->string();
            if (is_temporary(top) && (sig == SIGKILL || killed_left.contains(top))) {
                killed_left.insert(top);
                continue;
            }
            ADD_FAILURE() << "left behind: " << name;
        }
    }
    EXPECT_GE(absent, runs / 4);
    // What a killed run left, the next run sweeps.
    fs::remove_all(out);
    const Outcome last = run_plot(dir.path(), {"-o", "out", "NEW"});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_TRUE(files_of(out) == new_files);
    EXPECT_TRUE(tree(dir.path(), out) == outside);
}

} // namespace
