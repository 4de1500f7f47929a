/*
 * Words the end of a run on one line. A stop is worded from the tail of the console text, a report
 * is formatted afresh from the ending itself, and only the stop reads the console text.
 */
#include "kolva/run_ending.hpp"

#include "str/lines.hpp"

#include <vector>

namespace kolva {

namespace {

// The echo of a record and a frequency's summary are numbers in columns;
// every message of the program has words.
bool numbers_only(std::string_view line) {
    bool digit = false;
    for (const char c : line) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (std::string_view(" .+-E*").find(c) == std::string_view::npos) {
            return false;
        }
    }
    // A line without a digit, such as a blank one, does not move the start of the message.
    return digit;
}

bool blank(std::string_view line) {
    return line.find_first_not_of(' ') == std::string_view::npos;
}

std::string stop_message(std::string_view console_text) {
    const std::vector<std::string_view> lines = text_lines(console_text);
    std::size_t from = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (numbers_only(lines[i]) || lines[i].ends_with("ENTER NAME OF DIRECTORY TO PROCESS:"))
            from = i + 1;
    }
    std::string words;
    for (std::size_t i = from; i < lines.size(); ++i) {
        // Skipping blank lines also keeps the two searches below from returning npos, which would
        // break the trimming.
        if (blank(lines[i])) continue;
        std::string_view line = lines[i];
        line.remove_prefix(line.find_first_not_of(' '));
        // The front is already trimmed: "No data " has size 8, its last letter at 6, so 8 - 1 - 6
        // = 1 blank goes.
        line.remove_suffix(line.size() - 1 - line.find_last_not_of(' '));
        if (!words.empty()) words += " / ";
        words += line;
    }
    return words;
}

} // namespace

std::string ending_words(const RunEnding& ending, std::string_view console_text) {
    switch (ending.kind) {
    case RunEnding::Kind::ok:
        return "OK";
    case RunEnding::Kind::stopped:
        return stop_message(console_text);
    case RunEnding::Kind::reported:
        break;
    }
    char text[textio::report_text_capacity];
    const int n = textio::format_report(ending.report, text);
    const std::string_view whole(text, static_cast<std::size_t>(n));
    // With no line end, find gives npos and the whole text is kept.
    return std::string(whole.substr(0, whole.find("\r\n")));
}

} // namespace kolva
