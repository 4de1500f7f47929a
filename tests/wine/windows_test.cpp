// What only the Windows build does, run under Wine: DOS paths with drive
// letters handed to the system as they are, the read-only attribute set the
// Windows way, and the console's line ends. (The rest of its behaviour is held
// by the same end-to-end tests as the Linux build's.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

using e2e::records;
using e2e::Sample;
using e2e::TempDir;

const std::vector<Sample> kData = {{"100.0", "0", "0"}, {"250.125", "-3", "45"}};

void antenna(const TempDir& t) {
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(kData));
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::under_wine()) GTEST_SKIP() << "the Windows build only";
    }
};

// The directory typed at the prompt in the forms a Windows user types it;
// Wine's drive Z: is the host's root and the run's current directory is the
// antenna's parent folder on that drive.
TEST_F(Windows, DirectoryNamedWithDriveLetters) {
    TempDir t;
    antenna(t);
    const std::string parent = e2e::windows_path(t.path()); // Z:\tmp\kolva-e2e-...
    const std::string rooted = parent.substr(2);            // \tmp\kolva-e2e-...
    // The drive and the names in lower case.
    std::string lower = parent + "\\ant";
    lower[0] = 'z';
    struct Case {
        std::string typed;
        const char* line_end;
    };
    const Case cases[] = {
        {parent + "\\ANT", "\n"},
        {lower, "\n"},
        {rooted + "\\ANT", "\n"},   // the root of the current drive
        {"Z:ANT", "\n"},            // the current directory of drive Z
        {parent + "\\ANT", "\r\n"}, // a line ended as a Windows console ends it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto expected = e2e::expect_run(c.typed, 0.0, {{0.0, 1.5, kData}});
        const auto run = e2e::run_kolva(t.path(), c.typed + c.line_end);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.console, expected.console(c.typed));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
    }
}

TEST_F(Windows, DriveThatIsNotThereHasNoParameterFile) {
    TempDir t;
    antenna(t);
    const auto run = e2e::run_kolva(t.path(), "Q:\\ANT\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.console,
              e2e::prompt_text() + records({"COULD NOT FIND FILE:Q:\\ANT\\ANTPAR.TXT"}));
}

// Names are bytes in the active code page (1252 under Wine here): the
// antenna directory "ANTÉ" is typed with É or é as one byte, and the file
// system's own case rule finds it either way.
TEST_F(Windows, NationalLettersAreBytesOfTheCodePage) {
    TempDir t;
    t.write("ANT\xc3\x89/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5")); // UTF-8 on the host
    t.write("ANT\xc3\x89/0000.DAT", e2e::measurement_file(kData));
    for (const std::string typed : {"ANT\xc9", "ant\xe9"}) {
        SCOPED_TRACE(typed);
        const auto expected = e2e::expect_run(typed, 0.0, {{0.0, 1.5, kData}});
        const auto run = e2e::run_kolva(t.path(), typed + "\n");
        EXPECT_EQ(run.console, expected.console(typed));
        EXPECT_EQ(t.read("ANT\xc3\x89/CMPLXAMP.TXT"), expected.cmplxamp);
    }
}

// A height of 14800 decimetres puts the character of code 196 in the name,
// 15010 decimetres the code 198: in code page 1252 the letters "Ä" and "Æ",
// which the host holds as UTF-8. (The name formed at 18000 decimetres, code
// 228 "ä", is not tried: discovery passes over every name its index of the
// listing lacks, and the index pairs only a-z with A-Z, as on every host.)
TEST_F(Windows, HeightFieldAboveAsciiIsALetterOfTheCodePage) {
    TempDir t;
    const std::vector<Sample> at_1480 = {{"100.0", "-2", "2"}, {"250.125", "-2", "2"}};
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "10", "1501.0"));
    t.write("ANT/0000.DAT", e2e::measurement_file(kData));
    t.write("ANT/000H\xc3\x84"
            "00M.DAT",
            e2e::measurement_file(at_1480));
    t.write("ANT/000H\xc3\x86"
            "10M.DAT",
            e2e::measurement_file(kData));
    const auto expected = e2e::expect_run("ANT", 0.0, {{0.0, 1501.0, kData}},
                                          {{0.0, 1480.0, at_1480}, {0.0, 1501.0, kData}});
    const auto run = e2e::run_kolva(t.path(), "ANT\n");
    EXPECT_EQ(run.console, expected.console("ANT"));
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
}

