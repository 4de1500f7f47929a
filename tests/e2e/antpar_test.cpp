// ANTPAR.TXT: finding the PATHLEN and HEIGHT records, and what their values do
// to a run. Each directory holds one angle file at 299.8 MHz (a wavelength of
// one metre, so PATHLEN turns the phase by whole turns per metre) and a height
// file 000H015M.DAT that the height search finds only when its step reaches
// 15 decimetres and HEIGHT is above 1.25 metres.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

using e2e::antpar_record;
using e2e::records;
using e2e::run_kolva;
using e2e::TempDir;

// The angle file holds phase 0, so a phase in the result can come only from PATHLEN: 0.25 gives a
// quarter turn, -0.25 a quarter turn the other way.
const std::vector<e2e::Sample> kAngle = {{"299.8", "0", "0"}};
// The frequency has to equal that of kAngle, because a run stops when the frequency lists of its
// files differ.
const std::vector<e2e::Sample> kHeight = {{"299.8", "-6", "20"}};

// What a completed run must have taken from ANTPAR.TXT: both lengths in metres, and whether
// 000H015M.DAT became a series. The last shows the control number of HEIGHT at work, which is not
// printed itself.
struct Values {
    double plen;
    double hpar;
    bool height_file_read;
};

// The message decides which half of a case counts. When it is set, check returns before it looks
// at the values; cases that go through put empty braces in its place, which leave the optional
// unset.
struct Case {
    const char* what;
    std::string antpar;
    std::optional<std::string> message; // the run stops with this message
    Values values{};                    // otherwise the run goes through with these
};

// Spelled with a backslash, as the program prints it, although the tests write the same file under
// a forward slash. The two message texts below are built from this string when the program starts,
// in the order of definition, so it must stay above them.
const std::string kPath = "ANT\\ANTPAR.TXT";
const std::string kPathlen = antpar_record("PATHLEN", "0", "0.25");
const std::string kHeightRec = antpar_record("HEIGHT", "0", "1.5");
// Letters stand where the control number belongs. The keyword is neither PATHLEN nor HEIGHT, so
// the cases show that even a record nobody asked for can end the search.
const std::string kUnreadable = antpar_record("NOTE", "AB", "1.0");
const std::string kPathlenMissing = "PATHLEN parameter missing in " + kPath;
const std::string kHeightMissing = "HEIGHT parameter missing in " + kPath;

// Runs one case in a directory of its own. The whole console and the whole output file are
// compared, so an extra message or an extra series fails the case as surely as a wrong value.
void check(const Case& c) {
    SCOPED_TRACE(c.what);
    TempDir t;
    t.write("ANT/ANTPAR.TXT", c.antpar);
    t.write("ANT/0000.DAT", e2e::measurement_file(kAngle));
    t.write("ANT/000H015M.DAT", e2e::measurement_file(kHeight));
    // Taken after the inputs are written and before the run, so that only what the run itself does
    // counts as a change.
    const auto before = e2e::file_states(t.path());
    const auto run = run_kolva(t.path(), "ANT\n");
    // The status is 0 for a run that stops with a message too; only the console tells the two
    // apart.
    EXPECT_EQ(run.exit_status, 0);
    if (c.message) {
        // Nothing may follow the prompt but this one message, so the run has to stop before it
        // echoes a measurement.
        EXPECT_EQ(run.console, e2e::prompt_text() + records({*c.message}));
        EXPECT_EQ(e2e::changes(before, t.path()), "");
        return;
    }
    EXPECT_EQ(e2e::changes(before, t.path(), "ANT/CMPLXAMP.TXT"), "");
    std::vector<e2e::Series> heights;
    // The name gives the series its place: 000 is the angle in degrees and 015 the height in
    // decimetres, hence 0.0 and 1.5.
    if (c.values.height_file_read) heights.push_back({0.0, 1.5, kHeight});
    const auto expected =
        e2e::expect_run("ANT", c.values.plen, {{0.0, c.values.hpar, kAngle}}, heights);
    EXPECT_EQ(run.console, expected.console("ANT"));
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
}

