// The marks a lab's Windows tools put on a data set survive its replacement:
// CMPLXAMP.TXT that an operator hid (attrib +h) is still hidden after a run
// has put the new file in its place, and a file without the mark stays
// without it. Under Wine the marks are kept in the host file's extended
// attributes, so the test reads them back with the system's attrib command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

// The attribute letters attrib shows before the file's path.
std::string marks_of(const std::string& windows_path) {
    const e2e::WindowsRun run = e2e::run_windows_program({"attrib", windows_path});
    const std::size_t path = run.output.find(windows_path);
    return path == std::string::npos ? "(none shown: " + run.output + ")"
                                     : run.output.substr(0, path);
}

TEST(WindowsReplacementMarks, AHiddenOutputIsStillHiddenOnceReplaced) {
    if (!e2e::under_wine()) GTEST_SKIP() << "the Windows build only";
    const std::vector<e2e::Sample> data = {{"100.0", "0", "0"}, {"250.125", "-3", "45"}};
    const e2e::Expected expected = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, data}});
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "not hidden");
        e2e::TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
        t.write("ANT/0000.DAT", e2e::measurement_file(data));
        t.write("ANT/CMPLXAMP.TXT", "an earlier run's\r\n");
        const std::string output = e2e::windows_path(t.path() + "/ANT/CMPLXAMP.TXT");
        ASSERT_EQ(e2e::run_windows_command({"attrib", hidden ? "+h" : "-h", output}), 0);
        ASSERT_EQ(marks_of(output).find('H') != std::string::npos, hidden);

        const e2e::Outcome o = e2e::run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(o.console, expected.console("ANT"));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
        EXPECT_EQ(marks_of(output).find('H') != std::string::npos, hidden) << marks_of(output);
    }
}

} // namespace
