// The real kolva-plot binary on measurements made in a temporary folder:
// the figures table (--figures) of patterns computed from formulas and of
// the shipped example antenna, series without data, a sector scan, a file
// whose line ends were converted to LF, and two measurements compared.
// Where a measurement goes through kolva first, it is the real kolva binary.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pattern/pattern_model.hpp"
#include "plot_binary.hpp"
#include "plot_support.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pattern_test;
using plot_test::run_plot;

const fs::path source = KOLVA_SOURCE_DIR;

const char figures_header[] = "frequency_mhz,peak_db,peak_deg,hpbw_deg,bw10_deg,front_to_back_db,"
                              "null_deg,null_db,ripple_db,centre_m,centre_deg,centre_rms_deg,"
                              "missing,method,modes,fnbw_deg,sidelobe_db,sidelobe_deg,"
                              "front_to_back_30_db,centre_se_m,centre_se_deg";

// A CSV table as rows of named fields.
using Row = std::map<std::string, std::string>;
std::vector<Row> parse_csv(const std::string& text, std::string* header = nullptr) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    if (header) *header = line;
    std::vector<std::string> names;
    std::stringstream h(line);
    for (std::string n; std::getline(h, n, ',');) names.push_back(n);
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        Row r;
        std::size_t start = 0;
        for (const std::string& n : names) {
            const std::size_t comma = line.find(',', start);
            r[n] =
                line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            start = comma == std::string::npos ? line.size() : comma + 1;
        }
        rows.push_back(r);
    }
    return rows;
}

std::optional<double> number(const Row& r, const std::string& name) {
    const std::string& v = r.at(name);
    if (v.empty()) return std::nullopt;
    return std::stod(v);
}

// The figures of a file written into `dir` under `name`, through the binary.
std::vector<Row> figures_of(const e2e::TempDir& dir, const std::string& name,
                            plot_test::Outcome* outcome = nullptr) {
    const plot_test::Outcome r = run_plot(dir.path(), {"--no-plots", "--figures", "-", name});
    EXPECT_EQ(r.status, 0) << r.err;
    if (outcome) *outcome = r;
    std::string header;
    const std::vector<Row> rows = parse_csv(r.out, &header);
    EXPECT_EQ(header, figures_header);
    return rows;
}

// The example antenna copied into dir/name, changed by `change`, and run
// through kolva.
void measured_example(const e2e::TempDir& dir, const std::string& name,
                      const std::function<void(const fs::path&)>& change = {}) {
    const fs::path to = fs::path(dir.path()) / name;
    fs::copy(source / "examples" / "DIPOLE", to);
    if (change) change(to);
    const e2e::Outcome o = e2e::run_kolva(dir.path(), name + "\n");
    ASSERT_EQ(o.exit_status, 0);
    ASSERT_TRUE(o.console.ends_with("OK\r\n")) << o.console;
}

// ---- patterns from formulas -------------------------------------------

