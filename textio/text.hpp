// Text values of fixed length: two texts compare equal when they agree once
// the shorter is padded with blanks (assignment is the A field's read).
#pragma once

#include <string_view>
#include <utility>

namespace textio {

inline bool text_equal(std::string_view a, std::string_view b) {
    if (a.size() < b.size()) std::swap(a, b);
    if (a.compare(0, b.size(), b) != 0) return false;
    for (std::size_t i = b.size(); i < a.size(); ++i) {
        if (a[i] != ' ') return false;
    }
    return true;
}

} // namespace textio
