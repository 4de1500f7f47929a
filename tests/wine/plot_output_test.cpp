// What kolva-plot.exe writes to its standard output under Wine: the tables
// end their lines with a line feed alone, byte for byte as the Linux build
// writes them, and the messages name paths with one separator throughout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;

class WindowsPlotOutput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::under_wine()) GTEST_SKIP() << "the Windows build only";
        t.write("DIPOLE/CMPLXAMP.TXT", e2e::read_file(std::string(KOLVA_SOURCE_DIR) +
                                                      "/examples/expected/DIPOLE-CMPLXAMP.TXT"));
    }
    // Runs kolva-plot (the Linux build, or kolva-plot.exe under Wine) in
    // the test's folder with `args`, its standard output into `out`.
    int run(bool windows, const std::string& args, const std::string& out) {
        const std::string plot_exe =
            (fs::path(e2e::kolva_binary()).parent_path() / "kolva-plot.exe").string();
        const std::string program = windows ? "WINEPREFIX='" + e2e::wine_prefix() +
                                                  "' WINEDEBUG=-all setarch -R '" +
                                                  e2e::wine_loader() + "' '" + plot_exe + "'"
                                            : "'" + std::string(KOLVA_PLOT_BINARY) + "'";
        const std::string command = "cd '" + t.path() + "' && " + program + " " + args +
                                    " </dev/null >'" + out + "' 2>/dev/null";
        return std::system(command.c_str());
    }
    e2e::TempDir t;
};

TEST_F(WindowsPlotOutput, TablesOnStandardOutputEndLinesWithALineFeed) {
    for (const char* table : {"--figures", "--csv"}) {
        SCOPED_TRACE(table);
        const std::string args = std::string("--no-plots ") + table + " - DIPOLE";
        ASSERT_EQ(run(false, args, "linux.csv"), 0);
        ASSERT_EQ(run(true, args, "windows.csv"), 0);
        const std::string linux_bytes = t.read("linux.csv");
        EXPECT_GT(linux_bytes.size(), 100u);
        EXPECT_EQ(linux_bytes.find('\r'), std::string::npos);
        EXPECT_EQ(t.read("windows.csv"), linux_bytes);
    }
}

TEST_F(WindowsPlotOutput, MessagesNamePathsWithOneSeparator) {
    // Paths typed with '/', which the program joins with '\\'.
    t.write("lab/DIPOLE/CMPLXAMP.TXT", t.read("DIPOLE/CMPLXAMP.TXT"));
    ASSERT_EQ(run(true, "-o out/plots --csv out/values.csv lab/DIPOLE", "messages.txt"), 0);
    const std::string messages = t.read("messages.txt");
    EXPECT_NE(messages.find("Read lab\\DIPOLE\\CMPLXAMP.TXT: "), std::string::npos) << messages;
    EXPECT_NE(messages.find("Wrote the table to out\\values.csv\n"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Index: out\\plots\\index.html\n"), std::string::npos) << messages;
    EXPECT_EQ(messages.find('/'), std::string::npos) << messages;
}

} // namespace
