// Finding the measurement files of an antenna directory: angle files NNNN.DAT
// in tenths of a degree, height files AAAHYYYM.DAT swept height by height, and
// the limit of 100 series.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/antenna.hpp"
#include "support/e2e.hpp"

namespace {

using e2e::records;
using e2e::run_kolva;
using e2e::Sample;
using e2e::TempDir;

// A record that stops the run if it is ever read.
const std::string kFaulty = "THIS FILE MUST NOT BE READ\r\n";

std::vector<Sample> at_level(const std::string& db, const std::string& deg) {
    return {{"100.0", db, deg}, {"150.5", db, deg}};
}

std::string angle_name(int tenths) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.DAT", tenths);
    return name;
}

TEST(e2eDiscovery, AngleFilesInAscendingOrderAnd3600NeverRead) {
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    // Created out of order, so that the directory order means nothing.
    t.write("ANT/3599.DAT", e2e::measurement_file(at_level("-1", "40")));
    t.write("ANT/3600.DAT", kFaulty);
    t.write("ANT/0005.DAT", e2e::measurement_file(at_level("-2", "10")));
    t.write("ANT/1800.DAT", e2e::measurement_file(at_level("-3", "20")));
    t.write("ANT/0000.DAT", e2e::measurement_file(at_level("-4", "30")));
    const auto expected = e2e::expect_run("ANT", 0.0,
                                          {{0.0, 1.5, at_level("-4", "30")},
                                           {0.5, 1.5, at_level("-2", "10")},
                                           {180.0, 1.5, at_level("-3", "20")},
                                           {359.9, 1.5, at_level("-1", "40")}});
    e2e::expect_run_matches(t, expected);
}

