// The operator's dialogue: the help text, the directory name typed at the
// prompt, and the end of the console input before a name was given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

using e2e::records;
using e2e::run_kolva;
using e2e::TempDir;

// A missing parameter file is an ordinary end of the run: exit status 0 and no signal, so the
// console message is the only sign of failure.
TEST(e2eDialogue, HelpTextPromptAndMissingAntennaDirectory) {
    TempDir t;
    const auto run = run_kolva(t.path(), "NOSUCH\n");
    EXPECT_EQ(run.console,
              e2e::prompt_text() + records({"COULD NOT FIND FILE:NOSUCH\\ANTPAR.TXT"}));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.signal, 0);
    EXPECT_FALSE(t.exists("CMPLXAMP.TXT"));
}

// The length limit applies to the name, which ends at the first blank, and not to the typed line.
// So 68 characters followed by " X" pass, while 69 fail with or without a blank after them.
TEST(e2eDialogue, LengthAndEndOfTheDirectoryName) {
    const std::string n68(68, 'D');
    const std::string n69(69, 'D');
    const std::string too_long = records({"Directory name too long"});
    auto not_found = [](const std::string& name) {
        return records({"COULD NOT FIND FILE:" + name + "\\ANTPAR.TXT"});
    };
    struct Case {
        const char* what;
        std::string typed;
        std::string after_prompt;
    };
    // No case has a parameter file on disk, so "COULD NOT FIND FILE" proves that the name passed
    // the length check and shows exactly where it was cut. In the 3000-character line only LAB
    // counts.
    const Case cases[] = {
        {"68 characters", n68 + "\n", not_found(n68)},
        {"68 characters, then a blank and more", n68 + " X\n", not_found(n68)},
        {"69 characters", n69 + "\n", too_long},
        {"69 characters, then a blank", n69 + " X\n", too_long},
        {"80 characters", std::string(80, 'D') + "\n", too_long},
        {"120 characters", std::string(120, 'D') + "\n", too_long},
        {"a blank inside the name", "LAB ANT 7\n", not_found("LAB")},
        {"a line of 3000 characters", "LAB " + std::string(2996, 'x') + "\n", not_found("LAB")},
        {"a tab is part of the name", "LAB\tANT\n", not_found("LAB\tANT")},
        {"lower case kept in the message", "Lab7\n", not_found("Lab7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const auto run = run_kolva(t.path(), c.typed);
        EXPECT_EQ(run.console, e2e::prompt_text() + c.after_prompt);
        EXPECT_EQ(run.exit_status, 0);
    }
}

// Compares in upper case because the program finds files whatever the case of their names. If the
// root cannot be opened, the error code leaves an empty range and the answer is false.
bool root_has_parameter_file() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/", ec)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        if (name == "ANTPAR.TXT") return true;
    }
    return false;
}

// A blank or line end in first place gives an empty name, and the path formed from it is
// \ANTPAR.TXT in the root.
TEST(e2eDialogue, LineStartingWithBlankNamesTheRootDirectory) {
    // With such a file in the root the run would get past the message expected here.
    if (root_has_parameter_file()) GTEST_SKIP() << "the root directory holds an ANTPAR.TXT";
    for (const char* typed : {" ANT\n", "   \n", "\n"}) {
        SCOPED_TRACE(typed);
        TempDir t;
        // A decoy: if leading blanks were skipped, " ANT" would find this file and the console
        // text would differ.
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
        const auto run = run_kolva(t.path(), typed);
        EXPECT_EQ(run.console, e2e::prompt_text() + records({"COULD NOT FIND FILE:\\ANTPAR.TXT"}));
        EXPECT_EQ(run.exit_status, 0);
    }
}

TEST(e2eDialogue, EndOfConsoleInputAtThePromptIsReported) {
    // Input that ends at once and input that starts with character 1A count alike, whatever
    // follows. The last literal is split because "\x1aA" would read the A as another hex digit.
    for (const char* input : {"", "\x1a", "\x1a\n", "\x1a\r\n",
                              "\x1a"
                              "ANT\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(input)));
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
        const auto before = e2e::file_states(t.path());
        const auto run = run_kolva(t.path(), input);
        const std::string prompt = e2e::prompt_text();
        // Must stop the test on failure: substr below throws when the console is shorter than the
        // prompt.
        ASSERT_EQ(run.console.substr(0, prompt.size()), prompt);
        // The pair "driver.cpp" and 69 stands in the interrupt test too; change both together.
        EXPECT_TRUE(e2e::is_error_report(run.console.substr(prompt.size()),
                                         R"(\*ERR\* IO-09 system file error - end of file)",
                                         "driver.cpp", 69))
            << run.console.substr(prompt.size());
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(e2e::changes(before, t.path()), "");
    }
}

// The antenna directory is valid, so the unchanged files show that the run ended at the prompt
// instead of going on to ANT.
TEST(e2eDialogue, InterruptWhileWaitingForTheNameIsReported) {
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    const std::string prompt = e2e::prompt_text();
    const auto before = e2e::file_states(t.path());
    const auto run = e2e::run_kolva_interrupted(t.path(), "", prompt, "ANT\n");
    ASSERT_EQ(run.console.substr(0, prompt.size()), prompt);
    EXPECT_TRUE(e2e::is_error_report(run.console.substr(prompt.size()),
                                     R"(\*ERR\* KO-05 program interrupted from keyboard)",
                                     "driver.cpp", 69))
        << run.console.substr(prompt.size());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(e2e::changes(before, t.path()), "");
}

// The sum is 67 + 1 for the backslash + 12 for 000H015M.DAT or CMPLXAMP.TXT = 80. A name of 68,
// which the prompt still accepts, would need 81.
TEST(e2eDialogue, NameOfSixtySevenCharactersWorksThroughHeightFiles) {
    // The longest name with which every path of the run, height files and the
    // output file included, fits the 80-character path field.
    const std::string dir(67, 'a');
    TempDir t;
    // With step 5 and HEIGHT 1.5 the sweeps are at 0, 5, 10 and 15 decimetres, so 000H015M.DAT is
    // reached by the last one.
    t.write(dir + "/ANTPAR.TXT", e2e::antpar_file("0.0", "5", "1.5"));
    const std::vector<e2e::Sample> data = {{"100.0", "0", "0"}, {"200.0", "-6", "30"}};
    const std::vector<e2e::Sample> lower = {{"100.0", "-3", "10"}, {"200.0", "-9", "45"}};
    t.write(dir + "/0000.DAT", e2e::measurement_file(data));
    t.write(dir + "/000H015M.DAT", e2e::measurement_file(lower));
    const auto expected = e2e::expect_run(dir, 0.0, {{0.0, 1.5, data}}, {{0.0, 1.5, lower}});
    const auto run = run_kolva(t.path(), dir + "\n");
    EXPECT_EQ(run.console, expected.console(dir));
    EXPECT_EQ(t.read(dir + "/CMPLXAMP.TXT"), expected.cmplxamp);
}

} // namespace
