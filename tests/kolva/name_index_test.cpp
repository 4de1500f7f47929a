// The index of an antenna directory's names may pass over a name only when
// no file of the directory answers to it: a file it wrongly passes over is a
// measurement series silently lost. Checked against a model that compares
// every name of the directory with the formed one, letters a-z without regard
// to case and every other byte exactly.
#include "kolva/name_index.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "support/e2e.hpp"
#include <gtest/gtest.h>

#include "textio/hostfs.hpp"

namespace {

namespace fs = std::filesystem;

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Whether a name of the directory answers to the formed name.
bool answers(const std::set<std::string>& upper_names, const std::string& formed) {
    return upper_names.count(upper(formed)) != 0;
}

// Whether a height-file name of the directory has the formed name's height
// field: the sweep at that height has something to try.
bool sweep_answers(const std::set<std::string>& upper_names, const std::string& formed) {
    const std::string field = upper(formed.substr(4, 3));
    for (const std::string& u : upper_names) {
        if (u.size() == 12 && u.find_first_not_of("0123456789") == 3 && u[3] == 'H' &&
            u.substr(4, 3) == field && u.find_first_not_of("0123456789", 5) == 7 &&
            u.compare(7, 5, "M.DAT") == 0)
            return true;
    }
    return false;
}

// The height-file name discovery forms: three angle digits, "H", the height
// field with its leading character of code 48 + hundreds, "M.DAT".
std::string height_name(int angle, int height) {
    char name[32];
    std::snprintf(name, sizeof name, "%03dH%c%02dM.DAT", angle,
                  static_cast<char>(48 + height / 100), height % 100);
    return name;
}

std::string angle_name(int tenths) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.DAT", tenths);
    return name;
}

class NameIndexTest : public ::testing::Test {
protected:
    void put(const std::string& name) {
        std::ofstream(dir_ / name) << name;
        upper_names_.insert(upper(name));
    }
    // The index as discovery builds it, from the path of the first name.
    void build() { index_.build(host_, (dir_ / "0000.DAT").string()); }

    e2e::TempDir temp_;
    fs::path dir_{temp_.path()};
    std::set<std::string> upper_names_;
    textio::HostFs host_;
    kolva::NameIndex index_;
};

TEST_F(NameIndexTest, PassesOverExactlyTheNamesNoFileAnswersTo) {
    // Measurement-file names in every case, height fields with the
    // characters that follow "9" (":" for 1000 decimetres, letters from
    // 1700, code page letters above 127 from 8000), and names that only
    // look like measurement files.
    const char leading[] = "0159:?AaJjZz`{\xc4\xe4\xff";
    const int angles[] = {0, 1, 45, 180, 359};
    const int tens[] = {0, 1, 2, 42, 99};
    std::mt19937 pick(7);
    for (int i = 0; i < 400; ++i) {
        std::string n = height_name(angles[pick() % 5], tens[pick() % 5]);
        n[4] = leading[pick() % (sizeof leading - 1)];
        if (pick() % 2 != 0) n.replace(7, 5, "m.dat");
        if (pick() % 3 == 0) n[3] = 'h';
        put(n);
    }
    for (int i = 0; i < 300; ++i) {
        std::string n = angle_name(static_cast<int>(pick() % 10000));
        if (pick() % 2 != 0) n.replace(4, 4, pick() % 2 != 0 ? ".dat" : ".Dat");
        put(n);
    }
    for (const char* n :
         {"12a4.DAT", "0100.DAX", "0100.DATA", "100.DAT", "000X000M.DAT", "000H0a0M.DAT",
          "00aH000M.DAT", "000H000N.DAT", "000H000M.DAX", "000H000M.DATX", "ANTPAR.TXT"}) {
        put(n);
    }
    build();

    for (int tenths = 0; tenths < 10000; ++tenths) {
        const std::string formed = angle_name(tenths);
        ASSERT_EQ(index_.may_hold_angle(formed.c_str()), answers(upper_names_, formed)) << formed;
    }
    // Every height discovery can name (the leading character stays within
    // code 255), at the angles and tens of the files made above.
    for (int height = 0; height < 20800; ++height) {
        if (std::find(std::begin(tens), std::end(tens), height % 100) == std::end(tens)) continue;
        for (const int angle : angles) {
            const std::string formed = height_name(angle, height);
            SCOPED_TRACE(formed);
            ASSERT_EQ(index_.may_hold_sweep(formed.c_str()), sweep_answers(upper_names_, formed));
            ASSERT_EQ(index_.may_hold_height(formed.c_str()), answers(upper_names_, formed));
        }
    }
}

TEST_F(NameIndexTest, ADirectoryThatIsNotThereHoldsNothing) {
    index_.build(host_, (dir_ / "MISSING" / "0000.DAT").string());
    EXPECT_FALSE(index_.may_hold_angle("0000.DAT"));
    EXPECT_FALSE(index_.may_hold_sweep("000H000M.DAT"));
    EXPECT_FALSE(index_.may_hold_height("000H000M.DAT"));
}

} // namespace
