// The reader of CMPLXAMP.TXT: on the files kolva itself writes, every value
// is read back (writing them again with kolva's fields gives the same
// bytes), and every kind of damage is reported with its record and columns.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/cmplxamp_file.hpp"
#include "plot_support.hpp"
#include "support/e2e.hpp"

namespace {

using kolva_plot::ComplexAmplitudeFile;
using kolva_plot::read_cmplxamp;

// An antenna directory ANT with the given measurement files, each holding
// one record per frequency, run through kolva.
struct Shape {
    // Becomes the last part of the test's name through the lambda given to
    // INSTANTIATE_TEST_SUITE_P, so it must be unique among the shapes and hold nothing but
    // letters, digits and underscores.
    const char* name;
    // The position of a name here is the i that sets the level and phase written to that file. An
    // empty list leaves ANT with ANTPAR.TXT alone.
    std::vector<std::string> files; // measurement file names
    int frequencies;
    // Stated by hand for each shape and compared with angle_series_count. It is smaller than
    // files.size() where height files follow the angle files.
    std::size_t angle_series; // of the files, how many are angle files
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing test would show the raw bytes of the struct.
void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}

// Writes the input files, runs kolva on them and hands back the bytes of its CMPLXAMP.TXT. It
// returns a string, so it can't use ASSERT, which needs a void function; a failed run is recorded
// here and the caller has to check the result before using it.
std::string kolva_output(const Shape& shape) {
    e2e::TempDir dir;
    dir.write("ANT/ANTPAR.TXT",
              e2e::records({"PATHLEN       0   0.2500000000", "HEIGHT        5   1.0000000000"}));
    for (std::size_t i = 0; i < shape.files.size(); ++i) {
        std::vector<std::string> lines;
        for (int j = 0; j < shape.frequencies; ++j) {
            // Series i = 8 at j = 1 gets "110.5 0 -4.25 dB 80.5 deg": 8 % 7 = 1 gives the level, 8
            // % 30 = 8 the phase. The pair of level and phase repeats after 210 series, so up to
            // 100 files differ from each other; within one file the records differ in frequency
            // alone.
            lines.push_back(std::to_string(100 + 10 * j) + ".5 0 -" + std::to_string(3 + i % 7) +
                            ".25 dB " + std::to_string(10 * (i % 30)) + ".5 deg");
        }
        dir.write("ANT/" + shape.files[i], e2e::records(lines));
    }
    const e2e::Outcome o = e2e::run_kolva(dir.path(), "ANT\n");
    EXPECT_TRUE(o.console.ends_with("OK\r\n")) << o.console;
    return dir.read("ANT/CMPLXAMP.TXT");
}

// Names n angle files from 0 up in tenths of a degree: a step of 450 gives 0000.DAT, 0450.DAT and
// so on to 1800.DAT for five files. With 100 files at a step of 36 the last is 3564.DAT, still
// short of a full turn.
std::vector<std::string> angle_files(int n, int step_tenths) {
    std::vector<std::string> v;
    // Four digits, ".DAT" and the closing zero take 9 of the 16 bytes; snprintf would cut a longer
    // name instead of writing past the end.
    char name[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "%04d.DAT", i * step_tenths);
        v.push_back(name);
    }
    return v;
}

class KolvaShapes : public ::testing::TestWithParam<Shape> {};

