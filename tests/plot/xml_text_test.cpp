// The one way text enters an SVG or HTML document: every byte string gives
// well-formed XML text, and what XML forbids or HTML reports shows as U+FFFD.
#include <string>

#include <gtest/gtest.h>

#include "plot/text.hpp"
#include "well_formed.hpp"

namespace {

const std::string r = "\xEF\xBF\xBD"; // U+FFFD

TEST(XmlText, ForbiddenCharactersBecomeReplacements) {
    struct Case {
        const char* what;
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "DIPOLE 7", "DIPOLE 7"},
        {"specials", "<a href='x'>&\"", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;"},
        {"NUL, tab, LF, CR, ESC, DEL", std::string("a\0\t\n\r\x1B\x7F", 7) + "b",
         "a" + r + r + r + r + r + r + "b"},
        {"C1 controls U+0080, U+009F", "\xC2\x80\xC2\x9F", r + r},
        {"U+00A0 and U+00FF kept", "\xC2\xA0\xC3\xBF", "\xC2\xA0\xC3\xBF"},
        {"U+D7FF kept", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"U+E000 kept", "\xEE\x80\x80", "\xEE\x80\x80"},
        {"U+FDCF kept, U+FDD0, U+FDEF, U+FDF0 kept",
         "\xEF\xB7\x8F\xEF\xB7\x90\xEF\xB7\xAF\xEF\xB7\xB0",
         "\xEF\xB7\x8F" + r + r + "\xEF\xB7\xB0"},
        {"U+FFFD kept, U+FFFE, U+FFFF", "\xEF\xBF\xBD\xEF\xBF\xBE\xEF\xBF\xBF", r + r + r},
        {"U+10000 kept, U+1FFFE, U+10FFFF", "\xF0\x90\x80\x80\xF0\x9F\xBF\xBE\xF4\x8F\xBF\xBF",
         "\xF0\x90\x80\x80" + r + r},
        // Each byte that begins no character is replaced on its own.
        {"lone surrogate U+D800", "\xED\xA0\x80", r + r + r},
        {"overlong slash", "\xC0\xAF", r + r},
        {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"lone continuation",
         "a\x80"
         "b",
         "a" + r + "b"},
        {"cut at the end", "a\xE2\x82", "a" + r + r},
        {"cut by an ASCII letter",
         "\xE2\x82"
         "a",
         r + r + "a"},
        {"byte FF", "\xFF", r},
    };
    for (const Case& c : cases) {
        const std::string text = kolva_plot::xml_text(c.in);
        EXPECT_EQ(text, c.out) << c.what;
        EXPECT_EQ(plot_test::xml_error("<t a=\"" + text + "\">" + text + "</t>"), "") << c.what;
    }
}

// Every two-byte string, and every byte after a three-byte lead: the text is
// always well-formed, whatever the bytes.
TEST(XmlText, AnyBytesGiveWellFormedText) {
    std::string doc = "<t>";
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const char pair[2] = {static_cast<char>(a), static_cast<char>(b)};
            doc += kolva_plot::xml_text(std::string_view(pair, 2));
            const char triple[3] = {'\xEF', static_cast<char>(a), static_cast<char>(b)};
            doc += kolva_plot::xml_text(std::string_view(triple, 3));
        }
    }
    doc += "</t>";
    EXPECT_EQ(plot_test::xml_error(doc), "");
}

} // namespace
