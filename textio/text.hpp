// Text values of fixed length: assignment pads with blanks or cuts, and two
// texts compare equal when they agree once the shorter is padded with blanks.
#pragma once

#include <cstring>
#include <string_view>

namespace textio {

inline void assign_text(char* target, int length, std::string_view source) {
    const int n =
        static_cast<int>(source.size()) < length ? static_cast<int>(source.size()) : length;
    std::memcpy(target, source.data(), static_cast<std::size_t>(n));
    std::memset(target + n, ' ', static_cast<std::size_t>(length - n));
}

inline bool text_equal(std::string_view a, std::string_view b) {
    if (a.size() < b.size()) std::swap(a, b);
    if (a.compare(0, b.size(), b) != 0) return false;
    for (std::size_t i = b.size(); i < a.size(); ++i) {
        if (a[i] != ' ') return false;
    }
    return true;
}

} // namespace textio
