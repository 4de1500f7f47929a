// kolva-plot's command line, run in-process: the CSV table of a small file
// worked out by hand, where the plots go, and what a wrong command line or a
// bad input gives.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/cli.hpp"
#include "plot_support.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the plot command in the test's own process and checks what it returns, prints and leaves on
// disk. Each test builds its input in a temporary folder, passes the arguments through one helper
// that captures both output streams, then compares exit status, text and files. Most inputs come
// from one small generated file whose expected table is worked out by hand, so a change to that
// file's values must be carried into the table and the missing-data line too. Exit status 0 means
// success, 2 a wrong command line and 1 an input or output folder that cannot be used.
struct Result {
    int status;
    std::string out, err;
};

// The arguments go in without a program name. Both streams are local, so a second call in the same
// test starts with empty text.
Result run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = kolva_plot::run_command(args, out, err);
    return {status, out.str(), err.str()};
}

// Two angle series at 2 m (0 and 22.5 degrees) and a height series at 1 m,
// at 140 and 99.25 MHz.
std::string small_file(std::string_view name = "ANT") {
    // The first record ends in the length of the name, right-aligned in five columns: ANT has
    // length 3, one digit, so 5 - 1 = 4 spaces come before it. Each frequency then has three real
    // and imaginary pairs, six numbers at five to a record, which is why the last imaginary part
    // stands alone on a second record.
    return e2e::records({
        "    3    2" + std::string(5 - std::to_string(name.size()).size(), ' ') +
            std::to_string(name.size()),
        std::string(name),
        " 140.0000000000  MHz",
        "   3.0000000000   4.0000000000   0.0000000000  -0.1000000000   0.0000000000",
        "   0.0000000000",
        "  99.2500000000  MHz",
        "  -1.0000000000   0.0000000000   0.0010000000   0.0000000000  -2.0000000000",
        "  -2.0000000000",
        "ANGLE VALUES:",
        "   0.0000000000  22.5000000000   0.0000000000",
        "HEIGHT VALUES:",
        "   2.0000000000   2.0000000000   1.0000000000",
    });
}

// |3+4i| = 5 is 13.979400 dB at 53.130102 degrees; -0.1i is -20 dB at -90;
// zero has neither; -1 is 0 dB at 180; 0.001 is -60 dB; |-2-2i| = 2.828 is
// 9.030900 dB at -135. The level is relative to the largest angle series of
// its frequency: 5 at 140 MHz (so -0.1i is 20 log10(0.1 / 5) = -33.979400),
// 1 at 99.25 MHz. The zero is the height series' missing data.
const std::string no_data_line = "kolva-plot: no data in series 3 (angle 0, height 1 m) at 140 "
                                 "MHz: left out of the figures and marked in the plots\n";

// The largest angle series at 99.25 MHz is 0 dB, so magnitude and level agree in those rows; only
// the 140 MHz rows tell the two columns apart, as in -20 - 13.979400 = -33.979400. A height series
// can lie above 0 dB, because the reference is taken from the angle series alone. The missing row
// keeps its commas around three empty fields.
const char small_table[] =
    "frequency_mhz,series,kind,angle_deg,height_m,magnitude_db,phase_deg,level_db,missing\n"
    "140,1,angle,0,2,13.979400,53.130102,0.000000,0\n"
    "140,2,angle,22.5,2,-20.000000,-90.000000,-33.979400,0\n"
    "140,3,height,0,1,,,,1\n"
    "99.25,1,angle,0,2,0.000000,180.000000,0.000000,0\n"
    "99.25,2,angle,22.5,2,-60.000000,0.000000,-60.000000,0\n"
    "99.25,3,height,0,1,9.030900,-135.000000,9.030900,0\n";

