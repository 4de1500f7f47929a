// CMPLXAMP.TXT: its records, the console lines that announce it, and what
// happens to an existing file of that name.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

using e2e::records;
using e2e::run_kolva;
using e2e::Sample;
using e2e::TempDir;

// At 0 dB and phase 0 each sample is the complex number 1, which keeps the sums easy to work by
// hand. The second frequency has three decimals to show that they reach the output.
const std::vector<Sample> kUnit = {{"100.0", "0", "0"}, {"250.125", "0", "0"}};

// An antenna directory with angle files at 0, 90, 180 and 270 degrees, all
// of amplitude 0 dB and phase 0 at both frequencies.
void four_unit_series(const TempDir& t) {
    // The arguments are PATHLEN, the height step and HEIGHT. Step 0 switches the height search
    // off, so only the angle files become series. Their names are tenths of a degree: 0900 is
    // 90.0.
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    for (const char* name : {"0000.DAT", "0900.DAT", "1800.DAT", "2700.DAT"})
        t.write(std::string("ANT/") + name, e2e::measurement_file(kUnit));
}

// Pins the exact layout with literal text, where most other tests compare with what expect_run
// works out.
TEST(e2eOutputFile, FourSeriesOfUnitAmplitudeWorkedByHand) {
    // Sum of powers 4, norm sqrt(4)/4 = 0.5: every series leaves with 2.0.
    TempDir t;
    four_unit_series(t);
    const auto run = run_kolva(t.path(), "ANT\n");
    // Every series gives a real and an imaginary part, and a record holds five numbers of 15
    // columns. Four series make 8 numbers, split 5 and 3 without regard to pairs, while the four
    // angles and the four heights fit one record each.
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"),
              records({
                  "    4    2    3",
                  "ANT",
                  " 100.0000000000  MHz",
                  "   2.0000000000   0.0000000000   2.0000000000   0.0000000000   2.0000000000",
                  "   0.0000000000   2.0000000000   0.0000000000",
                  " 250.1250000000  MHz",
                  "   2.0000000000   0.0000000000   2.0000000000   0.0000000000   2.0000000000",
                  "   0.0000000000   2.0000000000   0.0000000000",
                  "ANGLE VALUES:",
                  "   0.0000000000  90.0000000000 180.0000000000 270.0000000000",
                  "HEIGHT VALUES:",
                  "   1.5000000000   1.5000000000   1.5000000000   1.5000000000",
              }));
    // The end of the last echoed measurement, at height 1.50 and angle 270.00. The search runs
    // from the back, so an earlier line with the same ending does no harm.
    const std::string echo_tail = "      1.50    270.00\r\n";
    const auto tail_at = run.console.rfind(echo_tail);
    // Has to stop the test here: npos plus the 22 characters of the tail wraps round to 21, and
    // the comparison below would start at a meaningless place.
    ASSERT_NE(tail_at, std::string::npos);
    EXPECT_EQ(run.console.substr(tail_at + echo_tail.size()),
              records({"    1   2.00     0.00     0.00", "    2   2.00     0.00     0.00", " ",
                       "ANT", " SAVING   4 SERIES MEASURED AT   2 FREQUENCIES", "OK"}));
    EXPECT_EQ(run.exit_status, 0);
}

// The level of -20 dB drops out: amplitude 0.1, power 0.01, norm sqrt(0.01)/1 = 0.1, so the one
// series leaves with 0.1/0.1 = 1 and only the turn remains.
TEST(e2eOutputFile, PathLengthTurnsThePhase) {
    // At 299.8 MHz the wavelength is one metre: a quarter metre is a quarter turn.
    struct Case {
        const char* plen;
        // Real part, then imaginary part. Sines and cosines of quarter turns leave tiny residues
        // in floating point; these must print as zero without a minus sign.
        const char* amplitudes;
    };
    const Case cases[] = {
        {"0.0", "   1.0000000000   0.0000000000"}, {"0.25", "   0.0000000000   1.0000000000"},
        {"0.5", "  -1.0000000000   0.0000000000"}, {"-0.25", "   0.0000000000  -1.0000000000"},
        {"1.0", "   1.0000000000   0.0000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plen);
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file(c.plen, "0", "1.5"));
        t.write("ANT/0000.DAT", e2e::measurement_file({{"299.8", "-20", "0"}}));
        run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(
            t.read("ANT/CMPLXAMP.TXT"),
            records({"    1    1    3", "ANT", " 299.8000000000  MHz", c.amplitudes,
                     "ANGLE VALUES:", "   0.0000000000", "HEIGHT VALUES:", "   1.5000000000"}));
    }
}

