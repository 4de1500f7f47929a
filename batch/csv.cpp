/*
 * Reading goes from text to lines and from a line to its fields; csv_field is the reverse for one
 * field, and csv_fields gives back what it wrote as long as the field holds no line end.
 */
#include "batch/csv.hpp"

#include "str/lines.hpp"

namespace kolva_batch {

std::vector<std::string_view> csv_lines(std::string_view text) {
    return kolva::text_lines(text);
}

std::vector<std::string> csv_fields(std::string_view line) {
    // Starting with one field makes an empty line one empty field, and "a," two.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Two quotes inside a quoted field stand for one, and the extra step skips the second.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string s = "\"";
    for (const char c : text) {
        if (c == '"') s += '"';
        s += c;
    }
    return s + '"';
}

} // namespace kolva_batch