// Two cases need their numbers worked out. Without a point the last ten digits are decimals, so 25
// is 25 / 10^10 = 2.5e-9. In the duplicate case the later HEIGHT has step 0 and would leave the
// height file unread, so reading it proves that the control number comes from the first record as
// well.
TEST(e2eParameterFile, RecordsFoundWhereverTheyStand) {
    const std::string tower = antpar_record("TOWER", "0", "12.0");
    const std::string gain = antpar_record("GAIN", "3", "-1.5");
    // In the column 30 case a 9 follows the HEIGHT value directly: a field one column too wide
    // would read 1.59 instead of 1.5.
    const Case cases[] = {
        {"PATHLEN then HEIGHT", records({kPathlen, kHeightRec}), {}, {0.25, 1.5, false}},
        {"HEIGHT then PATHLEN", records({kHeightRec, kPathlen}), {}, {0.25, 1.5, false}},
        {"other records before, between and after",
         records({tower, "", gain, kHeightRec, tower, kPathlen, gain, ""}),
         {},
         {0.25, 1.5, false}},
        {"lower and mixed case keywords",
         records({antpar_record("pathlen", "0", "0.5"), antpar_record("Height", "0", "2.0")}),
         {},
         {0.5, 2.0, false}},
        {"first of duplicate keywords counts",
         records({antpar_record("PATHLEN", "0", "0.5"), antpar_record("HEIGHT", "5", "1.5"),
                  antpar_record("PATHLEN", "0", "0.25"), antpar_record("HEIGHT", "0", "3.0")}),
         {},
         {0.5, 1.5, true}},
        {"values without a point have ten implied decimals",
         records({antpar_record("PATHLEN", "0", "25"), antpar_record("HEIGHT", "0", "15")}),
         {},
         {2.5e-9, 1.5e-9, false}},
        {"values with an exponent",
         records(
             {antpar_record("PATHLEN", "0", "-2.5D-1"), antpar_record("HEIGHT", "0", "15.0q-1")}),
         {},
         {-0.25, 1.5, false}},
        {"exponent sign without a letter",
         records({antpar_record("PATHLEN", "0", "2.5-1"), antpar_record("HEIGHT", "0", "1.5E0")}),
         {},
         {0.25, 1.5, false}},
        {"text past column 30 is ignored",
         records({kPathlen + " metres to the phase centre",
                  antpar_record("HEIGHT", "5", "1.5") + "9 (tower top)"}),
         {},
         {0.25, 1.5, true}},
        {"a HEIGHT record of six characters reads as zero step and zero height",
         records({kPathlen, "HEIGHT"}),
         {},
         {0.25, 0.0, false}},
        {"line feeds alone, last line without line end",
         kPathlen + "\n" + antpar_record("HEIGHT", "5", "1.5"),
         {},
         {0.25, 1.5, true}},
        {"an unreadable record after both has no effect",
         records({kPathlen, kHeightRec, kUnreadable}),
         {},
         {0.25, 1.5, false}},
    };
    for (const auto& c : cases) check(c);
}