TEST(e2eDiscovery, NamesFoundWhateverTheirLetterCase) {
    struct Case {
        const char* what;
        std::string on_disk;
        std::string typed;
    };
    const Case cases[] = {
        {"lower-case directory typed in upper case", "ant", "ANT"},
        {"lower-case directory typed in lower case", "ant", "ant"},
        {"mixed-case directory typed in lower case", "Ant", "ant"},
        {"nested directories", "lab/ant", "LAB\\ANT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const std::string d = c.on_disk + "/";
        t.write(d + "antpar.txt", e2e::antpar_file("0.0", "5", "1.5"));
        t.write(d + "0000.dat", e2e::measurement_file(at_level("0", "0")));
        t.write(d + "0450.Dat", e2e::measurement_file(at_level("-3", "15")));
        t.write(d + "045h015m.dat", e2e::measurement_file(at_level("-9", "25")));
        t.write(d + "000h015m.dat", e2e::measurement_file(at_level("-6", "5")));
        const auto expected = e2e::expect_run(
            c.typed, 0.0, {{0.0, 1.5, at_level("0", "0")}, {45.0, 1.5, at_level("-3", "15")}},
            {{0.0, 1.5, at_level("-6", "5")}, {45.0, 1.5, at_level("-9", "25")}});
        const auto run = run_kolva(t.path(), c.typed + "\n");
        EXPECT_EQ(run.console, expected.console(c.typed));
        // One output file in the antenna directory, whatever the case of its name.
        int outputs = 0;
        for (const auto& e : std::filesystem::directory_iterator(t.path() + "/" + c.on_disk)) {
            std::string n = e.path().filename().string();
            for (auto& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (n == "CMPLXAMP.TXT") {
                ++outputs;
                EXPECT_EQ(t.read(c.on_disk + "/" + e.path().filename().string()),
                          expected.cmplxamp);
            }
        }
        EXPECT_EQ(outputs, 1);
    }
}

TEST(e2eDiscovery, MessagesKeepTheTypedNameAndTheFormedFileName) {
    struct Case {
        const char* what;
        std::string antpar;
        std::string second_file;
        std::string after_prompt;
    };
    const std::string normal = e2e::antpar_file("0.0", "0", "1.5");
    const std::string first_echo =
        "   1   100.000     0.00000000     0.00000000      1.50      0.00\r\n"
        "   2   150.500     0.00000000     0.00000000      1.50      0.00\r\n";
    const Case cases[] = {
        {"parameter missing", records({e2e::antpar_record("HEIGHT", "0", "1.5")}), "",
         records({"PATHLEN parameter missing in Ant\\ANTPAR.TXT"})},
        {"faulty record", normal, "100.0 0 0 dB 0 rad\r\n",
         first_echo + records({e2e::pad("100.0 0 0 dB 0 rad", 200),
                               "ERROR IN FILE " + e2e::pad("Ant\\0010.DAT", 60),
                               "LINE NUMBER IS            1"})},
        {"different frequency", normal, "100.1 0 0 dB 0 deg\r\n",
         first_echo + "   1   100.100     0.00000000     0.00000000      1.50      1.00\r\n" +
             records({"List of frequencies differs in: " + e2e::pad("Ant\\0010.DAT", 80)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        t.write("ant/antpar.txt", c.antpar);
        t.write("ant/0000.dat", e2e::measurement_file(at_level("0", "0")));
        if (!c.second_file.empty()) t.write("ant/0010.dat", c.second_file);
        const auto run = run_kolva(t.path(), "Ant\n");
        EXPECT_EQ(run.console, e2e::prompt_text() + c.after_prompt);
    }
}

TEST(e2eDiscovery, ExistingLowerCaseOutputFileIsReplaced) {
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(at_level("0", "0")));
    t.write("ANT/cmplxamp.txt", std::string(5000, 'x'));
    const auto expected = e2e::expect_run("ANT", 0.0, {{0.0, 1.5, at_level("0", "0")}});
    const auto run = run_kolva(t.path(), "ANT\n");
    EXPECT_EQ(run.console, expected.console("ANT"));
    const auto files = e2e::snapshot(t.path() + "/ANT");
    EXPECT_EQ(files.size(), 3u); // ANTPAR.TXT, 0000.DAT and the one output file
    EXPECT_EQ(t.read("ANT/cmplxamp.txt"), expected.cmplxamp);
}

// The height pass: which sweeps are made and which names each tries, as
// worked from HEIGHT and its step. Every case has an angle file 0000.DAT at
// HEIGHT, and (when height files are read) a height file at angle 0 and
// HEIGHT as its twin for the calibration.
TEST(e2eDiscovery, HeightPassSweepsFromGroundInStepsBelowTwelveTimesHeight) {
    struct File {
        std::string name;
        std::string content;
    };
    struct Case {
        const char* what;
        std::string step;
        std::string height;
        std::vector<File> files;
        std::vector<e2e::Series> angles;
        std::vector<e2e::Series> heights;
    };
    const auto data = [](int level) {
        const std::string n = std::to_string(level);
        return at_level("-" + n, n);
    };
    const auto file = [&](std::string name, int level) {
        return File{std::move(name), e2e::measurement_file(data(level))};
    };
    const auto never_read = [](std::string name) { return File{std::move(name), kFaulty}; };
    const Case cases[] = {
        {"step 0: height files are never read",
         "0",
         "1.5",
         {file("0000.DAT", 0), never_read("000H015M.DAT"), never_read("000H000M.DAT")},
         {{0.0, 1.5, data(0)}},
         {}},
        // HEIGHT 2.0 m, step 5 dm: sweeps at 000, 005, 010, 015 and 020; 025
        // is not below 24 and is never tried, nor is angle 360 or a height
        // off the steps. Series come by height, then angle.
        {"sweeps at 0, 5, 10, 15 and 20 decimetres",
         "5",
         "2.0",
         {file("0000.DAT", 0), file("3590.DAT", 1), file("000H020M.DAT", 7),
          file("359H010M.DAT", 6), file("000H005M.DAT", 5), file("090H000M.DAT", 4),
          file("000H000M.DAT", 2), never_read("000H025M.DAT"), never_read("000H003M.DAT"),
          never_read("360H000M.DAT"), never_read("3600.DAT")},
         {{0.0, 2.0, data(0)}, {359.0, 2.0, data(1)}},
         {{0.0, 0.0, data(2)},
          {90.0, 0.0, data(4)},
          {0.0, 0.5, data(5)},
          {359.0, 1.0, data(6)},
          {0.0, 2.0, data(7)}}},
        // Step 4: the height after the sweep at 20 is 24, exactly twelve
        // times HEIGHT, which is not below it.
        {"a height of exactly twelve times HEIGHT is not swept",
         "4",
         "2.0",
         {file("0000.DAT", 0), file("000H020M.DAT", 1), file("000H016M.DAT", 2),
          never_read("000H024M.DAT")},
         {{0.0, 2.0, data(0)}},
         {{0.0, 1.6, data(2)}, {0.0, 2.0, data(1)}}},
        {"HEIGHT 0 with a positive step: only the sweep at ground level",
         "5",
         "0.0",
         {file("0000.DAT", 0), file("000H000M.DAT", 9), never_read("000H005M.DAT")},
         {{0.0, 0.0, data(0)}},
         {{0.0, 0.0, data(9)}}},
        // 1000 decimetres do not fit three digits: the first character of
        // the height field is the one after "9".
        {"heights of 100 metres and more",
         "100",
         "90.0",
         {file("0000.DAT", 0), file("000H900M.DAT", 1), file("090H:00M.DAT", 2),
          never_read("000H;00M.DAT")},
         {{0.0, 90.0, data(0)}},
         {{0.0, 90.0, data(1)}, {90.0, 100.0, data(2)}}},
        // From 1700 decimetres on the first character is a letter, which a
        // DOS file name holds in either case: "a" is the "A" of 1700.
        {"a height letter in lower case on disk",
         "100",
         "150.0",
         {file("0000.DAT", 0), file("000H?00M.DAT", 1), file("000ha00m.dat", 2),
          file("045hb00m.dat", 3)},
         {{0.0, 150.0, data(0)}},
         {{0.0, 150.0, data(1)}, {0.0, 170.0, data(2)}}},
        // At 4900 decimetres the formed name holds "a" (code 48 + 49); the
        // file named with "A" is found by it too, and so read twice: at
        // 1700 and at 4900 decimetres.
        {"a formed name in lower case finds the upper-case file",
         "100",
         "410.0",
         {file("0000.DAT", 0), file("000HY00M.DAT", 1), file("000HA00M.DAT", 2)},
         {{0.0, 410.0, data(0)}},
         {{0.0, 170.0, data(2)}, {0.0, 410.0, data(1)}, {0.0, 490.0, data(2)}}},
        // Code 196 stands for 14800 decimetres. Above 127 the code page's
        // letters have no case partner: the name formed at 18000
        // decimetres (code 228) does not find it.
        {"a height character above 127 matches only itself",
         "10",
         "1501.0",
         {file("0000.DAT", 0),
          file("000H\xc6"
               "10M.DAT",
               1),
          file("000H\xc4"
               "00M.DAT",
               2)},
         {{0.0, 1501.0, data(0)}},
         {{0.0, 1480.0, data(2)}, {0.0, 1501.0, data(1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Names the Windows build cannot see as these bytes: a Windows file
        // name cannot hold "?" (the height field of 1500 decimetres), and
        // Wine shows a host name as UTF-8, which a lone byte above 127 is
        // not (tests/wine/ has the code page's letters).
        if (e2e::under_wine() && std::any_of(c.files.begin(), c.files.end(), [](const File& f) {
                return std::any_of(f.name.begin(), f.name.end(), [](char ch) {
                    return ch == '?' || static_cast<unsigned char>(ch) > 127;
                });
            })) {
            continue;
        }
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", c.step, c.height));
        for (const File& f : c.files) t.write("ANT/" + f.name, f.content);
        e2e::expect_run_matches(t, e2e::expect_run("ANT", 0.0, c.angles, c.heights));
    }
}

TEST(e2eDiscovery, DirectoryWithAMeasurementFileNameIsSkipped) {
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", e2e::measurement_file(at_level("0", "0")));
    t.mkdir("ANT/0010.DAT");
    t.write("ANT/0020.DAT", e2e::measurement_file(at_level("-1", "1")));
    const auto expected = e2e::expect_run(
        "ANT", 0.0, {{0.0, 1.5, at_level("0", "0")}, {2.0, 1.5, at_level("-1", "1")}});
    const auto run = run_kolva(t.path(), "ANT\n");
    EXPECT_EQ(run.console, expected.console("ANT"));
}

TEST(e2eDiscovery, FileWithoutDataRecordsIsStillASeries) {
    TempDir t;
    t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
    t.write("ANT/0000.DAT", "");
    t.write("ANT/0010.DAT", e2e::measurement_file(at_level("-3", "30")));
    t.write("ANT/0020.DAT", "\r\n   \r\n");
    const auto expected = e2e::expect_run(
        "ANT", 0.0, {{0.0, 1.5, {}}, {1.0, 1.5, at_level("-3", "30")}, {2.0, 1.5, {}}});
    e2e::expect_run_matches(t, expected);
}

TEST(e2eDiscovery, HundredAndFirstFileStopsTheRun) {
    const std::string too_many = "Too many files (angles) MAXAZ=         100";
    {
        // 101 angle files without data: nothing is echoed before the message.
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
        for (int a = 0; a <= 100; ++a) t.write("ANT/" + angle_name(a * 30), "");
        const auto run = run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(run.console, e2e::prompt_text() + records({too_many}));
        EXPECT_FALSE(t.exists("ANT/CMPLXAMP.TXT"));
    }
    {
        // The 101st file is a height file; it is counted before it is read.
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "5", "1.5"));
        for (int a = 0; a < 100; ++a) t.write("ANT/" + angle_name(a), "");
        t.write("ANT/000H010M.DAT", kFaulty);
        const auto run = run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(run.console, e2e::prompt_text() + records({too_many}));
    }
    {
        // The first hundred had data and were accepted.
        TempDir t;
        t.write("ANT/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "1.5"));
        std::string echo;
        for (int a = 0; a <= 100; ++a) {
            t.write("ANT/" + angle_name(a), e2e::measurement_file({{"100.0", "0", "0"}}));
            if (a < 100) {
                echo += e2e::integer(1, 4) + e2e::fixed(100.0, 10, 3) + e2e::fixed(0.0, 15, 8) +
                        e2e::fixed(0.0, 15, 8) + e2e::fixed(1.5, 10, 2) +
                        e2e::fixed(a / 10.0, 10, 2) + "\r\n";
            }
        }
        const auto run = run_kolva(t.path(), "ANT\n");
        EXPECT_EQ(run.console, e2e::prompt_text() + echo + records({too_many}));
    }
}

} // namespace
