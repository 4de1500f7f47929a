// The received levels of an antenna directory read by the run's own phases,
// and how a run ends, against directories written here from a formula.
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "kolva/driver.hpp"
#include "kolva/measured.hpp"
#include "kolva/run_ending.hpp"
#include "support/console_capture.hpp"
#include "support/e2e.hpp"

namespace {

// A pattern with its level in whole thousandths of a dB, as the receiver
// writes them: -20 dB at boresight, falling as cos^2 of the angle, and
// 0.5 dB less for every 10 MHz above 140 MHz.
constexpr double frequencies[] = {140.0, 150.0, 160.0};
constexpr int angles_tenths[] = {0, 900, 1800, 2700, 3150};

double formula_db(double angle_deg, double mhz) {
    const double c = std::cos(angle_deg * M_PI / 180.0);
    return -20.0 + 10.0 * std::log10(0.05 + 0.95 * c * c) - 0.05 * (mhz - 140.0);
}

std::string milli(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::round(db * 1000.0) / 1000.0);
    return text;
}

void write_antenna(const e2e::TempDir& t, const std::string& name, int bad_record_in = -1) {
    t.write(name + "/ANTPAR.TXT", e2e::antpar_file("0.0", "0", "2.0"));
    for (const int tenths : angles_tenths) {
        std::vector<e2e::Sample> samples;
        for (const double f : frequencies) {
            samples.push_back({milli(f).substr(0, 5), milli(formula_db(tenths / 10.0, f)), "10.0"});
        }
        std::string file = e2e::measurement_file(samples);
        if (tenths == bad_record_in) file += "150.0 0 -20.0 dx 10.0 deg\r\n";
        char stem[16];
        std::snprintf(stem, sizeof stem, "/%04d.DAT", tenths);
        t.write(name + stem, file);
    }
}

TEST(MeasuredLevels, AreTheFilesDecibelsPerSeriesAndFrequency) {
    e2e::TempDir t;
    write_antenna(t, "ANT");
    const kolva::MeasuredReading r = kolva::read_measured(t.path() + "/ANT");
    ASSERT_TRUE(r.levels) << r.message;
    const kolva::MeasuredLevels& m = *r.levels;
    ASSERT_EQ(m.frequency_mhz.size(), std::size(frequencies));
    ASSERT_EQ(m.angle_series, std::size(angles_tenths));
    ASSERT_EQ(m.angle_deg.size(), std::size(angles_tenths));
    for (std::size_t j = 0; j < std::size(frequencies); ++j) {
        EXPECT_EQ(m.frequency_mhz[j], frequencies[j]);
        for (std::size_t k = 0; k < std::size(angles_tenths); ++k) {
            EXPECT_EQ(m.angle_deg[k], angles_tenths[k] / 10.0);
            const double expected =
                std::round(formula_db(angles_tenths[k] / 10.0, frequencies[j]) * 1000.0) / 1000.0;
            EXPECT_NEAR(m.level_db(j, k), expected, 1e-9) << j << ' ' << k;
        }
    }
}

// The name is looked up in its folder, as at kolva's prompt there: a long
// path to a short name is read, and the current directory is as it was.
TEST(MeasuredLevels, AreReadInTheFolderThatHoldsTheDirectory) {
    e2e::TempDir t;
    const std::string deep = std::string(40, 'd') + "/" + std::string(40, 'e');
    write_antenna(t, deep + "/ANT");
    const auto before = std::filesystem::current_path();
    const kolva::MeasuredReading r = kolva::read_measured(t.path() + "/" + deep + "/ANT/");
    EXPECT_TRUE(r.levels) << r.message;
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(kolva::read_measured(t.path() + "/nowhere/ANT").message,
              "cannot enter " + t.path() + "/nowhere: No such file or directory");
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(MeasuredLevels, AStoppedReadingGivesTheRunsOwnWords) {
    e2e::TempDir t;
    write_antenna(t, "ANT", 1800);
    const kolva::MeasuredReading r = kolva::read_measured(t.path() + "/ANT");
    ASSERT_FALSE(r.levels);
    // The faulty record is the fourth of 1800's file: the reader shows it,
    // then the run names the file and the record.
    const std::string line = e2e::text_and_int("LINE NUMBER IS ", 4);
    EXPECT_EQ(r.message, "150.0 0 -20.0 dx 10.0 deg / ERROR IN FILE ANT\\1800.DAT / " +
                             line.substr(line.find_first_not_of(' ')));

    const kolva::MeasuredReading missing = kolva::read_measured(t.path() + "/NONE");
    ASSERT_FALSE(missing.levels);
    EXPECT_EQ(missing.message, "COULD NOT FIND FILE:NONE\\ANTPAR.TXT");

    EXPECT_EQ(kolva::read_measured(std::string(69, 'a')).message, "Directory name too long");
    EXPECT_FALSE(kolva::read_measured("A B").levels);
}

// The dialogue's ending beside its console: the same bytes as the program's
// run, and the kind of end that the text shows.
TEST(RunEnding, TellsOkStopAndReportWithTheConsoleUnchanged) {
    e2e::TempDir t;
    write_antenna(t, "GOOD");
    write_antenna(t, "BAD", 900);
    write_antenna(t, "RO");
    t.write("RO/CMPLXAMP.TXT", "old");
    ::chmod((t.path() + "/RO/CMPLXAMP.TXT").c_str(), 0444);
    struct Case {
        std::string dir;
        kolva::RunEnding::Kind kind;
        std::string words_start;
    };
    const Case cases[] = {
        {"GOOD", kolva::RunEnding::Kind::ok, "OK"},
        {"BAD", kolva::RunEnding::Kind::stopped, "150.0 0 -20.0 dx 10.0 deg / ERROR IN FILE"},
        {"RO", kolva::RunEnding::Kind::reported, "*ERR* IO-30 "},
    };
    for (const Case& c : cases) {
        const std::string typed = t.path() + "/" + c.dir + "\n";
        testing_support::ConsoleCapture plain(typed);
        kolva::run_on(plain.console());
        testing_support::ConsoleCapture watched(typed);
        const kolva::RunEnding ending = kolva::run_dialogue(watched.console());
        const std::string text = watched.output();
        EXPECT_EQ(text, plain.output()) << c.dir;
        EXPECT_EQ(ending.kind, c.kind) << c.dir;
        EXPECT_TRUE(kolva::ending_words(ending, text).starts_with(c.words_start))
            << c.dir << ": " << kolva::ending_words(ending, text);
    }
}

} // namespace
