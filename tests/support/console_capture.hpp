// A console for in-process tests: what the program writes is collected in a
// temporary file, and what it reads comes from a given text.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "textio/console.hpp"

namespace testing_support {

class ConsoleCapture {
public:
    explicit ConsoleCapture(std::string_view input = {});
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    textio::Console& console() { return *console_; }
    // Everything written so far (the console is flushed first).
    std::string output();

private:
    std::FILE* in_;
    std::FILE* out_;
    std::unique_ptr<textio::Console> console_;
};

} // namespace testing_support