// Checks the reader against kolva's own output, first by the counts and then by writing the values
// again and comparing bytes, so no table of expected amplitudes is needed.
TEST_P(KolvaShapes, EveryValueIsReadBack) {
    const Shape& shape = GetParam();
    const std::string bytes = kolva_output(shape);
    // Stops here if kolva left no output, since kolva_output can record a failure but not end the
    // test.
    ASSERT_FALSE(bytes.empty());
    // Starts with text in it so that the later comparison with "" shows that a successful read
    // clears the message of an earlier one.
    std::string error = "stale";
    const auto file = read_cmplxamp(bytes, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(file->directory, "ANT");
    EXPECT_EQ(file->series_count(), shape.files.size());
    EXPECT_EQ(file->frequency_count(), static_cast<std::size_t>(shape.frequencies));
    ASSERT_EQ(file->amplitudes.size(), file->frequency_count());
    for (const auto& row : file->amplitudes) EXPECT_EQ(row.size(), file->series_count());
    // The strongest check of the test: a value read into the wrong place, or rounded differently
    // in its ten decimals, would change the bytes.
    EXPECT_EQ(plot_test::cmplxamp_bytes(*file), bytes);
    // Record 1 fixes the size of the file kolva wrote, to the byte.
    EXPECT_EQ(kolva_plot::cmplxamp_size(file->series_count(), file->frequency_count(), 3),
              bytes.size());
    // The limit is the exact size plus read_slack, so a caller who reads that far can still see
    // that a file goes on behind its proper end.
    EXPECT_EQ(kolva_plot::read_limit(bytes), bytes.size() + kolva_plot::read_slack);
    EXPECT_EQ(kolva_plot::angle_series_count(*file), shape.angle_series);
    // The frequencies 100.5, 110.5 and so on are exact in binary, so they can be compared without
    // a tolerance. For NoSeries the loop doesn't run.
    for (int j = 0; j < shape.frequencies; ++j) {
        EXPECT_EQ(file->frequencies_mhz[j], 100.5 + 10 * j);
    }
}

// The shapes cover different fillings of the records of five numbers: one series gives 2 numbers
// in a short record, five series give 10 in two full ones, and 100 series, the most kolva writes,
// give 200 in 40.
INSTANTIATE_TEST_SUITE_P(
    Reader, KolvaShapes,
    ::testing::Values(Shape{"NoSeries", {}, 0, 0}, Shape{"OneSeries", {"0000.DAT"}, 2, 1},
                      Shape{"FiveSeries", angle_files(5, 450), 3, 5},
                      // 3 angle series at 1.0 m, then height series at 0.5 m and 1.0 m.
                      Shape{"AngleAndHeightSeries",
                            {"0000.DAT", "0900.DAT", "1800.DAT", "090H005M.DAT", "000H010M.DAT"},
                            2,
                            3},
                      Shape{"HundredSeries", angle_files(100, 36), 2, 100}),
    [](const auto& suite) { return std::string(suite.param.name); });

// The 44 series are 36 angle series, indices 0 to 35, and then 8 height series from index 36; the
// checks on indices 35, 36 and 37 sit on either side of that border.
TEST(Reader, ShippedExample) {
    std::string error;
    const auto file = read_cmplxamp(plot_test::example_file(), error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->directory, "DIPOLE");
    EXPECT_EQ(file->series_count(), 44u);
    EXPECT_EQ(file->frequency_count(), 5u);
    EXPECT_EQ(kolva_plot::angle_series_count(*file), 36u);
    EXPECT_EQ(file->frequencies_mhz.front(), 140.0);
    // Exact comparison works because the literal and the text in the file are the same decimal
    // number and both convert to the nearest double.
    EXPECT_EQ(file->amplitudes[0][0], std::complex<double>(-6.4448700132, 6.4183782467));
    // The third series straddles two records: its real part is the fifth number of the block, its
    // imaginary part the first number of the next record.
    EXPECT_EQ(file->amplitudes[0][2], std::complex<double>(-5.6898669233, 6.1664814839));
    EXPECT_EQ(file->angles_deg[35], 350.0);
    EXPECT_EQ(file->angles_deg[37], 90.0);
    EXPECT_EQ(file->heights_m[36], 0.5);
    EXPECT_EQ(plot_test::cmplxamp_bytes(*file), plot_test::example_file());
}

// A small good file: 3 series (two records of numbers per block, 5 and 1),
// 2 frequencies, directory "AB".
std::vector<std::string> good_records() {
    // The damages below address these by number, counted from 1: counts, name, the two frequency
    // blocks (3 to 5 and 6 to 8), the angles (9 and 10) and the heights (11 and 12). Adding or
    // removing a record here would shift the expected messages.
    return {
        "    3    2    2",
        "AB",
        " 100.5000000000  MHz",
        "   1.0000000000   2.0000000000   3.0000000000   4.0000000000   5.0000000000",
        "   6.0000000000",
        " 200.0000000000  MHz",
        "  -1.0000000000  -2.0000000000  -3.0000000000  -4.0000000000  -5.0000000000",
        "  -6.0000000000",
        "ANGLE VALUES:",
        "   0.0000000000 120.0000000000 240.0000000000",
        "HEIGHT VALUES:",
        "   2.0000000000   2.0000000000   2.0000000000",
    };
}

TEST(Reader, SmallFileValues) {
    std::string error;
    const auto file = read_cmplxamp(e2e::records(good_records()), error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->directory, "AB");
    EXPECT_EQ(file->frequencies_mhz, (std::vector<double>{100.5, 200.0}));
    EXPECT_EQ(file->amplitudes[0][1], std::complex<double>(3, 4));
    // The pair is split over records 4 and 5, so this fails if the reader starts a new pair at
    // each record.
    EXPECT_EQ(file->amplitudes[0][2], std::complex<double>(5, 6));
    EXPECT_EQ(file->amplitudes[1][0], std::complex<double>(-1, -2));
    EXPECT_EQ(file->angles_deg, (std::vector<double>{0, 120, 240}));
    EXPECT_EQ(file->heights_m, (std::vector<double>{2, 2, 2}));
}

struct Damage {
    const char* name;
    // A plain function pointer, which a lambda without captures converts to. The file is built
    // when the test runs, not when the table is set up.
    std::string (*make)();
    // The whole message, compared character by character, so any change of wording in the reader
    // has to be made here too.
    const char* message;
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

// The good file with one record replaced; `record` counts from 1 as in the messages, so 0 would
// index outside the vector. The line end is added by e2e::records, so the text must come without
// one.
std::string with(std::size_t record, std::string text) {
    auto r = good_records();
    r[record - 1] = std::move(text);
    return e2e::records(r);
}

const Damage damages[] = {
    {"CountNotANumber", [] { return with(1, "  3x     2    2"); },
     "CMPLXAMP.TXT record 1, columns 1-5: the number of series is not a whole number of 0 or "
     "more: '  3x '"},
    {"NegativeCount", [] { return with(1, "    3   -2    2"); },
     "CMPLXAMP.TXT record 1, columns 6-10: the number of frequencies is not a whole number of 0 "
     "or more: '   -2'"},
    {"CountsCutShort", [] { return with(1, "    3    2  2"); },
     "CMPLXAMP.TXT record 1, columns 11-15: cut short: the record ends at column 13"},
    {"TextBehindCounts", [] { return with(1, "    3    2    2 x"); },
     "CMPLXAMP.TXT record 1, column 16: unexpected text behind column 15: ' x'"},
    {"FrequenciesWithoutSeries", [] { return with(1, "    0    2    2"); },
     "CMPLXAMP.TXT record 1: 2 frequencies but no series (columns 1-5 and 6-10)"},
    {"NameLongerThanCounted", [] { return with(2, "ABC"); },
     "CMPLXAMP.TXT record 2: the directory name has 3 characters, record 1 (columns 11-15) gives "
     "2"},
    {"FrequencyNotANumber", [] { return with(3, " 100.50000O0000  MHz"); },
     "CMPLXAMP.TXT record 3, columns 1-15: not a number: ' 100.50000O0000'"},
    {"UnitMisspelt", [] { return with(3, " 100.5000000000  mhz"); },
     "CMPLXAMP.TXT record 3, columns 16-20: expected '  MHz', found '  mhz'"},
    {"Overflow",
     [] {
         // Fifteen asterisks fill the field exactly, so the numbers behind it keep their columns
         // and this field alone is at fault.
         return with(4, "   1.0000000000***************   3.0000000000   4.0000000000"
                        "   5.0000000000");
     },
     "CMPLXAMP.TXT record 4, columns 16-30: not a number: '***************'"},
    {"NineDecimals",
     [] {
         // The missing decimal is made up by a fourth leading blank. The field stays 15 wide, so
         // the fault is in the number of decimals and not in the columns.
         return with(4, "   1.0000000000   2.0000000000    3.000000000   "
                        "4.0000000000   5.0000000000");
     },
     "CMPLXAMP.TXT record 4, columns 31-45: not written with ten decimals: '    3.000000000'"},
    // kolva writes a digit in front of the point, and a sign only for a
    // negative number.
    {"NoDigitBeforeThePoint",
     [] {
         return with(4, "   1.0000000000   -.1234567890   3.0000000000   "
                        "4.0000000000   5.0000000000");
     },
     "CMPLXAMP.TXT record 4, columns 16-30: not a number: '   -.1234567890'"},
    {"PlusSign",
     [] {
         return with(4, "   1.0000000000   2.0000000000  +3.0000000000   "
                        "4.0000000000   5.0000000000");
     },
     "CMPLXAMP.TXT record 4, columns 31-45: not a number: '  +3.0000000000'"},
    {"ExponentForm",
     [] {
         return with(4, "   1.0000000000   2.0000000000   3.0000000000   "
                        "4.0000000000   5.000000e+00");
     },
     "CMPLXAMP.TXT record 4, columns 61-75: not a number: '   5.000000e+00'"},
    {"NumberShifted",
     [] {
         // The second number is one column too wide and the third one too narrow, so the record
         // keeps its 75 columns. Cut at fixed columns, the second field loses its last digit,
         // which is why the message speaks of decimals and not of a shift.
         return with(4, "   1.0000000000    2.0000000000  3.0000000000   "
                        "4.0000000000   5.0000000000");
     },
     "CMPLXAMP.TXT record 4, columns 16-30: not written with ten decimals: '    2.000000000'"},
    {"FieldMissing",
     [] {
         return with(4, "   1.0000000000   2.0000000000   3.0000000000   "
                        "4.0000000000");
     },
     "CMPLXAMP.TXT record 4, columns 61-75: missing: the record ends at column 60"},
    {"BlankField", [] { return with(5, "               "); },
     "CMPLXAMP.TXT record 5, columns 1-15: blank"},
    {"ExtraField", [] { return with(8, "  -6.0000000000  -7.0000000000"); },
     "CMPLXAMP.TXT record 8, column 16: unexpected text behind column 15: '  -7.0000000000'"},
    {"CaptionMissing", [] { return with(9, "ANGLES:"); },
     "CMPLXAMP.TXT record 9: expected 'ANGLE VALUES:', found 'ANGLES:'"},
    {"CaptionWithBlank", [] { return with(11, "HEIGHT VALUES: "); },
     "CMPLXAMP.TXT record 11: expected 'HEIGHT VALUES:', found 'HEIGHT VALUES: '"},
    {"AngleMissing", [] { return with(10, "   0.0000000000 120.0000000000"); },
     "CMPLXAMP.TXT record 10, columns 31-45: missing: the record ends at column 30"},
    {"LineFeedAlone",
     [] {
         const auto r = good_records();
         std::string s;
         // Index 7 is record 8, the one the message names; the others keep CR LF.
         for (std::size_t i = 0; i < r.size(); ++i) s += r[i] + (i == 7 ? "\n" : "\r\n");
         return s;
     },
     "CMPLXAMP.TXT record 8: ended by a line feed alone, not by CR LF"},
    {"CarriageReturnInside", [] { return with(6, " 200.0000000000\r MHz"); },
     "CMPLXAMP.TXT record 6, column 16: carriage return inside the record"},
    {"NoLineEndAtTheEnd",
     [] {
         std::string s = e2e::records(good_records());
         // Takes off the last CR LF and leaves the 45 columns of the height record whole.
         return s.substr(0, s.size() - 2);
     },
     // The quote is cut at 40 characters: 15 + 15 + 10 of the 45.
     "CMPLXAMP.TXT record 12: the last record is not ended by CR LF: '   2.0000000000   "
     "2.0000000000   2.00000'..."},
    {"EndsEarly",
     [] {
         auto r = good_records();
         // Keeps records 1 to 7, so the heading of the second frequency and its first five numbers
         // are there and the file stops in the middle of that block.
         r.resize(7);
         return e2e::records(r);
     },
     "CMPLXAMP.TXT record 8: the file ends before the complex amplitudes of frequency 2 of 2"},
    {"EmptyFile", [] { return std::string(); },
     "CMPLXAMP.TXT record 1: the file ends before the counts of series, frequencies and name"},
    {"RecordBehindTheEnd", [] { return e2e::records(good_records()) + "\x1a"; },
     "CMPLXAMP.TXT record 13: unexpected text behind the height values: '\\x1a'"},
    // kolva's tables hold 100 series and 100 frequencies, its path field a
    // name of 68 characters.
    {"TooManySeries", [] { return with(1, "  101    2    2"); },
     "CMPLXAMP.TXT record 1, columns 1-5: 101 series, more than kolva writes (100)"},
    {"TooManyFrequencies", [] { return with(1, "    3  101    2"); },
     "CMPLXAMP.TXT record 1, columns 6-10: 101 frequencies, more than kolva writes (100)"},
    {"NameTooLong", [] { return with(1, "    3    2   69"); },
     "CMPLXAMP.TXT record 1, columns 11-15: 69 characters of directory name, more than kolva "
     "writes (68)"},
    {"HugeCounts", [] { return with(1, "999999999999999"); },
     "CMPLXAMP.TXT record 1, columns 1-5: 99999 series, more than kolva writes (100)"},
    // The line end is sought no further than the longest record, 75 columns.
    {"NoLineEndWithinTheLongestRecord",
     [] { return with(4, std::string(75, '1') + "\r" + std::string(1000, '2')); },
     "CMPLXAMP.TXT record 4, column 76: no CR LF behind column 75, where the longest record of "
     "the file ends: '1111111111111111111111111111111111111111'..."},
    {"RecordOf76Columns", [] { return with(4, std::string(76, ' ')); },
     "CMPLXAMP.TXT record 4, column 76: no CR LF behind column 75, where the longest record of "
     "the file ends: '                                        '..."},
    {"RecordOf75Columns", [] { return with(4, std::string(75, ' ')); },
     "CMPLXAMP.TXT record 4, columns 1-15: blank"},
    // A quote is cut in front of a character it would split: the e-acute
    // takes bytes 40 and 41.
    {"QuoteCutBeforeACharacter", [] { return with(9, std::string(39, 'A') + "\xC3\xA9" + "BCD"); },
     "CMPLXAMP.TXT record 9: expected 'ANGLE VALUES:', found "
     "'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'..."},
    {"QuoteOfExactly40", [] { return with(9, std::string(40, 'A')); },
     "CMPLXAMP.TXT record 9: expected 'ANGLE VALUES:', found "
     "'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'"},
    {"NoSeriesButAngles",
     [] {
         // With no series the two value lists still take one record each, which must be empty;
         // record 4 holds a number instead.
         return e2e::records(
             {"    0    0    0", "", "ANGLE VALUES:", "   0.0000000000", "HEIGHT VALUES:", ""});
     },
     "CMPLXAMP.TXT record 4, column 1: expected an empty record (no series), found "
     "'   0.0000000000'"},
};

class Damaged : public ::testing::TestWithParam<Damage> {};

TEST_P(Damaged, NamesRecordAndColumns) {
    const Damage& d = GetParam();
    std::string error;
    // A refused file gives an empty optional, and the reason comes back through `error`.
    EXPECT_FALSE(read_cmplxamp(d.make(), error));
    EXPECT_EQ(error, d.message);
}

INSTANTIATE_TEST_SUITE_P(Reader, Damaged, ::testing::ValuesIn(damages),
                         [](const auto& suite) { return std::string(suite.param.name); });

TEST(Reader, UnwritableValuesOnRequest) {
    auto r = good_records();
    // Record 4 with five fields of 15 columns: a number, a full field of asterisks, inf, -inf and
    // -nan. The last is the real part of the third series, whose imaginary part stands untouched
    // in record 5.
    r[3] = "   1.0000000000***************            inf           -inf           -nan";
    std::string error;
    // The same bytes must be refused without the option, so that accepting such values stays the
    // caller's choice.
    EXPECT_FALSE(read_cmplxamp(e2e::records(r), error));
    const auto file = read_cmplxamp(e2e::records(r), error, {.accept_unwritable_values = true});
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->amplitudes[0][0].real(), 1.0);
    // Tested with isnan because a NaN compares unequal to everything, itself included; the
    // infinities in the next check do compare equal.
    EXPECT_TRUE(std::isnan(file->amplitudes[0][0].imag()));
    EXPECT_EQ(file->amplitudes[0][1], std::complex<double>(INFINITY, -INFINITY));
    EXPECT_TRUE(std::isnan(file->amplitudes[0][2].real()));
    // Asterisks that do not fill the field are still a fault.
    r[3] = "   1.0000000000 **************   3.0000000000   4.0000000000   5.0000000000";
    EXPECT_FALSE(read_cmplxamp(e2e::records(r), error, {.accept_unwritable_values = true}));
    EXPECT_EQ(error, "CMPLXAMP.TXT record 4, columns 16-30: not a number: ' **************'");
}

// The size record 1 announces, against files of known shape from the
// test's own writer; and the most a caller reads of any file.
TEST(Reader, SizeFromRecordOne) {
    // Chosen around the records of five numbers: 4, 5 and 6 or 9, 10 and 11 series put the angle
    // and height lists just below, at and just above a full record. 100 is the largest count the
    // reader accepts.
    for (const std::size_t series : {1, 2, 4, 5, 6, 9, 10, 11, 99, 100}) {
        for (const std::size_t frequencies : {0, 1, 3, 100}) {
            for (const std::size_t name : {0, 1, 68}) {
                ComplexAmplitudeFile f;
                f.directory = std::string(name, 'N');
                for (std::size_t j = 0; j < frequencies; ++j) {
                    f.frequencies_mhz.push_back(100.0 + static_cast<double>(j));
                    // One row of `series` equal values. Each number takes 15 columns whatever its
                    // value, so the size depends on the counts alone.
                    f.amplitudes.emplace_back(series, std::complex<double>(0.5, -0.25));
                }
                // Equal angles throughout are accepted by the reader; sorting out angle and height
                // series is left to angle_series_count.
                f.angles_deg.assign(series, 10.0);
                f.heights_m.assign(series, 1.0);
                const std::string bytes = plot_test::cmplxamp_bytes(f);
                const std::string at = std::to_string(series) + " " + std::to_string(frequencies) +
                                       " " + std::to_string(name);
                // For 6 series, 1 frequency and no name: 17 for the counts, 2 for the empty name,
                // 22 for the frequency, 77 + 77 + 32 for twelve numbers, 15 and 16 for the
                // captions and 77 + 17 for each list, 446 bytes in all.
                EXPECT_EQ(kolva_plot::cmplxamp_size(series, frequencies, name), bytes.size()) << at;
                std::string error;
                EXPECT_TRUE(read_cmplxamp(bytes, error)) << at << ": " << error;
                // The first bytes suffice to know how many to read.
                EXPECT_EQ(kolva_plot::read_limit(bytes.substr(0, 17)),
                          bytes.size() + kolva_plot::read_slack)
                    << at;
            }
        }
    }
    // With nothing in it the file still has its six records: 17 + 2 + 15 + 2 + 16 + 2 = 54 bytes.
    ComplexAmplitudeFile none;
    EXPECT_EQ(kolva_plot::cmplxamp_size(0, 0, 0), plot_test::cmplxamp_bytes(none).size());
    // 100 series at 100 frequencies: 40 + 1 records of 77, 22 bytes per
    // block; each list 20 records of 77 bytes.
    EXPECT_EQ(kolva_plot::cmplxamp_size(100, 100, 68),
              17u + 70 + 100 * (40 * 77 + 22) + 15 + 16 + 2 * 20 * 77);
    // Without a good record 1, no more than what was read.
    for (const std::string head :
         {"", "    1", "  101    1    1\r\n", "    0    1    0\r\n", "x    1    1    1\r\n"}) {
        // The heads are empty, cut short, over the limit of series, with a frequency but no
        // series, and not a number. For none of them is slack added: the limit is the length of
        // the head itself, so a caller reads no further.
        EXPECT_EQ(kolva_plot::read_limit(head), head.size()) << head;
    }
}

// Which leading series are angle series, from the angles and heights alone.
TEST(Reader, AngleSeriesCount) {
    struct Case {
        std::vector<double> angles, heights;
        std::size_t expected;
    };
    // In each case the expected count is the length of the leading run in which the angle rises
    // strictly. A repeated angle ends the run just as a smaller one does: 0, 10, 20, 20 gives 3.
    const Case cases[] = {
        {{}, {}, 0},
        {{0}, {2}, 1},
        {{0, 10, 20}, {2, 2, 2}, 3},
        // Height series from height 0 up: the first one is lower.
        {{0, 10, 20, 0, 10}, {2, 2, 2, 0, 2}, 3},
        // A height series at the angle series' height, at a repeated angle.
        {{0, 10, 20, 20}, {2, 2, 2, 2}, 3},
        // The reference height series at the lowest angle comes back to 0.
        {{0, 90, 180, 0, 90}, {1, 1, 1, 1, 1}, 3},
        // Tenths of a degree in angle files.
        {{0.1, 0.2, 359.9}, {1.5, 1.5, 1.5}, 3},
    };
    for (const Case& c : cases) {
        // Frequencies and amplitudes stay empty, so the count must not depend on them or index
        // into them.
        ComplexAmplitudeFile f;
        f.angles_deg = c.angles;
        f.heights_m = c.heights;
        EXPECT_EQ(kolva_plot::angle_series_count(f), c.expected)
            << ::testing::PrintToString(c.angles);
    }
}

} // namespace
