// The path field of the run: a file name written behind the directory name,
// the rest blank, and no byte ever outside the field.
#include "kolva/pathfield.hpp"

#include <csignal>
#include <string>

#include <gtest/gtest.h>

namespace {

using kolva::PathField;

TEST(PathField, NameAtItsPositionAndBlanksBehind) {
    struct Case {
        int pos;
        std::string name;
    } cases[] = {
        {1, "ANT"},
        {4, "\\ANTPAR.TXT"},
        {70, "000H000M.DAT"}, // behind a directory name of the full 68 characters
        {85, "CMPLXAMP.TXT"}, // ending in the last column
        {97, ""},             // nothing, just past the last column
        {1, std::string(96, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + " " + c.name);
        PathField f;
        f.put(1, std::string(96, '#')); // a field full of an earlier path
        f.put(c.pos, c.name);
        std::string expected(96, '#');
        expected.replace(static_cast<std::size_t>(c.pos - 1), std::string::npos, c.name);
        expected.resize(96, ' ');
        EXPECT_EQ(f.whole(), expected);
        EXPECT_EQ(f.shown_field(), expected.substr(0, 80));
    }
}

TEST(PathFieldDeathTest, NameThatWouldLeaveTheFieldEndsTheProcess) {
    struct Case {
        int pos;
        std::string name;
    } cases[] = {
        {86, "CMPLXAMP.TXT"}, // one column too far
        {1, std::string(97, 'x')}, {0, "A"}, {-5, ""}, {98, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + " " + c.name);
        // Stopped by the check itself, not by what an overrun would hit later.
        EXPECT_EXIT(
            {
                PathField f;
                f.put(c.pos, c.name);
            },
            testing::KilledBySignal(SIGABRT), "");
    }
}

} // namespace