// A field has 15 columns, ten of them decimals and one the point, which leaves four for the sign
// and the whole part. 123456789.0 needs 20 columns and -1000.0 needs 16, the sign being the one
// too many.
TEST(e2eOutputFile, NumbersThatDoNotFitAreAsterisks) {
    for (const char* height : {"123456789.0", "-1000.0"}) {
        SCOPED_TRACE(height);
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", height));
        // The frequency does not fit either: 12345.5 with ten decimals takes 16 columns.
        const std::vector<Sample> data = {{"12345.5", "0", "0"}};
        t.write("ANT/0000.DAT", e2e::measurement_file(data));
        const auto expected = e2e::expect_run("ANT", 0.0, {{0.0, e2e::number_value(height), data}});
        const auto run = run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(run.console, expected.console("ANT"));
        const std::string file = t.read("ANT/CMPLXAMP.TXT");
        EXPECT_EQ(file, expected.cmplxamp);
        // The line end directly after the asterisks picks out the height list, since a frequency
        // record goes on with MHz.
        EXPECT_NE(file.find("***************\r\n"), std::string::npos);
    }
}

// No series is a valid result, not an error: the run ends with OK. There are no frequency blocks,
// but each list still has its one record, which is empty.
TEST(e2eOutputFile, NoMeasurementFiles) {
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    const auto run = run_kolva(t.path(), "ANT\n");
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"),
              records({"    0    0    3", "ANT", "ANGLE VALUES:", "", "HEIGHT VALUES:", ""}));
    EXPECT_EQ(run.console,
              e2e::prompt_text() +
                  records({" ", "ANT", " SAVING   0 SERIES MEASURED AT   0 FREQUENCIES", "OK"}));
}