// An unreadable record acts like the end of the file: what was found before it counts, what stands
// after it is missing. PATHLEN is reported first, and alone when both are missing. Keywords must
// start in column 1 and match in full, though not in case.
TEST(e2eParameterFile, MissingRecords) {
    // The last case has its fault in the PATHLEN record itself; the comma makes that record
    // unreadable, and the message is still the one for a missing record.
    const Case cases[] = {
        {"empty file", "", kPathlenMissing},
        {"neither record: only PATHLEN is reported", records({antpar_record("TOWER", "0", "1.0")}),
         kPathlenMissing},
        {"no HEIGHT", records({kPathlen}), kHeightMissing},
        {"no PATHLEN", records({kHeightRec}), kPathlenMissing},
        {"PATHLEN not in column 1", records({" " + kPathlen, kHeightRec}), kPathlenMissing},
        {"HEIGHT not in column 1", records({kPathlen, " " + kHeightRec}), kHeightMissing},
        {"letters appended to PATHLEN",
         records({antpar_record("PATHLENGTH", "0", "0.25"), kHeightRec}), kPathlenMissing},
        {"letters appended to HEIGHT", records({kPathlen, antpar_record("HEIGHTS", "0", "1.5")}),
         kHeightMissing},
        {"unreadable record before PATHLEN", records({kUnreadable, kPathlen, kHeightRec}),
         kPathlenMissing},
        {"unreadable record before both, HEIGHT first",
         records({kHeightRec, kUnreadable, kPathlen}), kPathlenMissing},
        {"unreadable record between PATHLEN and HEIGHT",
         records({kPathlen, kUnreadable, kHeightRec}), kHeightMissing},
        {"a point in the control number is unreadable",
         records({kPathlen, antpar_record("HEIGHT", "10.0", "1.5")}), kHeightMissing},
        {"the end mark ends the file", records({kPathlen, "\x1a", kHeightRec}), kHeightMissing},
        {"a comma in the value is unreadable",
         records({antpar_record("PATHLEN", "0", "0,25"), kHeightRec}), kPathlenMissing},
    };
    for (const auto& c : cases) check(c);
}

// The search tries multiples of the step: 5 goes 5, 10, 15 and meets the file, 10 goes from 10 to
// 20 and misses it. The file's height equals HEIGHT here, so the upper end must be included.
// Heights without a file are passed over silently.
TEST(e2eParameterFile, ControlNumberOfHeightIsTheStepOfTheHeightSearch) {
    const Case cases[] = {
        {"blank control number: no height search",
         records({kPathlen, kHeightRec}),
         {},
         {0.25, 1.5, false}},
        {"step 5 reaches 15",
         records({kPathlen, antpar_record("HEIGHT", "5", "1.5")}),
         {},
         {0.25, 1.5, true}},
        {"step 15 reaches 15",
         records({kPathlen, antpar_record("HEIGHT", "15", "1.5")}),
         {},
         {0.25, 1.5, true}},
        {"step 10 passes over 15",
         records({kPathlen, antpar_record("HEIGHT", "10", "1.5")}),
         {},
         {0.25, 1.5, false}},
        {"blanks inside the fields are ignored",
         records({kPathlen, antpar_record("HEIGHT", "1 5", "1 . 5")}),
         {},
         {0.25, 1.5, true}},
        {"signed step",
         records({kPathlen, antpar_record("HEIGHT", "+5", "1.5")}),
         {},
         {0.25, 1.5, true}},
    };
    for (const auto& c : cases) check(c);
}

TEST(e2eParameterFile, NegativeHeightStepEndsTheRunRightAfterTheParameters) {
    // -1 is the step next to 0, which searches no heights at all.
    for (const char* step : {"-1", "-5", "-999"}) {
        // The case text is the same for all three steps, so the step is added to the trace to tell
        // failures apart.
        SCOPED_TRACE(step);
        check({"negative step", records({kPathlen, antpar_record("HEIGHT", step, "1.5")}),
               "HEIGHT step is negative in " + kPath});
    }
}

TEST(e2eParameterFile, FileThatCannotBeOpened) {
    {
        // The angle file is present, so the parameter file is the one thing this directory lacks.
        TempDir t;
        t.mkdir("ANT");
        t.write("ANT/0000.DAT", e2e::measurement_file(kAngle));
        const auto run = run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(run.console, e2e::prompt_text() + records({"COULD NOT FIND FILE:" + kPath}));
        EXPECT_FALSE(t.exists("ANT/CMPLXAMP.TXT"));
    }
    {
        // A directory of that name is no parameter file.
        TempDir t;
        // Linux lets a directory be opened for reading and fails only at the read, so this does
        // not follow from the case above; the message must be the same nevertheless.
        t.mkdir("ANT/ANTPAR.TXT");
        const auto run = run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(run.console, e2e::prompt_text() + records({"COULD NOT FIND FILE:" + kPath}));
    }
}

} // namespace
