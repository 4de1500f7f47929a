// kolva-plot.exe stopped by Ctrl-C at random instants, under Wine, which
// hands a SIGINT to the console's control handler as a CTRL_C_EVENT: a
// report folder that a lab keeps must not fill with stray temporary files,
// and every file found there is whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "plot/plot_support.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;

struct ExeRun {
    int status = -1; // exit status, -1 when a signal ended the process
    int signal = 0;
    double seconds = 0;
    // From the start until kolva-plot.exe itself runs: Wine's start of the
    // process, which a busy machine can stretch from milliseconds to
    // tenths of a second.
    double loading_seconds = 0;
};

// Whether Wine has loaded the Windows program into process `pid`: its image
// is mapped. Until then the process is Wine's loader, which leaves SIGINT
// at its default action: a Ctrl-C then ends it as it would end any program
// that has not started, before kolva-plot.exe has done anything.
bool program_loaded(pid_t pid) {
    const std::string maps = e2e::read_file("/proc/" + std::to_string(pid) + "/maps");
    return maps.find("kolva-plot.exe") != std::string::npos;
}

// Waits for `pid` to load the program or to end (its status then in
// `status`); false when it ended first.
bool wait_until_loaded(pid_t pid, int& status) {
    while (!program_loaded(pid)) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// kolva-plot.exe in `cwd` under Wine with `args`, sent SIGINT `after` the
// program is loaded when `interrupt`; a run that takes 30 s is killed.
ExeRun run_plot_exe(const std::string& cwd, const std::vector<std::string>& args, bool interrupt,
                    std::chrono::microseconds after = {}) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = e2e::start_plot_exe(cwd, args, 30);
    int status = 0;
    const bool running = wait_until_loaded(pid, status);
    const auto loaded = std::chrono::steady_clock::now();
    if (running && interrupt) {
        std::this_thread::sleep_until(loaded + after);
        ::kill(pid, SIGINT);
    }
    if (running) ::waitpid(pid, &status, 0);
    ExeRun r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.loading_seconds = std::chrono::duration<double>(loaded - start).count();
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

std::map<std::string, std::string> files_of(const fs::path& folder) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(folder)) {
        // A folder left behind (a staging folder of the report) is named
        // as what it is, never read as a file.
        m[e.path().filename().string()] =
            e.is_directory() ? "(a folder)" : e2e::read_file(e.path().string());
    }
    return m;
}

bool is_temporary(const std::string& name) {
    return name.starts_with(".kolva-") && name.ends_with(".tmp");
}

TEST(WindowsPlotInterrupted, CtrlCLeavesNoTemporaryAndOnlyWholeFiles) {
    if (!e2e::under_wine()) GTEST_SKIP() << "the Windows build only";
    e2e::TempDir dir;
    // Names differ in more than case: the Windows file system folds it.
    dir.write("EARLIER/CMPLXAMP.TXT", plot_test::large_file("EARLIER"));
    dir.write("LATER/CMPLXAMP.TXT", plot_test::large_file("LATER"));
    // The two reports, whole: every file a stopped run leaves must be one of
    // the old report's or the new one's, byte for byte.
    const ExeRun old_run = run_plot_exe(dir.path(), {"-o", "old", "EARLIER"}, false);
    ASSERT_EQ(old_run.status, 0);
    const ExeRun new_run = run_plot_exe(dir.path(), {"-o", "out", "LATER"}, false);
    ASSERT_EQ(new_run.status, 0);
    const fs::path out = dir.path() + "/out";
    const auto old_files = files_of(dir.path() + "/old");
    const auto new_files = files_of(out);
    // 100 frequencies of polar and phase plots (no height series), the
    // overlay, four plots of the figures, two tables and the page.
    ASSERT_EQ(new_files.size(), 208u);
    ASSERT_EQ(old_files.size(), 208u);

    // Instants spread over the program's part of the faster whole run,
    // counted from the moment Wine has loaded it; forty runs, or as many as
    // some 14 s allow (12 at least). A run that ends before its instant must
    // have written the whole report. It also shows the machine quicker than
    // when the first runs were timed (a busy machine's speed drifts): later
    // instants come before it.
    double run_s = std::min(old_run.seconds - old_run.loading_seconds,
                            new_run.seconds - new_run.loading_seconds);
    const auto budget_end = std::chrono::steady_clock::now() + std::chrono::seconds(14);
    std::mt19937 random(20261224);
    int stray = 0, whole = 0, runs = 0;
    for (int i = 0; i < 40 && (i < 12 || std::chrono::steady_clock::now() < budget_end); ++i) {
        ++runs;
        fs::remove_all(out);
        fs::create_directory(out);
        for (const auto& [name, bytes] : old_files) dir.write("out/" + name, bytes);
        const double instant_s =
            std::uniform_real_distribution<double>(0.2 * run_s, 0.95 * run_s)(random);
        const auto after = std::chrono::microseconds(static_cast<long>(instant_s * 1e6));
        const ExeRun r = run_plot_exe(dir.path(), {"-o", "out", "LATER"}, true, after);
        SCOPED_TRACE("run " + std::to_string(i) + ", Ctrl-C at " + std::to_string(after.count()) +
                     " us of the program");
        // Ended by the console's default handling of the event (under
        // Wine with status 0, as a whole run ends), not by the signal.
        EXPECT_EQ(r.signal, 0) << "after " << r.loading_seconds << " s of Wine's start";
        const auto files = files_of(out);
        if (files == new_files) {
            ++whole;
            run_s = std::min(run_s, instant_s / 0.95);
        }
        // The whole set of names: every file of the report is there.
        std::size_t reported = 0;
        for (const auto& [name, bytes] : files) {
            if (is_temporary(name)) {
                ++stray;
                ADD_FAILURE() << "left behind: " << name;
                continue;
            }
            ++reported;
            ASSERT_TRUE(new_files.contains(name)) << name;
            EXPECT_TRUE(bytes == new_files.at(name) || bytes == old_files.at(name)) << name;
        }
        EXPECT_EQ(reported, new_files.size()) << "a file of the report is missing";
    }
    // Most runs were stopped in the middle of the report, where a temporary
    // file is open nearly all the time.
    EXPECT_LE(whole, runs / 4);
    std::printf("%d of %d runs ended before their Ctrl-C; %d left a temporary file\n", whole, runs,
                stray);
}

} // namespace