// Four shapes at four frequencies of one file, each with the phase of a
// centre 0.3 m towards 30 degrees; each column against the formula, with
// the bound of the angle step and the decimals of the table.
TEST(FiguresCommand, PatternsFromFormulas) {
    struct Case {
        double step, peak_deg, sector_half;
    };
    for (const Case c : {Case{10, 30, 0}, Case{5, 350, 0}, Case{10, 350, 60}, Case{5, 30, 50}}) {
        SCOPED_TRACE(::testing::Message()
                     << "step " << c.step << " peak " << c.peak_deg << " sector " << c.sector_half);
        std::vector<Model> models;
        const double mhz[] = {100, 200, 300, 400};
        for (std::size_t i = 0; i < 4; ++i) {
            Model m;
            m.shape = shapes()[i];
            m.peak_deg = c.peak_deg;
            m.mhz = mhz[i];
            models.push_back(m);
        }
        const std::vector<double> angles =
            c.sector_half > 0 ? sector(c.peak_deg, c.sector_half, c.step) : full_turn(c.step);
        e2e::TempDir dir;
        dir.write("MODEL.TXT", plot_test::cmplxamp_bytes(file_of(models, angles)));
        const std::vector<Row> rows = figures_of(dir, "MODEL.TXT");
        ASSERT_EQ(rows.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            const Model& m = models[i];
            const Row& r = rows[i];
            SCOPED_TRACE(m.shape.name);
            EXPECT_EQ(r.at("frequency_mhz"), std::to_string(static_cast<int>(mhz[i])));
            // Full turns pass the sampling check and are read from the
            // continuous pattern; sectors are read from the samples. These
            // shapes' nulls, filled 60 dB down, are not quite band-limited,
            // so the directions are held to the reconstruction's 0.05
            // degrees plus the table's two decimals.
            const bool modes = c.sector_half == 0;
            const double direction = modes ? 0.05 + 0.005 : 5e-3;
            EXPECT_EQ(r.at("method"), modes ? "modes" : "samples");
            EXPECT_NEAR(*number(r, "peak_db"), 20 * std::log10(m.magnitude(m.peak_deg)),
                        modes ? 0.01 : 5e-4);
            const double peak = *number(r, "peak_deg");
            if (m.shape.name == "cos") {
                EXPECT_NEAR(std::remainder(apart(peak, m.peak_deg), 180.0), 0, direction);
            } else if (m.shape.name != "constant") {
                EXPECT_NEAR(apart(peak, m.peak_deg), 0, direction);
            }
            for (const auto& [column, level] :
                 {std::pair("hpbw_deg", -10 * std::log10(2.0)), std::pair("bw10_deg", -10.0)}) {
                const ExpectedBeam want = expected_beam(m, angles, level, c.step);
                const std::optional<double> got = number(r, column);
                if (!want.width) {
                    EXPECT_FALSE(got) << column << " should be empty";
                } else {
                    ASSERT_TRUE(got) << column << " should be given";
                    // The continuous pattern's crossings, to the tolerance
                    // of the reconstruction; the samples' within their bound.
                    EXPECT_NEAR(*got, *want.width, modes ? 0.05 : want.tolerance + 5e-3) << column;
                }
            }
            double lowest = 0;
            for (const double a : angles) lowest = std::min(lowest, m.level_db(a));
            if (!modes) {
                EXPECT_FALSE(number(r, "front_to_back_db"));
                EXPECT_NEAR(*number(r, "null_db"), lowest, 5e-4);
                EXPECT_NEAR(m.level_db(*number(r, "null_deg")), lowest, 1e-3);
                EXPECT_NEAR(*number(r, "ripple_db"), -lowest, 5e-4);
            } else {
                // These shapes' nulls are filled 60 dB down by a floor that
                // no band of modes holds exactly: below -40 dB the level is
                // known only to be deep. Above it, to the reconstruction's
                // tolerance.
                const double back = m.level_db(peak + 180);
                if (back > -40) {
                    EXPECT_NEAR(*number(r, "front_to_back_db"), -back, 0.05);
                } else {
                    EXPECT_GE(*number(r, "front_to_back_db"), 40 - 1);
                }
                if (lowest > -40) {
                    EXPECT_NEAR(*number(r, "null_db"), lowest, 0.05);
                } else {
                    EXPECT_LE(*number(r, "null_db"), -40 + 1);
                    EXPECT_LE(m.level_db(*number(r, "null_deg")), -40 + 1);
                }
                EXPECT_EQ(*number(r, "ripple_db"), -*number(r, "null_db"));
            }
            EXPECT_NEAR(*number(r, "centre_m"), 0.3, 1e-3);
            EXPECT_NEAR(apart(*number(r, "centre_deg"), 30), 0, 0.5);
            EXPECT_LE(*number(r, "centre_rms_deg"), 1e-3);
            EXPECT_EQ(r.at("missing"), "0");
        }
    }
}

// ---- the example antenna ------------------------------------------------

// The generator puts the dipole's phase centre 0.25 m from the turntable
// axis, on the side that faces the transmitter at 0 degrees, where the
// dipole is broadside; its scatter moves the apparent centre by about 1.5
// cm.
TEST(FiguresCommand, ExampleAntennaPhaseCentre) {
    e2e::TempDir dir;
    measured_example(dir, "DIPOLE");
    const std::vector<Row> rows = figures_of(dir, "DIPOLE");
    ASSERT_EQ(rows.size(), 5u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.at("frequency_mhz"));
        EXPECT_NEAR(*number(r, "centre_m"), 0.25, 0.02);
        EXPECT_NEAR(apart(*number(r, "centre_deg"), 0), 0, 1.0);
        EXPECT_EQ(*number(r, "peak_deg"), 0);
        EXPECT_EQ(r.at("missing"), "0");
    }
}

