// DIRBUF, the path field of the run: the operator's directory name, a
// backslash, and the name of the file being opened, blank-padded.
//
// The messages show the classic 80-character field (or its first 60
// characters) exactly; internally the field is longer, so that a directory
// name of the full 68 characters still names height files and CMPLXAMP.TXT
// (81 characters) whole.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kolva {

struct PathField {
    static constexpr int shown = 80;
    static constexpr int capacity = 96;
    // The longest directory name the operator may type.
    static constexpr int max_name = 68;
    static_assert(max_name + std::string_view("\\000H000M.DAT").size() <= capacity);
    char text[capacity];

    PathField() { std::memset(text, ' ', sizeof text); }

    // The 80-character field as the messages show it, trailing blanks included.
    std::string_view shown_field() const { return {text, shown}; }
    // Its first n characters.
    std::string_view first(int n) const { return {text, static_cast<std::size_t>(n)}; }
    // The whole field; the open takes the path without its trailing blanks.
    std::string_view whole() const { return {text, capacity}; }

    // Writes name at 1-based position pos; the rest of the field is blank.
    // The longest directory name leaves room for every file name a run opens,
    // so a name that would not fit is a fault of the program: it ends the
    // process here, in every build, before a byte lands outside the field.
    void put(int pos, std::string_view name) {
        if (pos < 1 || pos > capacity + 1 ||
            name.size() > static_cast<std::size_t>(capacity - (pos - 1)))
            std::abort();
        const auto at = static_cast<std::size_t>(pos - 1);
        std::memcpy(text + at, name.data(), name.size());
        std::memset(text + at + name.size(), ' ', capacity - at - name.size());
    }
};

} // namespace kolva