std::string number(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

// Five series fill the records exactly, with 10 parts in two records and 5 angles in one; six is
// the first count to start another record in both. Level and phase change with the series, so that
// series in the wrong order show.
TEST(e2eOutputFile, RecordsPerBlockFollowTheNumberOfSeries) {
    for (int series : {1, 3, 5, 6, 11}) {
        SCOPED_TRACE(series);
        TempDir t;
        t.write("Ant7/ANTPAR.TXT", e2e::antpar_file("0.125", "0", "2.25"));
        std::vector<e2e::Series> expected_series;
        for (int s = 0; s < series; ++s) {
            const std::vector<Sample> samples = {{"100.5", number(-s), number(10 * s)},
                                                 {"101.5", number(-2 * s), number(-7 * s)},
                                                 {"102.5", "-3.5", number(s)}};
            // In tenths of a degree, 2.5 degrees apart: s = 1 gives 1025.DAT for 102.5 degrees.
            // The names rise with s, so the expected series stand in order of angle. The largest
            // is 1250, so four digits suffice.
            const std::string name = std::to_string(1000 + 25 * s).substr(0, 4) + ".DAT";
            t.write("Ant7/" + name, e2e::measurement_file(samples));
            expected_series.push_back({(1000 + 25 * s) / 10.0, 2.25, samples});
        }
        const auto expected = e2e::expect_run("Ant7", 0.125, expected_series);
        const auto run = run_kolva(t.path(), "Ant7\n");
        EXPECT_EQ(run.console, expected.console("Ant7"));
        const std::string file = t.read("Ant7/CMPLXAMP.TXT");
        EXPECT_EQ(file, expected.cmplxamp);
        const auto recs = e2e::split_records(file);
        // An empty optional must not be dereferenced, so the test ends here if the file did not
        // split.
        ASSERT_TRUE(recs.has_value());
        // Adding 4 before dividing by 5 rounds up; the 1 is the frequency record. Six series have
        // 12 parts, (12 + 4) / 5 = 3 records, so 4 per block.
        const std::size_t per_block = 1 + (2 * series + 4) / 5;
        const std::size_t per_list = (series + 4) / 5;
        // Two opening records, three frequency blocks, two headings and two lists. For six series
        // this is 2 + 12 + 2 + 4 = 20.
        EXPECT_EQ(recs->size(), 2 + 3 * per_block + 2 + 2 * per_list);
    }
}

TEST(e2eOutputFile, LongerExistingFileIsCut) {
    TempDir t;
    four_unit_series(t);
    // The new result has twelve records and stays under a thousand bytes, so if the old file were
    // overwritten without being cut, its nines would remain after the last record.
    t.write("ANT/CMPLXAMP.TXT", std::string(20000, '9') + "\r\n");
    const auto expected = e2e::expect_run(
        "ANT", 0.0,
        {{0.0, 1.5, kUnit}, {90.0, 1.5, kUnit}, {180.0, 1.5, kUnit}, {270.0, 1.5, kUnit}});
    e2e::expect_run_matches(t, expected);
}

// The console of a run over four_unit_series up to the output file.
std::string console_before_output() {
    // Must describe the same directory as four_unit_series; a change to the files there has to be
    // repeated here and in the test above.
    const auto e = e2e::expect_run(
        "ANT", 0.0,
        {{0.0, 1.5, kUnit}, {90.0, 1.5, kUnit}, {180.0, 1.5, kUnit}, {270.0, 1.5, kUnit}});
    return e2e::prompt_text() + e.echo + e.report;
}

TEST(e2eOutputFile, ReadOnlyFileIsReportedAndKept) {
    TempDir t;
    four_unit_series(t);
    // A well-formed result for no series, so it cannot be mistaken for what this run would write,
    // which begins with 4 series and 2 frequencies.
    const std::string old =
        records({"    0    0    3", "ANT", "ANGLE VALUES:", "", "HEIGHT VALUES:", ""});
    t.write("ANT/CMPLXAMP.TXT", old);
    // Takes the write permission from the owner too, under whom the run works.
    ASSERT_EQ(::chmod((t.path() + "/ANT/CMPLXAMP.TXT").c_str(), 0444), 0);
    const auto before = e2e::file_states(t.path());
    const auto run = run_kolva(t.path(), "ANT\n");
    // Everything up to the output file, then the report instead of its console lines.
    const std::string upto = console_before_output();
    // Stops the test if the console is cut short; taking the rest from upto.size() onwards would
    // otherwise throw out_of_range.
    ASSERT_EQ(run.console.substr(0, upto.size()), upto);
    EXPECT_TRUE(e2e::is_error_report(
        run.console.substr(upto.size()),
        R"(\*ERR\* IO-30 i/o operation not consistent with file attributes)", "cmplxamp.cpp", 30))
        << run.console.substr(upto.size());
    // A result that could not be saved does not show in the exit status; the console report is the
    // only sign of it.
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), old);
    EXPECT_EQ(e2e::changes(before, t.path()), "");
}

TEST(e2eOutputFile, DirectoryInPlaceOfTheFileIsReported) {
    TempDir t;
    four_unit_series(t);
    // The name is taken by something that can be neither opened for writing nor cut, so the run
    // fails later than in the early stops below, after echo and report.
    t.mkdir("ANT/CMPLXAMP.TXT");
    const auto before = e2e::file_states(t.path());
    const auto run = run_kolva(t.path(), "ANT\n");
    const std::string upto = console_before_output();
    ASSERT_EQ(run.console.substr(0, upto.size()), upto);
    // The cause in the same words on every host.
    EXPECT_TRUE(e2e::is_error_report(run.console.substr(upto.size()),
                                     R"(\*ERR\* IO-09 system file error - Is a directory)",
                                     "cmplxamp.cpp", 27))
        << run.console.substr(upto.size());
    EXPECT_EQ(run.exit_status, 0);
    // The directory must not be removed to make room for the file.
    EXPECT_TRUE(std::filesystem::is_directory(t.path() + "/ANT/CMPLXAMP.TXT"));
    EXPECT_EQ(e2e::changes(before, t.path()), "");
}

