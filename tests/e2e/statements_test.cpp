// The statements a run-time error report names, by their fixed numbers: the
// operators' stored reports name them so, and a refactor must not renumber
// them. Each case brings one statement to fail through the program, on a
// directory whose arithmetic is worked by hand in the comment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

using e2e::TempDir;

struct Case {
    const char* what;
    std::string antpar;
    std::vector<std::pair<std::string, std::vector<e2e::Sample>>> files;
    std::string report; // the report line
    const char* unit;   // and the statement it names
    int number;
};

TEST(e2eStatements, ReportsNameTheStatementByItsFixedNumber) {
    const std::vector<e2e::Sample> one = {{"100.0", "-1", "10"}};
    const std::vector<e2e::Sample> two = {{"100.0", "-1", "10"}, {"200.0", "-2", "20"}};
    const Case cases[] = {
        // No angle file: the norm is the root of an empty sum divided by the
        // number of angle series, 0.
        {"no angle series",
         e2e::antpar_file("0.0", "5", "1.5"),
         {{"000H015M.DAT", one}},
         "*ERR* KO-01 floating-point divide by zero",
         "refer.cpp",
         37},
        // 200 MHz only in the height series: its norm over the angle series
        // is 0, and the height series' amplitude is divided by it.
        {"a frequency that only a height series holds",
         e2e::antpar_file("0.0", "5", "1.5"),
         {{"0000.DAT", one}, {"000H015M.DAT", two}},
         "*ERR* KO-01 floating-point divide by zero",
         "refer.cpp",
         43},
        // The height search runs while the height in decimetres is below 12
        // times HEIGHT, 24000 for 2000; in steps of 1000 decimetres the sweep
        // at 21000 needs the character of code 48 + 210 in its first column.
        {"a height field past the last character",
         e2e::antpar_file("0.0", "1000", "2000.0"),
         {{"0000.DAT", one}},
         "*ERR* LI-05 argument of CHAR must be in the range zero to 255",
         "discover.cpp",
         113},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        t.write("ANT/ANTPAR.TXT", c.antpar);
        for (const auto& [name, samples] : c.files)
            t.write("ANT/" + name, e2e::measurement_file(samples));
        const auto run = e2e::run_kolva(t.path(), "ANT\n");
        const std::string trace = c.report + "\r\n - Executing line " + std::to_string(c.number) +
                                  " in file " + c.unit + "\r\n";
        EXPECT_TRUE(run.console.ends_with(trace)) << run.console;
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_FALSE(t.exists("ANT/CMPLXAMP.TXT"));
    }
}

} // namespace
