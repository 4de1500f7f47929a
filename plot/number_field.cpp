/*
 * Reads a table field as a number by stripping the blanks and one plus sign, then requiring
 * std::from_chars to use up all that is left.
 */
#include "plot/number_field.hpp"

#include <charconv>
#include <cmath>

namespace kolva_plot {

std::string_view trimmed_field(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<double> number_field(std::string_view text) {
    text = trimmed_field(text);
    // One sign at most: "+-3.5" is no number.
    if (text.starts_with('+')) {
        // std::from_chars takes a leading minus but no plus.
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // "3.5 dB" fails because end stops at the blank; "inf" parses but is not finite.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace kolva_plot
