// Loading the measurement files: the echo of every data record, the common
// frequency list, faulty records, and the forms a turntable file may take.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

using e2e::pad;
using e2e::records;
using e2e::run_kolva;
using e2e::Sample;
using e2e::TempDir;

// The name 0123.DAT gives the angle in tenths of a degree, so the echo ends in 12.30, after the
// height 1.50 that antpar_file received as "1.5".
TEST(e2eLoading, EchoLineShowsHeightBeforeAngle) {
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    // The three records mix the units and the spelling of the zero field: 12345 mdeg must come out
    // as 12.345 degrees, -7250 mdeg as -7.25, and 00 must pass like 0. The frequency 1234.5678 is
    // shown with three decimals as 1234.568.
    t.write("ANT/0123.DAT", records({"100.5 0 -23.25 dB -120.5 deg", "200.25 0 0 dB 12345 mdeg",
                                     "1234.5678 00 -3.5 dB -7250 mdeg"}));
    const auto run = run_kolva(t.path(), "ANT\n");
    const std::string echo = records({
        "   1   100.500   -23.25000000  -120.50000000      1.50     12.30",
        "   2   200.250     0.00000000    12.34500000      1.50     12.30",
        "   3  1234.568    -3.50000000    -7.25000000      1.50     12.30",
    });
    // The size is asserted first because substr throws when its start lies past the end of the
    // string; a run that stops early then fails with a plain message. Only the echo right after
    // the prompt is compared, not the rest of the console.
    ASSERT_GE(run.console.size(), e2e::prompt_text().size() + echo.size());
    EXPECT_EQ(run.console.substr(e2e::prompt_text().size(), echo.size()), echo);
}

TEST(e2eLoading, FieldsRoundHalfAwayFromZero) {
    // Values that lie exactly half-way between two shown values.
    TempDir t;
    // The values in this test are sums of powers of two, so a double holds them exactly and the
    // ties are real. Rounding half to even would show -0.12 for the height -0.125; the echo must
    // show -0.13.
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "-0.125"));
    t.write("ANT/0000.DAT", records({"0.0625 0 -0.001953125 dB 0.009765625 deg"}));
    const auto run = run_kolva(t.path(), "ANT\n");
    // The other ties go the same way: 0.0625 becomes 0.063 and not 0.062, -0.001953125 becomes
    // -0.00195313 and not -0.00195312, and 0.009765625 becomes 0.00976563 and not 0.00976562.
    const std::string echo =
        records({"   1     0.063    -0.00195313     0.00976563     -0.13      0.00"});
    ASSERT_GE(run.console.size(), e2e::prompt_text().size() + echo.size());
    EXPECT_EQ(run.console.substr(e2e::prompt_text().size(), echo.size()), echo);
    // The model gets the same decimal texts as the measurement file, so the output file is checked
    // against unrounded input and not against the rounded echo.
    const auto expected =
        e2e::expect_run("ANT", 0.0, {{0.0, -0.125, {{"0.0625", "-0.001953125", "0.009765625"}}}});
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
}

// The first file has two records, the second three and the third one, and the run must still
// complete. A difference in the number of records is therefore not a differing frequency list,
// unlike a differing value, which stops the run in the next test.
TEST(e2eLoading, LaterFilesWithMoreOrFewerRecords) {
    const std::vector<Sample> two = {{"100.0", "0", "0"}, {"200.0", "-1", "10"}};
    // The frequencies are spelled differently on purpose: 200.00 here against 200.0 in the first
    // file, and 100.000 in the third. They must compare as numbers, not as text.
    const std::vector<Sample> three = {
        {"100.0", "-2", "20"}, {"200.00", "-3", "30"}, {"300.0", "-4", "40"}};
    const std::vector<Sample> one = {{"100.000", "-5", "50"}};
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(two));
    t.write("ANT/0010.DAT", e2e::measurement_file(three));
    t.write("ANT/0020.DAT", e2e::measurement_file(one));
    const auto expected =
        e2e::expect_run("ANT", 0.0, {{0.0, 1.5, two}, {1.0, 1.5, three}, {2.0, 1.5, one}});
    e2e::expect_run_matches(t, expected);
}