// An angle file cut short: kolva stores zeros where it has no value, and
// kolva-plot takes them for what they are.
TEST(FiguresCommand, SeriesWithoutData) {
    e2e::TempDir dir;
    measured_example(dir, "DIPOLE", [](const fs::path& d) {
        // 0200.DAT (20 degrees) without its last two records, 155 and 160
        // MHz, and the height file at 0 degrees and 0.5 m without its last.
        for (const auto& [name, keep] : {std::pair("0200.DAT", 3), std::pair("000H005M.DAT", 4)}) {
            std::string bytes = e2e::read_file((d / name).string());
            std::size_t at = 0;
            for (int i = 0; i < keep; ++i) at = bytes.find('\n', at) + 1;
            std::ofstream((d / name).string(), std::ios::binary) << bytes.substr(0, at);
        }
    });
    plot_test::Outcome r;
    const std::vector<Row> rows = figures_of(dir, "DIPOLE", &r);
    // The height series are numbered after the 36 angle series, by height
    // and angle: 0.5 m at 0 degrees is series 37.
    EXPECT_NE(r.err.find("kolva-plot: no data in series 3 (angle 20) at 155-160 MHz, series 37 "
                         "(angle 0, height 0.5 m) at 160 MHz: left out of the figures and marked "
                         "in the plots\n"),
              std::string::npos)
        << r.err;
    std::vector<std::string> missing;
    for (const Row& row : rows) missing.push_back(row.at("missing"));
    EXPECT_EQ(missing, (std::vector<std::string>{"0", "0", "0", "1", "1"}));
    // Without it the centre is still where the generator put it.
    for (const Row& row : rows) EXPECT_NEAR(*number(row, "centre_m"), 0.25, 0.02);

    // The plots mark it; the values table says which.
    const plot_test::Outcome plots = run_plot(dir.path(), {"-o", "out", "DIPOLE"});
    ASSERT_EQ(plots.status, 0) << plots.err;
    const std::string polar = dir.read("out/polar-004-155MHz.svg");
    EXPECT_NE(polar.find("class=\"no-data\" data-angle=\"20\""), std::string::npos);
    EXPECT_EQ(dir.read("out/polar-003-150MHz.svg").find("class=\"no-data\""), std::string::npos);
    // The 35 measured angles are its dots.
    std::size_t dots = 0;
    for (std::size_t at = polar.find("class=\"sample\""); at != std::string::npos;
         at = polar.find("class=\"sample\"", at + 1)) {
        ++dots;
    }
    EXPECT_EQ(dots, 35u);
    // The height-gain line at 0 degrees lacks its point at 0.5 m at 160 MHz,
    // which is a cross instead.
    const std::string gain = dir.read("out/height-gain-005-160MHz.svg");
    const auto line = plot_test::attribute(gain, "data-angle=\"0\"", "points");
    ASSERT_TRUE(line);
    EXPECT_EQ(plot_test::points_of(*line).size(), 3u);
    EXPECT_NE(gain.find("class=\"no-data\""), std::string::npos);
    EXPECT_EQ(dir.read("out/height-gain-004-155MHz.svg").find("class=\"no-data\""),
              std::string::npos);
    int missing_rows = 0;
    for (const Row& v : parse_csv(dir.read("out/values.csv"))) {
        const bool no_data = (v.at("series") == "3" &&
                              (v.at("frequency_mhz") == "155" || v.at("frequency_mhz") == "160")) ||
                             (v.at("series") == "37" && v.at("frequency_mhz") == "160");
        EXPECT_EQ(v.at("missing"), no_data ? "1" : "0");
        if (no_data) {
            EXPECT_EQ(v.at("level_db"), "");
        }
        missing_rows += no_data;
    }
    EXPECT_EQ(missing_rows, 3);
    EXPECT_NE(dir.read("out/index.html").find("class=\"missing\""), std::string::npos);
}

// Angle files from 300 to 60 degrees only: the dipole's half-power points
// (about 40 degrees either side) are inside, its -10 dB points (about 70)
// and its back are not.
TEST(FiguresCommand, SectorScan) {
    e2e::TempDir dir;
    measured_example(dir, "DIPOLE", [](const fs::path& d) {
        for (int tenths = 700; tenths <= 2900; tenths += 100) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d.DAT", tenths);
            fs::remove(d / name);
        }
    });
    const std::vector<Row> rows = figures_of(dir, "DIPOLE");
    ASSERT_EQ(rows.size(), 5u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.at("frequency_mhz"));
        ASSERT_TRUE(number(r, "hpbw_deg"));
        EXPECT_GT(*number(r, "hpbw_deg"), 75);
        EXPECT_LT(*number(r, "hpbw_deg"), 90);
        EXPECT_FALSE(number(r, "bw10_deg"));
        EXPECT_FALSE(number(r, "front_to_back_db"));
        EXPECT_NEAR(*number(r, "centre_m"), 0.25, 0.02);
    }
}

// Line ends converted to LF: read all the same, said once, same figures.
TEST(FiguresCommand, LineEndsConvertedToLf) {
    e2e::TempDir dir;
    const std::string crlf = plot_test::example_file();
    std::string lf;
    for (const char ch : crlf) {
        if (ch != '\r') lf += ch;
    }
    dir.write("CRLF.TXT", crlf);
    dir.write("LF.TXT", lf);
    plot_test::Outcome a, b;
    const std::vector<Row> with_crlf = figures_of(dir, "CRLF.TXT", &a);
    const std::vector<Row> with_lf = figures_of(dir, "LF.TXT", &b);
    EXPECT_EQ(with_lf, with_crlf);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err.find("line feed"), std::string::npos);
    EXPECT_NE(b.err.find("kolva-plot: LF.TXT: the records end by a line feed alone, not by CR LF "
                         "as kolva writes them; read all the same\n"),
              std::string::npos)
        << b.err;
    // A file that mixes the two is refused, as before.
    std::string mixed = crlf;
    mixed.erase(mixed.find("\r\n", 100), 1);
    dir.write("MIXED.TXT", mixed);
    const plot_test::Outcome m = run_plot(dir.path(), {"--no-plots", "MIXED.TXT"});
    EXPECT_EQ(m.status, 1);
    EXPECT_NE(m.err.find("ended by a line feed alone, not by CR LF"), std::string::npos);
}

