// A text split into its lines, each without its LF or CR LF: the console
// text of a run and the CSV tables of the production line end their records
// either way.
#pragma once

#include <string_view>
#include <vector>

namespace kolva {

inline std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace kolva