TEST(e2eLoading, DifferentFrequencyListStopsTheRun) {
    struct Case {
        const char* what;
        std::string dir;
        std::string second_file;
    };
    // 67 characters, the backslash and the 12 characters of 000H015M.DAT make exactly 80, the
    // width of the path field in the message. A longer directory name would no longer fit the
    // field.
    const std::string dir67(67, 'L');
    const Case cases[] = {
        {"second angle file", "ANT", "0010.DAT"},
        {"height file, path filling the whole field", dir67, "000H015M.DAT"},
    };
    const std::vector<Sample> first = {{"100.5", "0", "0"}, {"200.0", "-1", "5"}};
    // Only the second frequency differs, and by just 0.001, so the first record must match and a
    // small difference must still be found.
    const std::vector<Sample> second = {{"100.5", "-2", "10"}, {"200.001", "-3", "15"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        t.write(c.dir + "/ANTPAR.TXT", e2e::antpar_file("0.0", "5", "1.5"));
        t.write(c.dir + "/0000.DAT", e2e::measurement_file(first));
        t.write(c.dir + "/" + c.second_file, e2e::measurement_file(second));
        // The length tells the two kinds of name apart: 000H015M.DAT has 12 characters, 0010.DAT
        // has 8. It selects the angle in the expected echo, 0.00 for the height file and 1.00 for
        // the angle file; the height is 1.50 for both.
        const bool height = c.second_file.size() == 12;
        const auto loaded = e2e::expect_run(c.dir, 0.0, {{0.0, 1.5, first}});
        // The differing record is itself part of the expected echo, so the message comes after the
        // 200.001 line and not in place of it.
        const std::string second_echo =
            e2e::integer(1, 4) + e2e::fixed(100.5, 10, 3) + e2e::fixed(-2.0, 15, 8) +
            e2e::fixed(10.0, 15, 8) + e2e::fixed(1.5, 10, 2) +
            e2e::fixed(height ? 0.0 : 1.0, 10, 2) + "\r\n" + e2e::integer(2, 4) +
            e2e::fixed(200.001, 10, 3) + e2e::fixed(-3.0, 15, 8) + e2e::fixed(15.0, 15, 8) +
            e2e::fixed(1.5, 10, 2) + e2e::fixed(height ? 0.0 : 1.0, 10, 2) + "\r\n";
        const std::string path = c.dir + "\\" + c.second_file;
        const std::string message = "List of frequencies differs in: " + pad(path, 80);
        // The fixed text takes 32 characters and the padded path 80. The check catches a mistake
        // in the test's own message before it is compared with the program's.
        ASSERT_EQ(message.size(), 112u);
        // The snapshot belongs after the inputs are written and before the run; the empty list of
        // changes then shows that the stopped run left no output file behind.
        const auto before = e2e::file_states(t.path());
        const auto run = run_kolva(t.path(), c.dir + "\n");
        EXPECT_EQ(run.console, e2e::prompt_text() + loaded.echo + second_echo + records({message}));
        EXPECT_EQ(e2e::changes(before, t.path()), "");
    }
}

// The faulty file stands between two good ones. The first must be echoed whole, the faulty one up
// to its bad record, and the third not at all, since the run ends at the fault.
TEST(e2eLoading, FaultyRecordIsEchoedAndLocated) {
    const std::string good1 = "100.0 0 -3.0 dB 45.0 deg";
    const std::string good2 = "200.0 0 -4.0 dB 50.0 deg";
    const std::vector<Sample> good_samples = {{"100.0", "-3.0", "45.0"}, {"200.0", "-4.0", "50.0"}};
    struct Case {
        const char* what;
        std::string file;
        int good_before; // data records echoed before the faulty one
        std::string faulty;
        // The bad line appears twice when a number holds a character it may not, or when the zero
        // field or the phase ends in column 200. It appears once when the fields can be read but
        // the zero value or a unit word is wrong or absent.
        int echoes;
        // Blank records are not counted. In the last case x stands on the sixth line of the file
        // but is reported as 3, after good1 and good2.
        int line_number;
    };
    // These three lines probe the edge of the 200 columns that are read. The 7 stands in column
    // 200 itself, the phase 45.00 fills columns 196 to 200, and deg starts in column 199, so its g
    // falls in column 201 and only "de" is seen.
    const std::string col200 = std::string(199, ' ') + "7";
    const std::string phase_at_200 = pad("100.0 0 -3.0 dB", 195) + "45.00";
    const std::string deg_past_200 = pad("300.0 0 -5.0 dB 55.0", 198) + "deg";
    const Case cases[] = {
        {"column titles", records({"FREQ ZERO AMP PHASE", good1}), 0, "FREQ ZERO AMP PHASE", 2, 1},
        {"signed frequency", records({good1, "+200.0 0 -4.0 dB 50.0 deg"}), 1,
         "+200.0 0 -4.0 dB 50.0 deg", 2, 2},
        {"two points in the amplitude", records({"100.0 0 -1.2.3 dB 45.0 deg"}), 0,
         "100.0 0 -1.2.3 dB 45.0 deg", 2, 1},
        {"letter in the phase", records({"100.0 0 -3.0 dB 45x deg"}), 0, "100.0 0 -3.0 dB 45x deg",
         2, 1},
        {"letter in the zero field", records({"100.0 0a -3.0 dB 45.0 deg"}), 0,
         "100.0 0a -3.0 dB 45.0 deg", 2, 1},
        {"signed zero field", records({"100.0 -0 -3.0 dB 45.0 deg"}), 0,
         "100.0 -0 -3.0 dB 45.0 deg", 2, 1},
        {"carriage return inside a line", records({"100.0\r0 -3.0 dB 45.0 deg"}), 0,
         "100.0\r0 -3.0 dB 45.0 deg", 2, 1},
        {"tab between items", records({"100.0 0\t-3.0 dB 45.0 deg"}), 0,
         "100.0 0\t-3.0 dB 45.0 deg", 2, 1},
        {"minus sign apart from its number", records({"100.0 0 - 3.0 dB 45.0 deg"}), 0,
         "100.0 0 - 3.0 dB 45.0 deg", 1, 1},
        {"zero field is 1", records({"100.0 1 -3.0 dB 45.0 deg"}), 0, "100.0 1 -3.0 dB 45.0 deg", 1,
         1},
        {"DB in capitals", records({"100.0 0 -3.0 DB 45.0 deg"}), 0, "100.0 0 -3.0 DB 45.0 deg", 1,
         1},
        {"Deg with a capital", records({"100.0 0 -3.0 dB 45.0 Deg"}), 0, "100.0 0 -3.0 dB 45.0 Deg",
         1, 1},
        {"phase unit missing", records({"100.0 0 -3.0 dB 45.0"}), 0, "100.0 0 -3.0 dB 45.0", 1, 1},
        {"only column 200 holds a character", records({col200}), 0, col200, 1, 1},
        {"phase ending in column 200", records({phase_at_200}), 0, phase_at_200, 2, 1},
        {"zero field in column 200", records({pad("100.0", 199) + "0"}), 0, pad("100.0", 199) + "0",
         2, 1},
        {"nothing after the zero field", records({pad("100.0", 198) + "0"}), 0,
         pad("100.0", 198) + "0", 1, 1},
        {"unit word runs past column 200", records({good1, good2, deg_past_200}), 2,
         deg_past_200.substr(0, 200), 1, 3},
        {"third data record, blank records before", records({good1, "", good2, "   ", "", "x"}), 2,
         "x", 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
        t.write("ANT/0000.DAT", e2e::measurement_file(good_samples));
        t.write("ANT/0010.DAT", c.file);
        t.write("ANT/0020.DAT", e2e::measurement_file(good_samples));
        // The records ahead of the fault repeat the start of good_samples, so their echo can come
        // from the model. With good_before 0 the second series is empty and adds no lines.
        const std::vector<Sample> before(good_samples.begin(),
                                         good_samples.begin() + c.good_before);
        const auto echo =
            e2e::expect_run("ANT", 0.0, {{0.0, 1.5, good_samples}, {1.0, 1.5, before}}).echo;
        std::string console = e2e::prompt_text() + echo;
        // The echo is padded to the full 200 columns, however short the line in the file is.
        for (int i = 0; i < c.echoes; ++i) console += records({pad(c.faulty, 200)});
        console += records({"ERROR IN FILE " + pad("ANT\\0010.DAT", 60),
                            e2e::text_and_int("LINE NUMBER IS ", c.line_number)});
        const auto files = e2e::file_states(t.path());
        const auto run = run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(run.console, console);
        // The run ends with status 0 despite the fault, so a caller can tell the failure only from
        // the console or the absent output.
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(e2e::changes(files, t.path()), "");
    }
}

TEST(e2eLoading, FaultyRecordMessageCutsLongPathsAtSixtyCharacters) {
    // 55 characters, the backslash and 0000.DAT make 64, four more than the field holds. The
    // message therefore loses .DAT and ends in 0000.
    const std::string dir(55, 'p');
    TempDir t;
    t.write(dir + "/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write(dir + "/0000.DAT", records({"100.0 0 -3.0 dB 45.0 grad"}));
    const std::string path = dir + "\\0000.DAT";
    const auto run = run_kolva(t.path(), dir + "\n");
    EXPECT_EQ(run.console, e2e::prompt_text() + records({pad("100.0 0 -3.0 dB 45.0 grad", 200),
                                                         "ERROR IN FILE " + path.substr(0, 60),
                                                         "LINE NUMBER IS            1"}));
}

TEST(e2eLoading, FormsOfATurntableFile) {
    struct Case {
        const char* what;
        std::string file;
        // What the model is given for the file, which is the meaning of its text and not always
        // its spelling: "100." is listed as 100, and "-." as -0.
        std::vector<Sample> read;
    };
    const std::vector<Sample> two = {{"100.0", "-3.0", "45.0"}, {"200.0", "-4.0", "50.0"}};
    const std::string a = "100.0 0 -3.0 dB 45.0 deg";
    const std::string b = "200.0 0 -4.0 dB 50.0 deg";
    // Several groups of rules are covered: line ends and blank lines, the end mark 0x1A that hides
    // everything behind it even in the middle of a line, the limit of 200 columns, and loose
    // spellings of numbers and units. In the last case the character right after dB is dropped
    // whatever it is, so dB-45.0 reads as 45.0 and dB150.0 as 50.0.
    const Case cases[] = {
        {"CR LF line ends", a + "\r\n" + b + "\r\n", two},
        {"LF line ends", a + "\n" + b + "\n", two},
        {"last line without line end", a + "\r\n" + b, two},
        {"blank lines before, between and after", "\r\n  \r\n" + a + "\r\n\r\n" + b + "\n\n   \n",
         two},
        {"end mark at the start of a line", a + "\r\n" + b + "\r\n\x1a\r\nTHIS IS NOT DATA\r\n",
         two},
        {"end mark after blanks", a + "\r\n" + b + "\r\n   \x1a\r\nTHIS IS NOT DATA\r\n", two},
        {"end mark behind the last record", a + "\r\n" + b + "\x1aTHIS IS NOT DATA\r\n", two},
        {"blanks anywhere between items, 00 as the zero",
         "   100.0    00   -3.0   dB     45.0     deg\r\n" + b + "\r\n", two},
        {"text past column 200 is not seen", pad(a, 200) + "GARBAGE\r\n" + b + "\r\n", two},
        {"a line of 3000 characters", pad(a, 200) + std::string(2800, 'x') + "\r\n" + b + "\r\n",
         two},
        {"unit words ending in column 200",
         pad("100.0 0 -3.0 dB 45000", 196) + "mdeg\r\n" + pad("200.0 0 -4.0 dB 50.0", 197) +
             "deg\r\n",
         {{"100.0", "-3.0", "45000", "mdeg"}, {"200.0", "-4.0", "50.0"}}},
        {"nine-digit fractions",
         "100.0 0 -3.123456789 dB 45.987654321 deg\r\n200.0 0 -4.0 dB 50.0 deg\r\n",
         {{"100.0", "-3.123456789", "45.987654321"}, {"200.0", "-4.0", "50.0"}}},
        {"millidegrees and whole words",
         "100.0 0 -3.0 dB -12345 mdeg\r\n200.0 0 -4.0 dB 50.0 degrees\r\n",
         {{"100.0", "-3.0", "-12345", "mdeg"}, {"200.0", "-4.0", "50.0"}}},
        {"points without digits and a lone minus",
         "100. 0 - dB .5 deg\r\n200.0 0 -. dB - deg\r\n",
         {{"100", "-", ".5"}, {"200.0", "-0", "-"}}},
        {"a phase written against dB loses its first character",
         "100.0 0 -3.0 dB-45.0 deg\r\n200.0 0 -4.0 dB150.0 deg\r\n",
         {{"100.0", "-3.0", "45.0"}, {"200.0", "-4.0", "50.0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
        // The first file is always in the plain form and sets the frequency list, so a form that
        // is misread shows up in the second series or as a differing list.
        t.write("ANT/0000.DAT", e2e::measurement_file(two));
        t.write("ANT/0010.DAT", c.file);
        const auto expected = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, two}, {1.0, 1.5, c.read}});
        const auto run = run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(run.console, expected.console("ANT"));
        EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
    }
}

// The angle goes into the name as four digits in tenths of a degree: 36 gives 0036.DAT, which is
// 3.6 degrees.
std::string angle_name(int tenths) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.DAT", tenths);
    return name;
}

// Frequency n of a sweep, its amplitude and phase: all different, so that a
// misplaced value shows in the output.
Sample sweep_sample(int series, int n) {
    char mhz[32], db[32], deg[32];
    // The frequency depends on n alone, never on series, because all files of a run must share one
    // list. It rises with n: n = 3 gives 115.3, n = 4 gives 120.4.
    std::snprintf(mhz, sizeof mhz, "%d.%d", 100 + 5 * n, n % 10);
    // Series and n both enter here, so a value stored under the wrong series or frequency can be
    // noticed: series 2 with n = 3 gives 17 before the point and 35 after it, -17.35.
    std::snprintf(db, sizeof db, "-%d.%d5", (series * 7 + n) % 40, n % 4);
    // The fraction is appended to the signed whole number, so negative phases move away from zero:
    // series 0 gives -180.25 at n = 0 and 40.25 at n = 20.
    std::snprintf(deg, sizeof deg, "%d.25", (series * 37 + n * 11) % 360 - 180);
    return {mhz, db, deg};
}

TEST(e2eLoading, HundredAndFirstFrequencyStopsTheRun) {
    std::vector<Sample> samples;
    for (int n = 0; n < 101; ++n) samples.push_back(sweep_sample(0, n));
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(samples));
    // The model is asked for the hundred records within the limit only; the line for the one
    // beyond it is put together by hand.
    std::vector<Sample> hundred(samples.begin(), samples.begin() + 100);
    std::string echo = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, hundred}}).echo;
    // The 101st record is echoed before the limit is found.
    echo += e2e::integer(101, 4) + e2e::fixed(e2e::number_value(samples[100].mhz), 10, 3) +
            e2e::fixed(e2e::number_value(samples[100].db), 15, 8) +
            e2e::fixed(e2e::number_value(samples[100].phase), 15, 8) + e2e::fixed(1.5, 10, 2) +
            e2e::fixed(0.0, 10, 2) + "\r\n";
    const auto run = run_kolva(t.path(), "ANT\n");
    EXPECT_EQ(run.console,
              e2e::prompt_text() + echo + records({"Too many frequencies MAXFRQ=         100"}));
    EXPECT_FALSE(t.exists("ANT/CMPLXAMP.TXT"));
}

