// The shipped example antenna: its data are what the generator writes, and a
// run on them gives the console dialogue and CMPLXAMP.TXT kept beside them.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path source = KOLVA_SOURCE_DIR;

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

TEST(Example, RunGivesTheShippedDialogueAndOutputFile) {
    e2e::TempDir dir;
    fs::copy(source / "examples" / "DIPOLE", fs::path(dir.path()) / "DIPOLE");
    const e2e::Outcome o = e2e::run_kolva(dir.path(), "DIPOLE\n");
    EXPECT_EQ(o.exit_status, 0);
    EXPECT_EQ(o.console, slurp(source / "examples" / "expected" / "DIPOLE.console"));
    EXPECT_EQ(dir.read("DIPOLE/CMPLXAMP.TXT"),
              slurp(source / "examples" / "expected" / "DIPOLE-CMPLXAMP.TXT"));
    EXPECT_TRUE(o.console.ends_with("OK\r\n"));
}

} // namespace
