// kolva-batch through the built binary on a production line of copies of
// the example antenna: some turned on the turntable so that their peak
// leaves the datasheet's window (or stays in it across 0 degrees), one
// with a strong reflection at one frequency, one with a faulty record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/stat.h>

#include "batch_binary.hpp"

namespace {

using batch_test::run_batch;
using batch_test::summary_rows;
namespace fs = std::filesystem;

const fs::path example = fs::path(KOLVA_SOURCE_DIR) / "examples" / "DIPOLE";
constexpr int units = 300;
constexpr int frequencies = 5; // the example's

std::string unit_dir(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "P%03d/DIPOLE", i);
    return name;
}

// What was done to a unit, and so what its verdict must be.
enum class Variant { plain, turned_20, turned_350, reflection_140, faulty_record };

Variant variant_of(int i) {
    if (i == 150) return Variant::faulty_record;
    if (i == 101) return Variant::reflection_140;
    if (i % 50 == 7) return Variant::turned_20;
    if (i % 50 == 13) return Variant::turned_350;
    return Variant::plain;
}

// The turntable turned by `degrees`: every angle file moves to the angle
// that many degrees further on.
void turn(const fs::path& dir, int degrees) {
    const fs::path moved = dir.string() + ".turned";
    fs::create_directory(moved);
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.size() == 8 && name.ends_with(".DAT")) {
            const int tenths = (std::stoi(name.substr(0, 4)) + degrees * 10) % 3600;
            char to[16];
            std::snprintf(to, sizeof to, "%04d.DAT", tenths);
            fs::rename(e.path(), moved / to);
        }
    }
    for (const auto& e : fs::directory_iterator(moved))
        fs::rename(e.path(), dir / e.path().filename());
    fs::remove(moved);
}

// The first record (140 MHz) of `file` raised by `db`.
void raise_first_record(const fs::path& file, double db) {
    std::string text = e2e::read_file(file.string());
    const std::size_t at = text.find(" 0 ") + 3, end = text.find(" dB");
    char level[32];
    std::snprintf(level, sizeof level, "%.3f", std::stod(text.substr(at, end - at)) + db);
    text.replace(at, end - at, level);
    std::ofstream(file, std::ios::binary) << text;
}

void make_unit(const fs::path& dir, Variant v) {
    fs::create_directories(dir.parent_path());
    fs::copy(example, dir);
    switch (v) {
    case Variant::plain:
        break;
    case Variant::turned_20:
        turn(dir, 20);
        break;
    case Variant::turned_350:
        turn(dir, 350);
        break;
    case Variant::reflection_140:
        raise_first_record(dir / "1800.DAT", 25);
        break;
    case Variant::faulty_record:
        std::ofstream(dir / "0100.DAT", std::ios::app | std::ios::binary)
            << "150.0 0 -19.190 dx 93.17 deg\r\n";
        break;
    }
}

// Where the unit's peak is, by how it was made: the example's dipole peaks
// at 0 degrees (its pattern is symmetric about the turntable's zero), a
// turned unit that many degrees on, and the reflection, 25 dB above the
// pattern at 180 degrees, is the peak of its one frequency (140 MHz, the
// first).
double expected_peak_deg(Variant v, int j) {
    if (v == Variant::turned_20) return 20;
    if (v == Variant::turned_350) return 350;
    if (v == Variant::reflection_140 && j == 0) return 180;
    return 0;
}