// The read-only attribute, set with the system's own attrib command: the run
// reports IO-30 at the first record and the file keeps its bytes.
TEST_F(Windows, ReadOnlyAttributeGivesIo30AndKeepsTheFile) {
    TempDir t;
    antenna(t);
    const std::string old =
        records({"    0    0    3", "ANT", "ANGLE VALUES:", "", "HEIGHT VALUES:", ""});
    t.write("ANT/CMPLXAMP.TXT", old);
    ASSERT_EQ(e2e::run_windows_command(
                  {"attrib", "+r", e2e::windows_path(t.path() + "/ANT/CMPLXAMP.TXT")}),
              0);
    const auto before = e2e::file_states(t.path());
    const auto run = e2e::run_kolva(t.path(), "ANT\n");
    const auto e = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, kData}});
    const std::string upto = e2e::prompt_text() + e.echo + e.report;
    ASSERT_EQ(run.console.substr(0, upto.size()), upto);
    EXPECT_TRUE(e2e::is_error_report(
        run.console.substr(upto.size()),
        R"(\*ERR\* IO-30 i/o operation not consistent with file attributes)", "cmplxamp.cpp", 30))
        << run.console.substr(upto.size());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), old);
    EXPECT_EQ(e2e::changes(before, t.path()), "");
    // Once the attribute is cleared, the same run replaces the file.
    ASSERT_EQ(e2e::run_windows_command(
                  {"attrib", "-r", e2e::windows_path(t.path() + "/ANT/CMPLXAMP.TXT")}),
              0);
    const auto again = e2e::run_kolva(t.path(), "ANT\n");
    EXPECT_EQ(again.console, e.console("ANT"));
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), e.cmplxamp);
}

// Every record the console shows ends with exactly one CR LF: a console in
// text mode would write CR CR LF.
TEST_F(Windows, ConsoleRecordsEndWithOneCrLf) {
    TempDir t;
    antenna(t);
    const auto run = e2e::run_kolva(t.path(), "ANT\n");
    ASSERT_FALSE(run.console.empty());
    EXPECT_EQ(run.console.find("\r\r"), std::string::npos);
    EXPECT_TRUE(e2e::split_records(run.console).has_value());
}

// Discovery tries every name a measurement file may have: with a height
// step of 5 dm at a HEIGHT of 1.5 m, 3600 angle names and 360 names at each
// of 37 heights. The directory is listed once (FindFirstFile, FindNextFile),
// and only the names that are there reach the system; Wine's trace of its
// file calls shows which.
TEST_F(Windows, MissingNamesReachNoSystemCall) {
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "5", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(kData));
    t.write("ANT/000H015M.DAT", e2e::measurement_file(kData));
    t.write("input", "ANT\n");
    const std::string command = "cd '" + t.path() + "' && WINEPREFIX='" + e2e::wine_prefix() +
                                "' WINEDEBUG=trace+file setarch -R '" + e2e::wine_loader() + "' '" +
                                e2e::kolva_binary() + "' <input >console 2>trace";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(t.read("console").ends_with("OK\r\n"));
    const std::string trace = t.read("trace");
    // Every call of the file system's functions on a name in ANT.
    // Wine shows a name as L"ANT\\0000.DAT", its backslash doubled.
    const std::regex call(
        R"re(((?:CreateFile|GetFileAttributes|FindFirstFile)\w*) L"ANT\\\\([^"]*)")re");
    std::set<std::string> names;
    int listings = 0;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), call);
         it != std::sregex_iterator(); ++it) {
        // The output file's hidden temporary is a name the run makes.
        if (const std::string name = (*it)[2];
            name.starts_with(".kolva-") && name.ends_with(".tmp"))
            continue;
        names.insert((*it)[2]);
        if ((*it)[1].str().starts_with("FindFirstFile")) ++listings;
    }
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(names, (std::set<std::string>{"", "*", "ANTPAR.TXT", "0000.DAT", "000H015M.DAT",
                                            "CMPLXAMP.TXT"}));
}

// kolva-plot.exe on the shipped example's CMPLXAMP.TXT writes the same
// plots, page and tables, byte for byte, as the Linux build of kolva-plot.
TEST_F(Windows, PlotsOfTheExampleAreTheLinuxBuildsBytes) {
    namespace fs = std::filesystem;
    TempDir t;
    t.write("DIPOLE/CMPLXAMP.TXT", e2e::read_file(std::string(KOLVA_SOURCE_DIR) +
                                                  "/examples/expected/DIPOLE-CMPLXAMP.TXT"));
    const std::string plot_exe =
        (fs::path(e2e::kolva_binary()).parent_path() / "kolva-plot.exe").string();
    const std::string linux_run = "cd '" + t.path() + "' && '" + KOLVA_PLOT_BINARY +
                                  "' DIPOLE -o LINUX </dev/null >/dev/null 2>&1";
    const std::string windows_run = "cd '" + t.path() + "' && WINEPREFIX='" + e2e::wine_prefix() +
                                    "' WINEDEBUG=-all setarch -R '" + e2e::wine_loader() + "' '" +
                                    plot_exe + "' DIPOLE -o WINDOWS </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(linux_run.c_str()), 0);
    ASSERT_EQ(std::system(windows_run.c_str()), 0);
    const auto files_in = [&](const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(t.path() + "/" + folder))
            files[e.path().filename().string()] = e2e::read_file(e.path().string());
        return files;
    };
    const auto linux_files = files_in("LINUX");
    EXPECT_GE(linux_files.size(), 11u); // five polar, five height-gain plots, the page
    EXPECT_EQ(files_in("WINDOWS"), linux_files);
}

} // namespace