// ---- two measurements ---------------------------------------------------

double db_field(const std::string& record) {
    std::istringstream in(record);
    std::string mhz, zero, db;
    in >> mhz >> zero >> db;
    return std::stod(db);
}

// The example against itself with 0400.DAT (40 degrees) 6 dB stronger in the
// second and 3500.DAT left out of it. Both are antenna directories, so they
// are compared at the levels their measurement files hold: the first less
// the second is -6 dB at 40 degrees and 0 everywhere else.
TEST(FiguresCommand, CompareTwoMeasurements) {
    e2e::TempDir dir;
    measured_example(dir, "A");
    measured_example(dir, "B", [](const fs::path& d) {
        std::istringstream in(e2e::read_file((d / "0400.DAT").string()));
        std::string out;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const double db = db_field(line);
            const std::size_t at = line.find(" dB");
            const std::size_t start = line.rfind(' ', at - 1) + 1;
            char field[32];
            std::snprintf(field, sizeof field, "%.3f", db + 6.0);
            out += line.substr(0, start) + field + line.substr(at) + "\r\n";
        }
        std::ofstream((d / "0400.DAT").string(), std::ios::binary) << out;
        fs::remove(d / "3500.DAT");
    });
    const plot_test::Outcome r = run_plot(dir.path(), {"-o", "out", "A", "--compare", "B"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("kolva-plot: left out of the comparison: angle 350 only in A\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Compared with B/CMPLXAMP.TXT: 5 frequencies at 35 angles\n"),
              std::string::npos)
        << r.out;
    const std::regex point("class=\"difference-point\" data-angle=\"([0-9.]+)\" "
                           "data-db=\"(-?[0-9.]+)\"");
    for (const char* name : {"difference-001-140MHz.svg", "difference-005-160MHz.svg"}) {
        const std::string svg = dir.read(std::string("out/") + name);
        std::map<double, double> diff;
        for (std::sregex_iterator it(svg.begin(), svg.end(), point), end; it != end; ++it) {
            diff[std::stod((*it)[1])] = std::stod((*it)[2]);
        }
        ASSERT_EQ(diff.size(), 35u) << name;
        for (const auto& [angle, db] : diff) {
            // The file's levels have three decimals.
            EXPECT_NEAR(db, angle == 40 ? -6 : 0, 2e-3) << name << " " << angle;
        }
    }
    EXPECT_TRUE(dir.exists("out/compare-003-150MHz.svg"));
    const std::string index = dir.read("out/index.html");
    EXPECT_NE(index.find("<h2>Compared with B</h2>"), std::string::npos);
    EXPECT_EQ(std::count(index.begin(), index.end(), '\n') > 0, true);
    // Two rows per frequency in the table of both sets of figures.
    const std::size_t table = index.find("<table class=\"comparison\">");
    ASSERT_NE(table, std::string::npos);
    const std::string body = index.substr(table, index.find("</table>", table) - table);
    std::size_t rows = 0;
    for (std::size_t at = body.find("<tr>"); at != std::string::npos;
         at = body.find("<tr>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 2u + 10u); // two header rows, two per frequency
}

// Nothing in common: exit 1, and no folder is made.
TEST(FiguresCommand, CompareWithNothingInCommon) {
    e2e::TempDir dir;
    std::string error;
    auto f = kolva_plot::read_cmplxamp(plot_test::example_file(), error);
    ASSERT_TRUE(f) << error;
    dir.write("A.TXT", plot_test::cmplxamp_bytes(*f));
    for (double& mhz : f->frequencies_mhz) mhz += 1;
    dir.write("B.TXT", plot_test::cmplxamp_bytes(*f));
    const plot_test::Outcome r = run_plot(dir.path(), {"-o", "out", "A.TXT", "--compare", "B.TXT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kolva-plot: left out of the comparison: 140 MHz, 145 MHz, 150 MHz, 155 "
                         "MHz, 160 MHz only in A.TXT; 141 MHz, 146 MHz, 151 MHz, 156 MHz, 161 MHz "
                         "only in B.TXT\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("kolva-plot: nothing in common with B.TXT: no frequency or no angle of "
                         "the angle series is in both\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(dir.exists("out"));
}

} // namespace