TEST(e2eLoading, HundredSeriesAtHundredFrequencies) {
    TempDir t;
    // The text 0.37 goes to the program and the number 0.37 to the model further down; the two
    // must be changed together.
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.37", "0", "1.5"));
    std::vector<e2e::Series> series;
    for (int s = 0; s < 100; ++s) {
        std::vector<Sample> samples;
        for (int n = 0; n < 100; ++n) samples.push_back(sweep_sample(s, n));
        // Steps of 36 tenths run from 0000.DAT to 3564.DAT, so the names keep four digits and
        // their order is the order in which the series are handed to the model.
        t.write("ANT/" + angle_name(s * 36), e2e::measurement_file(samples));
        // Dividing by 10.0 and not by 10 keeps the tenths: s = 1 gives 3.6 degrees, in step with
        // the name 0036.DAT.
        series.push_back({s * 36 / 10.0, 1.5, samples});
    }
    const auto expected = e2e::expect_run("ANT", 0.37, series);
    // A hundred frequencies are still accepted, one fewer than in the test above. The input ends
    // after the directory name, so a pause in the report meets the end of input and must not hold
    // up the run.
    const auto run = run_kolva(t.path(), "ANT\n");
    EXPECT_EQ(run.console, expected.console("ANT"));
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
}

} // namespace
