// The causes that the Windows build reports for the system's errors: the
// map of error codes checked where it runs (windows_error_table.exe), and a
// failure the lab PC meets provoked under Wine. An output file that another
// program holds and shares with no one (an editor, a virus scanner) cannot
// be replaced: the run reports the cause in the words the Linux build gives
// for being refused a file, and the file keeps its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::Sample;
using e2e::TempDir;

std::string windows_program(const char* name) {
    return (fs::path(e2e::kolva_binary()).parent_path() / name).string();
}

// Starts a Windows program under Wine with a pipe to its standard input and
// one from its standard output; the caller closes them and reaps the pid.
struct Started {
    pid_t pid = -1;
    int to = -1;
    int from = -1;
};

Started start_windows(const std::vector<std::string>& command) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0), ::dup2(out[1], 1);
        for (int fd = 3; fd < 256; ++fd) ::close(fd);
        ::personality(ADDR_NO_RANDOMIZE);
        ::setenv("WINEPREFIX", e2e::wine_prefix().c_str(), 1);
        ::setenv("WINEDEBUG", "-all", 1);
        ::alarm(120);
        std::vector<char*> argv{const_cast<char*>("wine64")};
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(e2e::wine_loader(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    return {pid, in[1], out[0]};
}

int reap(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WindowsErrors : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::under_wine()) GTEST_SKIP() << "the Windows build only";
    }
};

TEST_F(WindowsErrors, EveryCodeOfTheMapGivesItsCause) {
    const Started table = start_windows({windows_program("windows_error_table.exe")});
    ASSERT_GT(table.pid, 0);
    ::close(table.to);
    std::string said;
    e2e::read_to_end(table.from, said);
    ::close(table.from);
    EXPECT_EQ(reap(table.pid), 0) << said;
    // A Windows program's standard output in text mode ends lines with CR LF.
    EXPECT_EQ(said, "0 of 31 rows wrong\r\n");
}

TEST_F(WindowsErrors, OutputFileHeldByAnotherProgramIsRefusedAndKept) {
    TempDir t;
    const std::vector<Sample> data = {{"100.0", "0", "0"}, {"250.125", "-3", "45"}};
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(data));
    const std::string old = "kept by the other program\r\n";
    t.write("ANT/CMPLXAMP.TXT", old);
    const Started holder = start_windows({windows_program("hold_file_windows.exe"),
                                          e2e::windows_path(t.path() + "/ANT/CMPLXAMP.TXT")});
    ASSERT_GT(holder.pid, 0);
    char held[6] = {};
    ASSERT_EQ(::read(holder.from, held, sizeof held), 6);
    ASSERT_EQ(std::string(held, 6), "held\r\n");

    const auto run = e2e::run_kolva(t.path(), "ANT\n");
    ::close(holder.to);
    ::close(holder.from);
    EXPECT_EQ(reap(holder.pid), 0);

    const auto e = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, data}});
    const std::string upto = e2e::prompt_text() + e.echo + e.report;
    ASSERT_EQ(run.console.substr(0, upto.size()), upto);
    EXPECT_TRUE(e2e::is_error_report(run.console.substr(upto.size()),
                                     R"(\*ERR\* IO-09 system file error - Permission denied)",
                                     "cmplxamp.cpp", 27))
        << run.console.substr(upto.size());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), old);
}

} // namespace