// The output file may be opened only after all input has been read and accepted. Opening it
// earlier would empty the previous result even though the run then stops.
TEST(e2eOutputFile, RunsThatStopEarlyTouchNoFile) {
    struct Case {
        const char* what;
        std::string typed;
        std::string extra_name; // a file added to the antenna directory
        std::string extra;
        std::string antpar;
    };
    const std::string normal = e2e::antpar_file("0.0", "0", "1.5");
    // Each case spoils one thing. The height file case has a file at 10 decimetres but none at 15,
    // the HEIGHT of the angle files, which would be its reference. README.TXT plays no part; it
    // only fills the field where no extra file is needed.
    std::vector<Case> cases = {
        {"faulty record", "ANT\n", "0450.DAT", "100.0 0 -3.0 dB 45.0 rad\r\n", normal},
        {"frequency list differs", "ANT\n", "0450.DAT",
         e2e::measurement_file({{"100.1", "0", "0"}}), normal},
        {"no reference for a height file", "ANT\n", "000H010M.DAT", e2e::measurement_file(kUnit),
         e2e::antpar_file("0.0", "10", "1.5")},
        {"parameter missing", "ANT\n", "README.TXT", "notes\r\n",
         records({e2e::antpar_record("HEIGHT", "0", "1.5")})},
        {"negative height step", "ANT\n", "README.TXT", "notes\r\n",
         e2e::antpar_file("0.0", "-10", "1.5")},
        {"directory name too long", std::string(70, 'A') + "\n", "README.TXT", "notes\r\n", normal},
        {"end of input at the prompt", "", "README.TXT", "notes\r\n", normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        four_unit_series(t);
        // Must come after four_unit_series, whose ANTPAR.TXT it replaces.
        t.write("ANT/ANTPAR.TXT", c.antpar);
        t.write("ANT/" + c.extra_name, c.extra);
        t.write("ANT/CMPLXAMP.TXT", "an earlier result\r\n");
        const auto before = e2e::file_states(t.path());
        const auto run = run_kolva(t.path(), c.typed);
        EXPECT_EQ(run.exit_status, 0);
        // OK is the last line of a run that has saved its result, so its absence shows that the
        // run did stop.
        EXPECT_EQ(run.console.find("OK\r\n"), std::string::npos);
        EXPECT_EQ(e2e::changes(before, t.path()), "");
    }
}

TEST(e2eOutputFile, CompleteRunChangesNothingButTheOutputFile) {
    TempDir t;
    four_unit_series(t);
    // Step 5 reaches 15 decimetres, so the height file below is read too and the check covers
    // every kind of input.
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "5", "1.5"));
    t.write("ANT/000H015M.DAT", e2e::measurement_file(kUnit));
    // An angle of 360.0 degrees lies outside the search. The text is no valid record, so a run
    // that did read it would stop and never print OK.
    t.write("ANT/3600.DAT", "not read\r\n");
    const auto before = e2e::file_states(t.path());
    const auto run = run_kolva(t.path(), "ANT\n");
    // Comes first because a run that stopped early would also leave the inputs unchanged and prove
    // nothing.
    ASSERT_NE(run.console.find("OK\r\n"), std::string::npos);
    ASSERT_TRUE(t.exists("ANT/CMPLXAMP.TXT"));
    EXPECT_EQ(e2e::changes(before, t.path(), "ANT/CMPLXAMP.TXT"), "");
}

} // namespace
