// Upper-casing the keyword field of ANTPAR.TXT records, which operators write
// in any mix of cases and sometimes with national letters of the DOS code page.
#include "str/upcase.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

using kolva::upcase;

TEST(Upcase, KeywordsComeOutInCapitals) {
    struct Case {
        std::string text;
        std::string upper;
    };
    // The fifth case holds the neighbours of both letter ranges, such as the backquote and brace
    // around a to z, to catch a bound that is off by one. Codes above 127 must stay, and the NUL
    // case shows that the length, not a terminator, ends the text.
    const Case cases[] = {
        {"Pathlen    ", "PATHLEN    "},
        {"hEiGhT     ", "HEIGHT     "},
        {"PATHLEN    ", "PATHLEN    "},
        {"12  34 ", "12  34 "},
        {"az{`@[AZ_~", "AZ{`@[AZ_~"},
        {"h\xe9ight\xe4\xf6\xfc\xc4", "H\xe9IGHT\xe4\xf6\xfc\xc4"},
        {std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        upcase(text.data(), static_cast<int>(text.size()));
        EXPECT_EQ(text, c.upper);
    }
}

TEST(Upcase, EveryCodeOutsideTheLowerCaseLettersIsLeftAlone) {
    std::string text(256, ' ');
    for (int c = 0; c < 256; ++c) text[static_cast<std::size_t>(c)] = static_cast<char>(c);
    upcase(text.data(), 256);
    for (int c = 0; c < 256; ++c) {
        const int expected = c >= 'a' && c <= 'z' ? c - 32 : c;
        // Compared as unsigned char, since code 233 would read as -23 where char is signed.
        EXPECT_EQ(static_cast<unsigned char>(text[static_cast<std::size_t>(c)]), expected) << c;
    }
}

TEST(Upcase, OnlyTheGivenLengthIsConverted) {
    std::string text = "height";
    // Length 0 must change nothing; length 3 then stops after the third letter.
    upcase(text.data(), 0);
    EXPECT_EQ(text, "height");
    upcase(text.data(), 3);
    EXPECT_EQ(text, "HEIght");
}

} // namespace
