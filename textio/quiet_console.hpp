// A console that nobody sees: the phases of a run write their echo and their
// messages to it as they would to the operator's, and a caller that reads a
// directory without the dialogue (kolva-plot's header, the received levels)
// quotes what it holds when the reading stops. Its bytes stay in memory
// (on Windows, in a temporary file that is gone when it closes), so that
// quoting kolva's words never creates or writes a file the user can see.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "textio/console.hpp"

namespace textio {

class QuietConsole {
public:
    QuietConsole();
    ~QuietConsole();
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

    // The console, or null when the host gave no room for one.
    Console* console() { return console_.get(); }
    // Everything written so far.
    std::string text();

private:
    int fd_ = -1;
    [[maybe_unused]] std::FILE* file_ = nullptr; // Windows: the temporary file behind fd_
    std::unique_ptr<Console> console_;
};

} // namespace textio
