// The sweep of dead runs' leftovers under Wine, where a symbolic link or a
// hard link of the host looks like a plain file: kolva.exe and
// kolva-plot.exe find links planted under the temporary's name, and
// staging folders holding them, and remove none of what they reach, while
// the true leftovers of killed runs go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;

// kolva-plot.exe in `cwd` under Wine with `args`: its exit status.
int run_plot_exe(const std::string& cwd, const std::vector<std::string>& args) {
    const pid_t pid = e2e::start_plot_exe(cwd, args, 60);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Written long ago: a temporary file written in the last minute may be a
// live run's on Windows, and is left alone.
void age(const std::string& path) {
    const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Plants in `folder` (relative to the test's directory) what the sweep
// meets, aged, and checks after `run` what is left.
void plant_and_check(const e2e::TempDir& t, const std::string& folder,
                     const std::function<void()>& run) {
    const std::string f = t.path() + "/" + folder + "/";
    fs::create_directories(f);
    t.write("elsewhere/precious.txt", "precious");
    t.write("elsewhere/twice.txt", "two names");
    const std::string precious = t.path() + "/elsewhere/precious.txt";
    const std::string twice = t.path() + "/elsewhere/twice.txt";
    ASSERT_EQ(::symlink(precious.c_str(), (f + ".kolva-aaaaaaaaaa.tmp").c_str()), 0);
    ASSERT_EQ(::link(twice.c_str(), (f + ".kolva-bbbbbbbbbb.tmp").c_str()), 0);
    t.write(folder + "/.kolva-cccccccccc.tmp", "a killed run's");
    fs::create_directory(f + ".kolva-dddddddddd.tmp");
    t.write(folder + "/.kolva-dddddddddd.tmp/0", "a new plot");
    ASSERT_EQ(::symlink(precious.c_str(), (f + ".kolva-dddddddddd.tmp/1").c_str()), 0);
    fs::create_directory(f + ".kolva-eeeeeeeeee.tmp");
    t.write(folder + "/.kolva-eeeeeeeeee.tmp/0", "a new plot");
    for (const char* n : {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"})
        age(f + ".kolva-" + n + ".tmp");
    age(precious);
    age(twice);

    run();

    EXPECT_EQ(e2e::read_file(precious), "precious");
    EXPECT_EQ(e2e::read_file(twice), "two names");
    EXPECT_TRUE(fs::is_symlink(f + ".kolva-aaaaaaaaaa.tmp"));
    EXPECT_EQ(e2e::read_file(f + ".kolva-bbbbbbbbbb.tmp"), "two names");
    EXPECT_FALSE(fs::exists(f + ".kolva-cccccccccc.tmp"));
    EXPECT_TRUE(fs::is_symlink(f + ".kolva-dddddddddd.tmp/1"));
    EXPECT_FALSE(fs::exists(f + ".kolva-eeeeeeeeee.tmp"));
}

TEST(WindowsSweep, KolvaRemovesNothingALinkReaches) {
    if (!e2e::under_wine()) GTEST_SKIP() << "the Windows build only";
    e2e::TempDir t;
    const std::vector<e2e::Sample> data = {{"100.0", "0", "0"}, {"250.125", "-3", "45"}};
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(data));
    const e2e::Expected expected = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, data}});
    plant_and_check(t, "ANT", [&] {
        const e2e::Outcome o = e2e::run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(o.console, expected.console("ANT"));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
    });
}

TEST(WindowsSweep, KolvaPlotRemovesNothingALinkReaches) {
    if (!e2e::under_wine()) GTEST_SKIP() << "the Windows build only";
    e2e::TempDir t;
    t.write("ANT/CMPLXAMP.TXT", e2e::read_file(std::string(KOLVA_SOURCE_DIR) +
                                               "/examples/expected/DIPOLE-CMPLXAMP.TXT"));
    plant_and_check(t, "ANT/plots", [&] {
        EXPECT_EQ(run_plot_exe(t.path(), {"ANT"}), 0);
        EXPECT_TRUE(fs::exists(t.path() + "/ANT/plots/index.html"));
    });
}

} // namespace
