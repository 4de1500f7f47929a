// The shipped example antenna: its data are what the generator writes, the
// console dialogue and CMPLXAMP.TXT kept beside them are what the independent
// model works out for them, and a run of the program gives exactly those.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path source = KOLVA_SOURCE_DIR;
const fs::path expected = source / "examples" / "expected";

std::string slurp(const fs::path& p) {
    return e2e::read_file(p.string());
}

TEST(Example, GeneratorWritesTheShippedMeasurementFiles) {
    e2e::TempDir dir;
    dir.mkdir("DIPOLE");
    const std::string command = std::string(MAKE_DIPOLE) + " " + dir.path() + "/DIPOLE";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(source / "examples" / "DIPOLE")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(dir.read("DIPOLE/" + name), slurp(entry.path())) << name;
        ++files;
    }
    EXPECT_EQ(files, 1 + 36 + 8);
}

// The shipped results are the model's, not a recording of the program: a
// build that got them wrong cannot have written them.
TEST(Example, ModelWritesTheShippedDialogueAndOutputFile) {
    e2e::TempDir dir;
    const std::string command = std::string(WRITE_EXPECTED) + " '" +
                                (source / "examples" / "DIPOLE").string() + "' '" + dir.path() +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.read("DIPOLE.console"), slurp(expected / "DIPOLE.console"));
    EXPECT_EQ(dir.read("DIPOLE-CMPLXAMP.TXT"), slurp(expected / "DIPOLE-CMPLXAMP.TXT"));
}

TEST(Example, RunGivesTheShippedDialogueAndOutputFile) {
    e2e::TempDir dir;
    fs::copy(source / "examples" / "DIPOLE", fs::path(dir.path()) / "DIPOLE");
    const e2e::Outcome o = e2e::run_kolva(dir.path(), "DIPOLE\n");
    EXPECT_EQ(o.exit_status, 0);
    EXPECT_EQ(o.console, slurp(expected / "DIPOLE.console"));
    EXPECT_EQ(dir.read("DIPOLE/CMPLXAMP.TXT"), slurp(expected / "DIPOLE-CMPLXAMP.TXT"));
}

// The README shows the example's lines to a newcomer: every line of a fenced
// block without a language tag is a line of the example's files or of what
// a run on them shows and writes (blocks tagged "sh" or "text" are not).
TEST(Example, ReadmeQuotesOnlyRealLines) {
    std::set<std::string> lines;
    for (const fs::path& folder : {source / "examples" / "DIPOLE", expected}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::istringstream in(slurp(entry.path()));
            for (std::string line; std::getline(in, line);) {
                if (line.ends_with('\r')) line.pop_back();
                lines.insert(line);
            }
        }
    }
    std::istringstream readme(slurp(source / "README.md"));
    bool quoting = false, in_block = false;
    std::size_t indent = 0;
    int quoted = 0, number = 0;
    for (std::string line; std::getline(readme, line);) {
        ++number;
        const auto fence = line.find("```");
        if (fence != std::string::npos && line.find_first_not_of(' ') == fence) {
            quoting = !in_block && line.size() == fence + 3;
            in_block = !in_block;
            indent = fence;
            continue;
        }
        if (!quoting) continue;
        const std::string text = line.substr(std::min(indent, line.size()));
        EXPECT_TRUE(lines.count(text)) << "README.md line " << number << ": " << text;
        ++quoted;
    }
    EXPECT_GE(quoted, 5); // the echo, the report, the parameter and data records
}

} // namespace
