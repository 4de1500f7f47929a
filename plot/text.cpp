#include "plot/text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kolva_plot {

namespace {

// Powers of ten up to 10^15, all exact doubles.
constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The exact conversion of the standard library, for what the fast way below
// leaves to it.
std::string fixed_exact(double value, int decimals) {
    char buf[400];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "nan";
    std::string s(buf, end);
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

} // namespace

namespace {

// "00" to "99", each number's two digits.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

} // namespace

void append_fixed(std::string& out, double value, int decimals) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The plots write hundreds of thousands of coordinates. The product
    // hi = |value| 10^decimals is off the exact product by at most half its
    // last bit, hi 2^-53; so where hi lies further than hi 2^-52 from a
    // half, its nearest integer is that of the exact product, and its
    // digits are those of the exact conversion. Near a half (a tie, say),
    // and from 4e15 up, the exact conversion decides.
    const double a = std::fabs(value);
    if (decimals < 0 || decimals > 15 || !(a * powers_of_ten[decimals] < 4e15)) {
        out += fixed_exact(value, decimals);
        return;
    }
    const double hi = a * powers_of_ten[decimals];
    // The nearest integer: below 2^52, adding and taking away 2^52 leaves
    // no bits behind the point (the build keeps both operations).
    const double q = (hi + 0x1p52) - 0x1p52;
    // hi - q is exact: both are within one of each other, or q is 0.
    if (0.5 - std::fabs(hi - q) <= hi * 0x1p-52) {
        out += fixed_exact(value, decimals);
        return;
    }
    auto digits = static_cast<unsigned long long>(q);
    char buf[40];
    char* const end = buf + sizeof buf;
    char* at = end;
    // Two digits at a time, from a table: a plot writes hundreds of
    // thousands of these.
    const auto two = [&at](unsigned long long v) {
        at -= 2;
        std::memcpy(at, digit_pairs + 2 * v, 2);
    };
    int left = decimals;
    for (; left >= 2; left -= 2, digits /= 100) two(digits % 100);
    if (left == 1) {
        *--at = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    if (decimals > 0) *--at = '.';
    for (; digits >= 100; digits /= 100) two(digits % 100);
    if (digits >= 10) {
        two(digits);
    } else {
        *--at = static_cast<char>('0' + digits);
    }
    if (value < 0 && q != 0) *--at = '-';
    out.append(at, end);
}

std::string fixed(double value, int decimals) {
    std::string s;
    append_fixed(s, value, decimals);
    return s;
}

std::string angle_text(double degrees, int decimals) {
    std::string s = fixed(degrees, decimals);
    if (s == fixed(360.0, decimals)) s = fixed(0.0, decimals);
    return s;
}

std::string short_decimal(double value) {
    std::string s = fixed(value, 10);
    if (s.find('.') == std::string::npos) return s;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

namespace {

// The length of the UTF-8 sequence at the start of s, or 0 if none is there.
std::size_t utf8_length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) >= 0xA0) return 0; // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;
        if (c == 0xF4 && b(1) >= 0x90) return 0;
        return 4;
    }
    return 0;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_length(s.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

} // namespace

std::string display_name(std::string_view name) {
    const bool latin1 = !valid_utf8(name);
    std::string s;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || (latin1 && c >= 0x80 && c < 0xA0)) {
            s += "\xEF\xBF\xBD";
        } else if (latin1 && c >= 0x80) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += ch;
        }
    }
    return s;
}

namespace {

constexpr char replacement[] = "\xEF\xBF\xBD"; // U+FFFD

// The code point of a UTF-8 sequence that utf8_length() accepted.
char32_t code_point(std::string_view ch) {
    const auto b = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(ch[i]));
    };
    switch (ch.size()) {
    case 1:
        return b(0);
    case 2:
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3:
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default:
        return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

// A character that may stand in the text of an XML or HTML document and
// means something there: no control character (C0, DEL or C1; the line
// ends and tabs of a name would only disturb a title) and no noncharacter
// (U+FDD0 to U+FDEF and the last two of every plane, U+FFFE and U+FFFF
// among them), which XML forbids or HTML reports.
bool shown_as_is(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    if (c >= 0xFDD0 && c <= 0xFDEF) return false;
    return (c & 0xFFFE) != 0xFFFE;
}

// A printable ASCII character that XML takes as it is: most of a plot's
// text, which is then copied a run at a time.
bool plain_ascii(char c) {
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

} // namespace

std::string xml_text(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t plain = i;
        while (plain < text.size() && plain_ascii(text[plain])) ++plain;
        s.append(text, i, plain - i);
        i = plain;
        if (i == text.size()) break;
        const std::size_t n = utf8_length(text.substr(i));
        if (n == 0) { // a byte that begins no UTF-8 character
            s += replacement;
            ++i;
            continue;
        }
        const std::string_view ch = text.substr(i, n);
        i += n;
        switch (ch[0]) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '"':
            s += "&quot;";
            break;
        case '\'':
            s += "&#39;";
            break;
        default:
            if (shown_as_is(code_point(ch))) {
                s += ch;
            } else {
                s += replacement;
            }
        }
    }
    return s;
}

std::size_t utf8_characters(std::string_view text) {
    std::size_t n = 0;
    // Every byte but a continuation byte (10xxxxxx) begins a character.
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> wrap_words(std::string_view text, std::size_t columns) {
    const auto length = utf8_characters;
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t blank = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, blank - at);
        at = blank + 1;
        if (word.empty()) continue;
        if (!line.empty() && length(line) + 1 + length(word) > columns) {
            lines.push_back(std::move(line));
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

} // namespace kolva_plot