TEST(Command, TableToStandardOutput) {
    e2e::TempDir dir;
    dir.write("ANT/CMPLXAMP.TXT", small_file());
    const Result r = run({"--no-plots", "--csv", "-", dir.path() + "/ANT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, small_table);
    // The report goes to standard error, out of the table's way, with the
    // line that names the series without data.
    EXPECT_EQ(r.err, "Read " + dir.path() +
                         "/ANT/CMPLXAMP.TXT: 3 series (2 angle, 1 height) at 2 "
                         "frequencies\n" +
                         no_data_line);
    // The default plot folder lies inside the input directory, so --no-plots must leave that
    // directory without it.
    EXPECT_FALSE(dir.exists("ANT/plots"));
}

TEST(Command, TableToFileAndPlotsToDefaultFolder) {
    e2e::TempDir dir;
    dir.write("ANT/CMPLXAMP.TXT", small_file());
    const std::string ant = dir.path() + "/ANT";
    const Result r = run({ant, "--csv=" + dir.path() + "/table.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With the table going to a file, the report moves to standard output and only the
    // missing-data line stays on standard error.
    EXPECT_EQ(r.err, no_data_line);
    EXPECT_EQ(dir.read("table.csv"), small_table);
    EXPECT_EQ(r.out, "Read " + ant +
                         "/CMPLXAMP.TXT: 3 series (2 angle, 1 height) at 2 "
                         "frequencies\nWrote 2 polar, 2 phase and 2 height-gain plots, the "
                         "overlay and 4 plots of the figures against frequency\n"
                         "Wrote the table to " +
                         dir.path() + "/table.csv\nIndex: " + ant + "/plots/index.html\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ant + "/plots")) {
        names.push_back(e.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted before the comparison. In
    // byte order '-' comes before '.', which puts figures-*.svg ahead of figures.csv. Comparing
    // the whole list also catches a file too many.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "figures-beamwidths.svg", "figures-centre-distance.svg",
                         "figures-front-to-back.svg", "figures-peak-direction.svg", "figures.csv",
                         "height-gain-001-140MHz.svg", "height-gain-002-99.25MHz.svg", "index.html",
                         "overlay.svg", "phase-001-140MHz.svg", "phase-002-99.25MHz.svg",
                         "polar-001-140MHz.svg", "polar-002-99.25MHz.svg", "values.csv"}));
    // The page shows every plot and links both tables; the table in the
    // folder is the one written with --csv.
    const std::string index = dir.read("ANT/plots/index.html");
    for (const auto& n : names) {
        if (n.ends_with(".svg")) {
            EXPECT_NE(index.find("src=\"" + n + "\""), std::string::npos) << n;
        } else if (n.ends_with(".csv")) {
            EXPECT_NE(index.find("href=\"" + n + "\""), std::string::npos) << n;
        }
    }
    EXPECT_EQ(dir.read("ANT/plots/values.csv"), small_table);

    // The same file gives the same bytes.
    std::vector<std::string> first;
    // Read into memory before the second run, which writes to the same default folder; first[i]
    // belongs to names[i].
    for (const auto& n : names) first.push_back(dir.read("ANT/plots/" + n));
    ASSERT_EQ(run({ant}).status, 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(dir.read("ANT/plots/" + names[i]), first[i]) << names[i];
    }
}

TEST(Command, FileInputOutputFolderAndFloor) {
    e2e::TempDir dir;
    dir.write("in/data.txt", small_file());
    // The value -20 starts with a dash and must still be taken as the floor, not as an option.
    // Neither out nor out/deeper exists yet, so both levels have to be made.
    const Result r =
        run({"--floor", "-20", "-o", dir.path() + "/out/deeper", dir.path() + "/in/data.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = dir.read("out/deeper/polar-001-140MHz.svg");
    EXPECT_NE(svg.find("data-db=\"-10\""), std::string::npos);
    EXPECT_EQ(svg.find("data-db=\"-20\""), std::string::npos); // the centre is no ring
    EXPECT_NE(svg.find("centre -20 dB"), std::string::npos);

    // Without -o, a file's plots go to ./kolva-plots.
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder goes away.
    fs::current_path(dir.path());
    const Result here = run({"in/data.txt"});
    fs::current_path(before);
    EXPECT_EQ(here.status, 0) << here.err;
    EXPECT_TRUE(dir.exists("kolva-plots/index.html"));
}

TEST(Command, NothingToPlot) {
    e2e::TempDir dir;
    // An antenna without series or frequencies is valid input: the run succeeds and the table is
    // its header line alone.
    dir.write("E/CMPLXAMP.TXT",
              e2e::records({"    0    0    1", "E", "ANGLE VALUES:", "", "HEIGHT VALUES:", ""}));
    const Result r = run({"--csv", dir.path() + "/t.csv", dir.path() + "/E"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("t.csv"), "frequency_mhz,series,kind,angle_deg,height_m,magnitude_db,"
                                 "phase_deg,level_db,missing\n");
    EXPECT_NE(dir.read("E/plots/index.html").find("nothing to plot"), std::string::npos);
    // The page and its two tables, headers alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/E/plots"), {}), 3);
    EXPECT_EQ(dir.read("E/plots/figures.csv"),
              "frequency_mhz,peak_db,peak_deg,hpbw_deg,bw10_deg,front_to_back_db,null_deg,"
              "null_db,ripple_db,centre_m,centre_deg,centre_rms_deg,missing,method,modes,"
              "fnbw_deg,sidelobe_db,sidelobe_deg,front_to_back_30_db,centre_se_m,"
              "centre_se_deg\n");
}

TEST(Command, FileNameInAnyLetterCase) {
    e2e::TempDir dir;
    dir.write("A/cmplxamp.txt", small_file("LOWER"));
    dir.write("A/CmplxAmp.txt", small_file("MIXED"));
    // This name would sort ahead of the other two, since 'M' comes before 'm', so it would be
    // chosen if a matching beginning were enough.
    dir.write("A/CMPLXAMP.TXT.bak", small_file("BACKUP"));
    Result r = run({"--no-plots", "--csv", "-", dir.path() + "/A"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The first of the case variants in byte order.
    EXPECT_NE(r.err.find("/A/CmplxAmp.txt:"), std::string::npos) << r.err;

    dir.write("A/CMPLXAMP.TXT", small_file("EXACT"));
    // Without --csv - the report is on standard output, so the file name is looked for there this
    // time.
    r = run({"--no-plots", dir.path() + "/A"});
    EXPECT_NE(r.out.find("/A/CMPLXAMP.TXT:"), std::string::npos) << r.out;
}

TEST(Command, HelpAndVersion) {
    for (const char* arg : {"--help", "-h"}) {
        const Result r = run({arg});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.starts_with("Usage: kolva-plot [OPTIONS] DIR-or-FILE\n")) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const Result r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("kolva-plot ")) << r.out;
}

TEST(Command, WrongCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The last --floor value ends in a capital letter O, not a zero: a number followed by other
    // text is refused rather than read as -4.
    const Case cases[] = {
        {{}, "no antenna directory or CMPLXAMP.TXT given"},
        {{"a", "b"}, "more than one input given: 'b'"},
        {{"--frobnicate", "a"}, "unknown option '--frobnicate'"},
        {{"-x", "a"}, "unknown option '-x'"},
        {{"a", "--floor"}, "--floor: needs a value"},
        {{"--floor", "40", "a"},
         "--floor: expected a level below 0 dB, down to -100, such as -40: '40'"},
        {{"--floor=-120", "a"},
         "--floor: expected a level below 0 dB, down to -100, such as -40: '-120'"},
        {{"--floor", "-4O", "a"},
         "--floor: expected a level below 0 dB, down to -100, such as -40: '-4O'"},
        {{"--csv", "", "a"}, "--csv: empty file name"},
        {{"-o", "", "a"}, "--output: empty folder name"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "kolva-plot: " + c.message + "\nTry 'kolva-plot --help' for more information.\n");
    }
}

TEST(Command, BadInputs) {
    e2e::TempDir dir;
    dir.mkdir("EMPTY");
    std::string damaged = small_file();
    // The replacement is as wide as the 15-column field, so the columns after it stay in place.
    // The first match is the second field of the fourth record, hence columns 16-30 in the
    // expected message. If the field were no longer in the file, replace would throw and the test
    // would fail.
    damaged.replace(damaged.find("   4.0000000000"), 15, "***************");
    dir.write("BAD/CMPLXAMP.TXT", damaged);
    // An ordinary file takes the name that the last case gives as its output folder.
    dir.write("plots", "a file where the folder should go");
    dir.write("GOOD/CMPLXAMP.TXT", small_file());
    const std::string p = dir.path();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{p + "/MISSING"}, p + "/MISSING: no such file or directory"},
        {{p + "/EMPTY"},
         p + "/EMPTY: no CMPLXAMP.TXT in this directory (kolva writes it there "
             "at the end of a successful run)"},
        {{p + "/BAD"},
         p + "/BAD/CMPLXAMP.TXT record 4, columns 16-30: not a number: '***************'"},
        {{"-o", p + "/plots", p + "/GOOD"}, p + "/plots: exists and is not a folder"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        // The good file names its series without data before the folder fails.
        const std::string before = c.args.back() == p + "/GOOD" ? no_data_line : "";
        EXPECT_EQ(r.err, before + "kolva-plot: " + c.message + "\n");
    }
}

} // namespace
