// The console's wait for the operator's line on Windows, where it runs:
// console_read_windows.exe drives the Windows build's own read and
// keyboard interrupt under Wine, and makes the system's calls that the
// handler needs fail, which no real system can be made to do at will.
//   - A read cut short again and again with no Ctrl-C behind it (a cancel
//     meant for an earlier read) is tried again at most 16 times, and then
//     fails with EIO rather than spin for ever.
//   - A Ctrl-C ends the wait at once, with EINTR and the interrupt pending.
//   - Without the event, the read still ends, after its half-second wait.
//   - Without a handle of the main thread, the read of a pipe is not cut
//     short: it ends with its line, and the interrupt is pending then.
//   - A handler the system refuses leaves no handle open, and the read waits
//     for its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    const char* seen; // the probe's line
};

TEST(WindowsConsoleRead, CancelledReadsAreBoundedAndAHandlerWithoutItsPartsDegrades) {
    if (!e2e::under_wine()) GTEST_SKIP() << "the Windows build only";
    const std::string probe =
        (fs::path(e2e::kolva_binary()).parent_path() / "console_read_windows.exe").string();
    // Handles kept: the event and the main thread's handle, each where the
    // system gave it and the handler was installed.
    for (const Case& c : {
             Case{"aborted", "result -1 errno EIO cancelled 16 pending 0 handles kept 2"},
             Case{"interrupt", "result -1 errno EINTR cancelled 0 pending 1 handles kept 2"},
             Case{"no-event", "result -1 errno EINTR cancelled 0 pending 1 handles kept 1"},
             Case{"no-thread", "result 1 errno 0 cancelled 0 pending 1 handles kept 1"},
             Case{"no-handler", "result 1 errno 0 cancelled 0 pending 0 handles kept 0"},
         }) {
        const e2e::WindowsRun run = e2e::run_windows_program({probe, c.name});
        EXPECT_EQ(run.status, 0) << c.name;
        // A Windows program's standard output in text mode ends lines with CR LF.
        EXPECT_EQ(run.output, std::string(c.seen) + "\r\n") << c.name;
    }
}

} // namespace