double circular_distance(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// A plain kolva run on a fresh copy of a unit, from the folder that holds
// it, as an operator would type its name: its console and CMPLXAMP.TXT.
struct PlainRun {
    std::string console, cmplxamp;
};

PlainRun plain_run(const fs::path& unit) {
    e2e::TempDir t;
    fs::create_directory(fs::path(t.path()) / "DIPOLE");
    for (const auto& e : fs::directory_iterator(unit)) {
        const std::string name = e.path().filename().string();
        if (name != "CMPLXAMP.TXT" && name != "kolva.log")
            fs::copy(e.path(), fs::path(t.path()) / "DIPOLE" / name);
    }
    const e2e::Outcome o = e2e::run_kolva(t.path(), "DIPOLE\n");
    return {o.console, e2e::read_file(t.path() + "/DIPOLE/CMPLXAMP.TXT")};
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(Batch, AProductionLine) {
    e2e::TempDir t;
    const fs::path root = t.path();
    std::vector<std::string> args = {"--limits", "limits.csv",  "--summary", "summary.csv",
                                     "--report", "report.html", "-j",        "4"};
    for (int i = 0; i < units; ++i) {
        make_unit(root / unit_dir(i), variant_of(i));
        args.push_back(unit_dir(i));
    }
    // A window of 15 degrees either side of boresight, across 0/360.
    t.write("limits.csv", "figure,min,max\npeak_deg,-15,15\n");
    const batch_test::Outcome o = run_batch(t.path(), args);
    ASSERT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err.find('\r'), std::string::npos) << "a progress line without a terminal";

    const auto rows = summary_rows(t.read("summary.csv"));
    ASSERT_EQ(rows.size(), std::size_t(units * frequencies));
    const PlainRun plain = plain_run(example);
    for (int i = 0; i < units; ++i) {
        SCOPED_TRACE(unit_dir(i));
        const fs::path dir = root / unit_dir(i);
        const Variant v = variant_of(i);
        for (int j = 0; j < frequencies; ++j) {
            const auto& row = rows[std::size_t(i * frequencies + j)];
            ASSERT_EQ(row.at("directory"), unit_dir(i));
            if (v == Variant::faulty_record) {
                EXPECT_EQ(row.at("status"), "stopped");
                EXPECT_EQ(row.at("verdict"), "fail");
                EXPECT_EQ(row.at("peak_deg"), "");
                EXPECT_TRUE(row.at("failed").starts_with("150.0 0 -19.190 dx 93.17 deg / "
                                                         "ERROR IN FILE DIPOLE\\0100.DAT / "
                                                         "LINE NUMBER IS"))
                    << row.at("failed");
                continue;
            }
            EXPECT_EQ(row.at("status"), "ok");
            const double peak = std::stod(row.at("peak_deg"));
            EXPECT_LE(circular_distance(peak, expected_peak_deg(v, j)), 0.05) << peak;
            const bool inside = circular_distance(expected_peak_deg(v, j), 0) <= 15;
            EXPECT_EQ(row.at("verdict"), inside ? "pass" : "fail") << j;
            EXPECT_EQ(row.at("failed"), inside ? "" : "peak_deg [-15, 15]: " + row.at("peak_deg"));
        }
        // The frequencies of the example, from its first file.
        EXPECT_EQ(rows[std::size_t(i * frequencies)].at("frequency_mhz"), "140");
        EXPECT_EQ(rows[std::size_t(i * frequencies + 4)].at("frequency_mhz"), "160");

        // The unit's files: kolva's own output and console, nothing else new.
        std::set<std::string> expected_names = names_in(example);
        expected_names.insert("kolva.log");
        if (v != Variant::faulty_record) expected_names.insert("CMPLXAMP.TXT");
        EXPECT_EQ(names_in(dir), expected_names);
        const PlainRun own = v == Variant::plain ? plain : plain_run(dir);
        EXPECT_EQ(e2e::read_file((dir / "kolva.log").string()), own.console);
        if (v != Variant::faulty_record) {
            EXPECT_EQ(e2e::read_file((dir / "CMPLXAMP.TXT").string()), own.cmplxamp);
        }
    }
    // The units turned by 20 degrees, the reflection and the faulty record fail.
    const int failing = units / 50 + 2;
    EXPECT_EQ(o.err, "kolva-batch: " + std::to_string(units - failing) + " of " +
                         std::to_string(units) + " units passed\n");
    EXPECT_NE(t.read("report.html").find("Yield: " + std::to_string(units - failing) + " of 300"),
              std::string::npos);
}

TEST(Batch, ExitStatusAndTheLimitsFile) {
    e2e::TempDir t;
    for (int i = 0; i < 3; ++i) make_unit(fs::path(t.path()) / unit_dir(i), Variant::plain);
    t.write("ok.csv", "peak_deg,355,5\npeak_db,,\n");
    t.write("bad.csv", "figure,min,max\npeak_deg,-5,5\nbeamwidth,1,2\n");
    const std::vector<std::string> dirs = {unit_dir(0), unit_dir(1), unit_dir(2)};
    std::vector<std::string> args = {"--limits", "ok.csv"};
    args.insert(args.end(), dirs.begin(), dirs.end());
    // A link planted under the log's name is replaced, never written through.
    t.write("outside.txt", "not a log");
    fs::create_symlink("../../outside.txt", fs::path(t.path()) / unit_dir(2) / "kolva.log");
    const batch_test::Outcome good = run_batch(t.path(), args);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(t.read("outside.txt"), "not a log");
    EXPECT_TRUE(
        fs::is_regular_file(fs::symlink_status(fs::path(t.path()) / unit_dir(2) / "kolva.log")));
    EXPECT_EQ(summary_rows(good.out).size(), 3u * frequencies) << "the summary on standard output";

    // A faulty limits file is named with its line, and no unit runs.
    fs::remove(fs::path(t.path()) / unit_dir(1) / "CMPLXAMP.TXT");
    args[1] = "bad.csv";
    const batch_test::Outcome bad = run_batch(t.path(), args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.starts_with("kolva-batch: bad.csv line 3: no figure 'beamwidth'"))
        << bad.err;
    EXPECT_FALSE(t.exists(unit_dir(1) + "/CMPLXAMP.TXT"));

    struct Usage {
        std::vector<std::string> args;
        const char* error;
    };
    const Usage usages[] = {
        {{}, "no antenna directory given"},
        {{"-j", "0", "X"}, "-j: expected a number of units"},
        {{"--frobnicate", "X"}, "unknown option '--frobnicate'"},
        {{"--limits"}, "--limits: needs a value"},
        {{"--limits", "missing.csv", "X"},
         "missing.csv: cannot read the limits file: No such file or directory"},
        // A FIFO is refused at once, never waited on for a writer.
        {{"--limits", "fifo.csv", "X"}, "fifo.csv: cannot read the limits file: not a regular"},
        {{"--limits", ".", "X"}, ".: cannot read the limits file: not a regular file"},
    };
    ASSERT_EQ(::mkfifo((fs::path(t.path()) / "fifo.csv").c_str(), 0644), 0);
    for (const Usage& u : usages) {
        const batch_test::Outcome o = run_batch(t.path(), u.args);
        EXPECT_EQ(o.status, 2) << u.error;
        EXPECT_NE(o.err.find(u.error), std::string::npos) << o.err;
    }
    // A missing directory is a unit that fails its run, in kolva's words, and
    // is not made for the log; a folder that cannot be entered is refused.
    const batch_test::Outcome missing = run_batch(t.path(), {"P000/NOPE", "NOWHERE/DIPOLE"});
    EXPECT_EQ(missing.status, 1);
    const auto rows = summary_rows(missing.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("status"), "stopped");
    EXPECT_EQ(rows[0].at("failed"), "COULD NOT FIND FILE:NOPE\\ANTPAR.TXT");
    EXPECT_FALSE(t.exists("P000/NOPE"));
    EXPECT_EQ(rows[1].at("status"), "refused");
    EXPECT_EQ(rows[1].at("failed"), "cannot enter NOWHERE: No such file or directory");
}

// The gain of each unit by substitution against a reference measured with
// the same set-up: a unit that is the reference gives the table, one behind
// a 3 dB attenuator 3.00 dB less, and a limit on the gain judges them.
TEST(Batch, GainBySubstitution) {
    e2e::TempDir t;
    const fs::path root = t.path();
    fs::copy(example, root / "REF");
    fs::copy(example, root / "SAME");
    fs::copy(example, root / "ATT");
    for (const auto& e : fs::directory_iterator(root / "ATT")) {
        std::string text = e2e::read_file(e.path().string());
        std::string out;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at + 1);
            at = end + 1;
            const std::size_t db = line.find(" dB");
            if (e.path().extension() == ".DAT" && db != std::string::npos) {
                const std::size_t from = line.rfind(' ', db - 1) + 1;
                char level[32];
                std::snprintf(level, sizeof level, "%.3f",
                              std::stod(line.substr(from, db - from)) - 3.0);
                line = line.substr(0, from) + level + line.substr(db);
            }
            out += line;
        }
        std::ofstream(e.path(), std::ios::binary) << out;
    }
    // 2.0 dBi at 140 MHz rising by 0.01 dB a MHz.
    t.write("ref.csv", "frequency_mhz,gain_dbi\n140,2.0\n160,2.2\n");
    t.write("limits.csv", "gain_dbi,1,\n");
    const batch_test::Outcome o =
        run_batch(t.path(), {"--gain-reference", "REF", "--reference-gain", "ref.csv", "--limits",
                             "limits.csv", "SAME", "ATT"});
    EXPECT_EQ(o.status, 1) << o.err;
    const auto rows = summary_rows(o.out);
    ASSERT_EQ(rows.size(), 10u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double f = std::stod(rows[i].at("frequency_mhz"));
        const double table = 2.0 + (f - 140) * 0.01;
        const bool attenuated = i >= 5;
        EXPECT_NEAR(std::stod(rows[i].at("gain_dbi")), attenuated ? table - 3 : table, 0.0005);
        EXPECT_NEAR(std::stod(rows[i].at("gain_dbd")), (attenuated ? table - 3 : table) - 2.15,
                    0.0005);
        EXPECT_EQ(rows[i].at("verdict"), attenuated ? "fail" : "pass");
    }
    // A frequency outside the table: the unit fails there and says why; at
    // the frequencies inside it the gain is the table's, 2.0 dBi at 145 MHz
    // rising to 2.2 at 160.
    t.write("narrow.csv", "145,2\n160,2.2\n");
    const auto narrow = summary_rows(
        run_batch(t.path(), {"--gain-reference", "REF", "--reference-gain", "narrow.csv", "SAME"})
            .out);
    ASSERT_EQ(narrow.size(), 5u);
    EXPECT_EQ(narrow[0].at("gain_dbi"), "");
    EXPECT_EQ(narrow[0].at("verdict"), "fail");
    EXPECT_EQ(narrow[0].at("failed"), "no gain: 140 MHz is outside the reference's gain table "
                                      "narrow.csv (145 to 160 MHz)");
    for (std::size_t i = 1; i < narrow.size(); ++i) {
        const double f = std::stod(narrow[i].at("frequency_mhz"));
        EXPECT_NEAR(std::stod(narrow[i].at("gain_dbi")), 2.0 + (f - 145) * 0.2 / 15, 0.0005);
        EXPECT_EQ(narrow[i].at("verdict"), "pass") << narrow[i].at("failed");
    }
    EXPECT_EQ(run_batch(t.path(), {"--gain-reference", "REF", "SAME"}).status, 2);
    // A limit on the gain needs the reference.
    EXPECT_EQ(run_batch(t.path(), {"--limits", "limits.csv", "SAME"}).status, 2);
}

} // namespace
