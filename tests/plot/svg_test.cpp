// The plots: their points read back out of the SVG agree with the numbers of
// the file, and a real renderer draws every kind of plot, with the curves in
// their colours, the title in ink and nothing cut off at the edges.
#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "chart_axes.hpp"
#include "plot/analysis.hpp"
#include "plot/levels.hpp"
#include "plot/plots.hpp"
#include "plot/polar_frame.hpp"
#include "plot/text.hpp"
#include "plot_support.hpp"

namespace {

using kolva_plot::ComplexAmplitudeFile;

// The polar plot of frequency j with the figures kolva-plot gives it.
std::string polar(const ComplexAmplitudeFile& f, std::size_t j, double floor_db) {
    return kolva_plot::polar_svg(f, j, floor_db, kolva_plot::file_figures(f)[j]);
}

// A failed read is reported but does not stop the caller, which then gets an empty file instead of
// dereferencing nothing. A test that goes on to index frequencies or series therefore has to
// assert their count first.
ComplexAmplitudeFile example() {
    std::string error;
    auto f = kolva_plot::read_cmplxamp(plot_test::example_file(), error);
    EXPECT_TRUE(f) << error;
    return f.value_or(ComplexAmplitudeFile{});
}

// Reads one numeric attribute of the element that carries the marker. A missing attribute fails
// the test and yields NAN, and since no comparison with NAN holds, the checks built on the value
// fail too instead of passing by chance.
double number(const std::string& svg, const std::string& marker, const std::string& name) {
    const auto v = plot_test::attribute(svg, marker, name);
    EXPECT_TRUE(v) << marker << " " << name;
    return v ? std::stod(*v) : NAN;
}

// The frame's constants: the centre and the radius of the 0 dB ring.
struct Frame {
    double cx, cy, outer, floor_db;
    double radius(double db) const { return outer * std::max(0.0, db - floor_db) / -floor_db; }
    // The angle clockwise from the top, in [0, 360), and the radius of a point.
    std::pair<double, double> polar_of(std::pair<double, double> p) const {
        const double dx = p.first - cx, dy = cy - p.second;
        double a = std::atan2(dx, dy) * 180 / std::numbers::pi;
        if (a < 0) a += 360;
        return {a, std::hypot(dx, dy)};
    }
};

// The layout's frame, whose 0 dB ring the plot draws where it says.
Frame frame_of(const std::string& svg, double floor_db) {
    const kolva_plot::PolarFrame layout;
    const std::string ring = "class=\"ring\" data-db=\"0\"";
    EXPECT_NEAR(number(svg, ring, "cx"), layout.cx, 0.006);
    EXPECT_NEAR(number(svg, ring, "cy"), layout.cy, 0.006);
    EXPECT_NEAR(number(svg, ring, "r"), layout.outer, 0.006);
    return {layout.cx, layout.cy, layout.outer, floor_db};
}

// The centres of the circles of a class, in document order.
std::vector<std::pair<double, double>> circles(const std::string& svg, const std::string& cls) {
    std::vector<std::pair<double, double>> out;
    const std::regex c("<circle cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\" r=\"[0-9.]+\" class=\"" + cls +
                       "\"");
    for (std::sregex_iterator it(svg.begin(), svg.end(), c), end; it != end; ++it) {
        out.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    }
    return out;
}

// A beam whose magnitude is known in closed form: a raised cosine
// ((1 + cos(a - beta)) / 2)^p turned to beta, with the phase of a centre
// r metres off the axis. It is a finite trigonometric series, so that a
// full turn of enough angles determines it; its peak is at beta, and its
// half-power edges where ((1 + cos t) / 2)^(2p) = 1/2.
struct RaisedCosine {
    double beta_deg, p = 3, mhz = 1000, r_m = 0.2, towards_deg = 70;
    double level_db(double a) const {
        return 20 * p * std::log10((1 + std::cos((a - beta_deg) * std::numbers::pi / 180)) / 2);
    }
    double half_power_offset_deg() const {
        return std::acos(2 * std::pow(2.0, -1 / (2 * p)) - 1) * 180 / std::numbers::pi;
    }
    ComplexAmplitudeFile file(double step) const {
        ComplexAmplitudeFile f;
        f.directory = "BEAM";
        f.frequencies_mhz = {mhz};
        for (double a = 0; a < 360 - 1e-9; a += step) f.angles_deg.push_back(a);
        f.heights_m.assign(f.angles_deg.size(), 2);
        const double kr = 2 * std::numbers::pi * mhz / 299.8 * r_m;
        std::vector<std::complex<double>> row;
        for (const double a : f.angles_deg) {
            const double m = std::pow(10.0, level_db(a) / 20);
            row.push_back(std::polar(m, kr * std::cos((a - towards_deg) * std::numbers::pi / 180)));
        }
        f.amplitudes = {row};
        std::string error;
        auto back = kolva_plot::read_cmplxamp(plot_test::cmplxamp_bytes(f), error);
        EXPECT_TRUE(back) << error;
        return back.value_or(ComplexAmplitudeFile{});
    }
};

// The test's own model of the continuous pattern of a full turn of equally
// spaced complex samples, the first at 0 degrees: the trigonometric series
// of the orders up to (n - 1) / 2 through them, its coefficients the
// discrete Fourier transform of the samples.
struct TrigonometricSeries {
    std::vector<std::pair<int, std::complex<double>>> terms; // order, coefficient

    explicit TrigonometricSeries(const std::vector<std::complex<double>>& samples) {
        const int n = static_cast<int>(samples.size());
        for (int order = -(n - 1) / 2; order <= (n - 1) / 2; ++order) {
            std::complex<double> c = 0;
            for (int k = 0; k < n; ++k) {
                c += samples[static_cast<std::size_t>(k)] *
                     std::polar(1.0, -2 * std::numbers::pi * order * k / n);
            }
            terms.emplace_back(order, c / static_cast<double>(n));
        }
    }
    double magnitude(double angle_deg) const {
        std::complex<double> e = 0;
        for (const auto& [order, c] : terms) {
            e += c * std::polar(1.0, order * angle_deg * std::numbers::pi / 180);
        }
        return std::abs(e);
    }
    // The largest magnitude: the best of a 0.01 degree grid, refined by a
    // golden-section search over the grid steps either side of it.
    double peak() const {
        double best = 0;
        for (int i = 0; i < 36000; ++i) {
            if (magnitude(i / 100.0) > magnitude(best)) best = i / 100.0;
        }
        const double g = (std::sqrt(5.0) - 1) / 2;
        double lo = best - 0.01, hi = best + 0.01;
        for (int i = 0; i < 60; ++i) {
            const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
            (magnitude(a) > magnitude(b) ? hi : lo) = magnitude(a) > magnitude(b) ? b : a;
        }
        return magnitude((lo + hi) / 2);
    }
};

// Every measured angle is a dot, turned back into angle and level: the
// file's levels relative to the peak of the continuous pattern, which the
// test's own trigonometric series through the samples gives. The
// example's dipole, whose peaks lie on measured angles, and a beam whose
// peak lies midway between two of them, 0.050 dB (a quarter of a pixel at
// the default floor) above both; the test's series agrees with that beam's
// formula (peak 1 at 15 degrees).
TEST(Plots, PolarDotsAreTheFilesLevels) {
    const RaisedCosine beam{15};
    const ComplexAmplitudeFile files[] = {example(), beam.file(10)};
    ASSERT_EQ(files[0].frequency_count(), 5u);
    EXPECT_NEAR(TrigonometricSeries(files[1].amplitudes[0]).peak(), 1, 1e-7);
    EXPECT_NEAR(TrigonometricSeries(files[1].amplitudes[0]).magnitude(15), 1, 1e-7);
    for (const ComplexAmplitudeFile& f : files) {
        for (const double floor_db : {-40.0, -25.0}) {
            for (std::size_t j = 0; j < f.frequency_count(); ++j) {
                SCOPED_TRACE(::testing::Message()
                             << f.directory << " frequency " << j << " floor " << floor_db);
                const std::string svg = polar(f, j, floor_db);
                ASSERT_NE(svg.find("data-method=\"modes\""), std::string::npos)
                    << "the continuous pattern is the plot's 0 dB where it is reconstructed";
                const Frame fr = frame_of(svg, floor_db);
                const auto dots = circles(svg, "sample");
                ASSERT_EQ(dots.size(), 36u);
                // The angle series come first, the example's height series after.
                const std::vector<std::complex<double>> turn(f.amplitudes[j].begin(),
                                                             f.amplitudes[j].begin() + 36);
                const double peak = TrigonometricSeries(turn).peak();
                for (std::size_t k = 0; k < 36; ++k) {
                    const double db = 20 * std::log10(std::abs(f.amplitudes[j][k]) / peak);
                    const auto [angle, r] = fr.polar_of(dots[k]);
                    // 0.015 px: the two decimals of each coordinate.
                    EXPECT_NEAR(r, fr.radius(db), 0.015) << "series " << k + 1;
                    if (r > 10) {
                        EXPECT_NEAR(angle, f.angles_deg[k], 0.05) << "series " << k + 1;
                    }
                }
            }
        }
    }
}

// How far a point read back from the plot may lie from the formula's radius
// at its angle: 0.03 px for the level, plus what the angle's uncertainty
// (coordinates to 0.01 px, so 0.01 / r rad) moves the radius where the
// level changes fast.
double on_curve(const Frame& fr, const RaisedCosine& m, double angle, double r) {
    const double d = 0.01 / r * 180 / std::numbers::pi;
    return 0.03 +
           std::fabs(fr.radius(m.level_db(angle + d)) - fr.radius(m.level_db(angle - d))) / 2;
}

// Where the pattern is reconstructed, the curve is the continuous pattern:
// every vertex lies at the formula's level for its angle, relative to the
// formula's peak, the vertices close enough together to draw it smooth;
// the peak is ringed at the formula's peak and the dashed edges stand at
// its half-power angles; the dots lie on the curve. Peaks between the
// measured angles, and across 0/360 degrees.
TEST(Plots, PolarCurveIsTheContinuousPattern) {
    for (const double beta : {17.3, 355.5, 184.2}) {
        SCOPED_TRACE(beta);
        const RaisedCosine m{beta};
        const ComplexAmplitudeFile f = m.file(10);
        const std::string svg = polar(f, 0, -40);
        const Frame fr = frame_of(svg, -40);
        ASSERT_NE(svg.find("<polygon class=\"pattern\" data-method=\"modes\""), std::string::npos);
        const auto curve = plot_test::points_of(
            plot_test::attribute(svg, "class=\"pattern\"", "points").value_or(""));
        ASSERT_GE(curve.size(), 360u);
        double previous = -1, widest_step = 0;
        for (const auto& pt : curve) {
            const auto [angle, r] = fr.polar_of(pt);
            // Near the centre the direction of a point, read back from its
            // coordinates, is vague: there only the level counts.
            if (previous >= 0 && r > 30) widest_step = std::max(widest_step, angle - previous);
            previous = r > 30 ? angle : -1;
            if (r < 1) continue; // the centre: at or below the floor
            EXPECT_NEAR(r, fr.radius(m.level_db(angle)), on_curve(fr, m, angle, r)) << angle;
        }
        EXPECT_LE(widest_step, 1 + 0.02) << "drawn in steps of at most a degree";

        const auto peak = circles(svg, "peak-mark");
        ASSERT_EQ(peak.size(), 1u);
        const double rad = std::numbers::pi / 180;
        EXPECT_NEAR(peak[0].first, fr.cx + fr.outer * std::sin(beta * rad), 0.2);
        EXPECT_NEAR(peak[0].second, fr.cy - fr.outer * std::cos(beta * rad), 0.2);

        const std::regex edge(
            "<line class=\"beam-edge\" data-angle=\"([0-9.]+)\" x1=\"([-0-9.]+)\" "
            "y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"");
        std::vector<double> edges;
        for (std::sregex_iterator it(svg.begin(), svg.end(), edge), end; it != end; ++it) {
            const double a = std::stod((*it)[1]);
            edges.push_back(a);
            EXPECT_NEAR(std::stod((*it)[2]), fr.cx, 0.01);
            EXPECT_NEAR(std::stod((*it)[3]), fr.cy, 0.01);
            EXPECT_NEAR(std::stod((*it)[4]), fr.cx + fr.outer * std::sin(a * rad), 0.01);
            EXPECT_NEAR(std::stod((*it)[5]), fr.cy - fr.outer * std::cos(a * rad), 0.01);
        }
        ASSERT_EQ(edges.size(), 2u);
        const double h = m.half_power_offset_deg();
        const double lo = std::fmod(beta - h + 360, 360), hi = std::fmod(beta + h, 360);
        EXPECT_NEAR(std::remainder(edges[0] - lo, 360.0), 0, 0.05);
        EXPECT_NEAR(std::remainder(edges[1] - hi, 360.0), 0, 0.05);

        const auto dots = circles(svg, "sample");
        ASSERT_EQ(dots.size(), 36u);
        for (const auto& d : dots) {
            const auto [angle, r] = fr.polar_of(d);
            if (r > 1) {
                EXPECT_NEAR(r, fr.radius(m.level_db(angle)), on_curve(fr, m, angle, r)) << angle;
            }
        }
        EXPECT_EQ(svg.find("class=\"not-reconstructed\""), std::string::npos);
    }
}

// An antenna 0.6 m off the axis at 3 GHz measured every 10 degrees: its
// phase turns by more than half a turn between neighbours, the cut is
// aliased and no curve is made up between the angles. The line joins the
// measured angles, each at its level, and the plot says why.
TEST(Plots, PolarOfAnAliasedCutJoinsTheSamples) {
    const RaisedCosine m{43, 2, 3000, 0.6};
    const ComplexAmplitudeFile f = m.file(10);
    const std::string svg = polar(f, 0, -40);
    const Frame fr = frame_of(svg, -40);
    ASSERT_NE(svg.find("<polygon class=\"pattern\" data-method=\"samples\""), std::string::npos);
    const auto curve =
        plot_test::points_of(plot_test::attribute(svg, "class=\"pattern\"", "points").value_or(""));
    ASSERT_EQ(curve.size(), 36u);
    // 0 dB is the largest sample, at 40 degrees, 3 degrees off the peak.
    const double largest = m.level_db(40);
    for (std::size_t k = 0; k < 36; ++k) {
        const auto [angle, r] = fr.polar_of(curve[k]);
        EXPECT_NEAR(r, fr.radius(m.level_db(10.0 * static_cast<double>(k)) - largest), 0.015) << k;
        if (r > 1) {
            EXPECT_NEAR(angle, 10.0 * static_cast<double>(k), 0.05);
        }
    }
    EXPECT_NE(svg.find("class=\"not-reconstructed\""), std::string::npos);
    EXPECT_NE(svg.find("Not reconstructed"), std::string::npos);
}

// The height-gain lines: heights and levels map linearly onto x and y, and a
// level below the floor is drawn at the floor.
TEST(Plots, HeightGainPointsAreTheFilesLevels) {
    const ComplexAmplitudeFile f = example();
    const std::size_t j = 0;
    const std::string svg = kolva_plot::height_gain_svg(f, j, -40);
    // 0 dB is the largest magnitude of the angle series (the first 36).
    double ref = 0;
    for (std::size_t k = 0; k < 36; ++k) ref = std::max(ref, std::abs(f.amplitudes[j][k]));

    // (height, level) of each plotted point, by angle, worked out from the file.
    std::map<double, std::vector<std::pair<double, double>>> expected;
    for (std::size_t k = 36; k < 44; ++k) {
        expected[f.angles_deg[k]].push_back(
            {f.heights_m[k], 20 * std::log10(std::abs(f.amplitudes[j][k]) / ref)});
    }
    ASSERT_EQ(expected.size(), 2u);
    std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> pairs;
    bool clamped = false;
    for (auto& [angle, values] : expected) {
        std::sort(values.begin(), values.end());
        const auto pts = plot_test::points_of(
            plot_test::attribute(svg, "data-angle=\"" + kolva_plot::short_decimal(angle) + "\"",
                                 "points")
                .value_or(""));
        ASSERT_EQ(pts.size(), values.size()) << angle;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (values[i].second < -40) clamped = true;
            pairs.push_back(
                {std::pair(values[i].first, std::max(values[i].second, -40.0)), pts[i]});
        }
    }
    EXPECT_TRUE(clamped) << "the example has a level below -40 dB at 90 degrees, 0.5 m";
    // Each point read on the plot's own axes is its height and level. The
    // axes' end ticks stand 10 px inside the frame, which spans 78 to 560 px
    // across and 80 to 392 px down.
    const plot_test::Axis x = plot_test::x_axis(svg), y = plot_test::y_axis(svg);
    ASSERT_GE(x.ticks.size(), 3u);
    ASSERT_GE(y.ticks.size(), 3u);
    EXPECT_NEAR(x.ticks.front().second, 88, 0.006);
    EXPECT_NEAR(x.ticks.back().second, 550, 0.006);
    EXPECT_NEAR(y.ticks.front().second, 382, 0.006);
    EXPECT_NEAR(y.ticks.back().second, 90, 0.006);
    EXPECT_LT(x.ticks.front().first, x.ticks.back().first);
    EXPECT_LT(y.ticks.front().first, y.ticks.back().first) << "higher levels are drawn higher up";
    for (const auto& [value, pt] : pairs) {
        EXPECT_NEAR(x.value_at(pt.first), value.first, 0.001) << value.first;
        EXPECT_NEAR(y.value_at(pt.second), value.second, 0.005) << value.second;
    }
}

// Files for the plots of the unusual shapes.
ComplexAmplitudeFile file_of(std::vector<double> angles, std::vector<double> heights,
                             std::string name = "ANT") {
    // Builds one frequency with one series per angle and height pair; both lists must have the
    // same length, as heights are indexed by the count of angles.
    ComplexAmplitudeFile f;
    f.directory = std::move(name);
    f.frequencies_mhz = {433.92};
    f.angles_deg = std::move(angles);
    f.heights_m = std::move(heights);
    std::vector<std::complex<double>> row;
    for (std::size_t k = 0; k < f.angles_deg.size(); ++k) {
        const double a = f.angles_deg[k] * std::numbers::pi / 180;
        const double h = f.heights_m[k];
        // The 0.02 keeps the magnitude above zero, so its logarithm stays finite. At 90 degrees
        // the magnitude is about 0.02, at 0 degrees and 1.5 m about 1.06, which puts the null some
        // 34 dB down.
        row.push_back(std::polar(0.02 + std::fabs(std::cos(a)) * (1 + 0.3 * std::sin(2 * h)), a));
    }
    f.amplitudes = {row};
    return f;
}

// The end is excluded, with a little slack for summed rounding. A full turn by 10 gives 36 angles
// without repeating 0 as 360, while an end of 181 in steps of 5 takes in 180 and gives 37.
std::vector<double> every(double step, double to) {
    std::vector<double> v;
    for (double a = 0; a < to - 1e-9; a += step) v.push_back(a);
    return v;
}

struct Render {
    const char* name;
    std::string svg;
    std::string colour; // of the first curve, as #rrggbb
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would dump the bytes of the struct.
void PrintTo(const Render& r, std::ostream* os) {
    *os << r.name;
}

std::vector<Render> renders() {
    const ComplexAmplitudeFile dipole = example();
    std::vector<double> angles = every(10, 360);
    std::vector<double> heights(angles.size(), 1.5);
    // Twelve angles in the height series: colours come round again, dashed.
    for (int i = 0; i < 12; ++i) {
        for (const double h : {0.5, 1.0, 1.5, 2.0, 2.5})
            angles.push_back(i * 30), heights.push_back(h);
    }
    const ComplexAmplitudeFile many = file_of(angles, heights);
    const std::string long_name =
        "MEASUREMENTS_2024\\ANTENNA_HALL_B\\DIPOLE_MK2_HORIZONTAL_RUN_012345678";
    const std::string blue = "#1f4e9c";
    const std::string first_line = "#1f77b4";
    return {
        {"ExamplePolar", polar(dipole, 0, -40), blue},
        {"ExampleHeightGain", kolva_plot::height_gain_svg(dipole, 0, -40), first_line},
        {"ExamplePolarFloor100", polar(dipole, 4, -100), blue},
        {"OneSeries", polar(file_of({90}, {2}), 0, -40), blue},
        {"HalfCircle", polar(file_of(every(5, 181), std::vector<double>(37, 2)), 0, -40), blue},
        {"NameToEscape",
         polar(file_of(every(30, 360), std::vector<double>(12, 2), "A&B<C>\"D\"'E'\xE9"), 0, -40),
         blue},
        {"ManyHeightCurves", kolva_plot::height_gain_svg(many, 0, -40), first_line},
        // The longest name kolva takes, 68 characters.
        {"LongNamePolar", polar(file_of({0, 180}, {1, 1}, long_name), 0, -40), blue},
        {"LongNameHeightGain",
         kolva_plot::height_gain_svg(file_of({0, 0, 0}, {1, 0.5, 1.5}, long_name), 0, -40),
         first_line},
    };
}

class Rendered : public ::testing::TestWithParam<Render> {};

TEST_P(Rendered, DrawsCurveAndTitleWithinTheEdges) {
    if (!plot_test::have_renderer()) GTEST_SKIP() << "rsvg-convert is not installed";
    const Render& r = GetParam();
    std::string error;
    const auto img = plot_test::render(r.svg, error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->width, static_cast<int>(number(r.svg, "<svg ", "width")));
    EXPECT_EQ(img->height, static_cast<int>(number(r.svg, "<svg ", "height")));

    const int want[3] = {std::stoi(r.colour.substr(1, 2), nullptr, 16),
                         std::stoi(r.colour.substr(3, 2), nullptr, 16),
                         std::stoi(r.colour.substr(5, 2), nullptr, 16)};
    long ink = 0, curve = 0, title = 0, edge = 0;
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            const auto p = img->at(x, y);
            const bool inked = p[0] < 235 || p[1] < 235 || p[2] < 235;
            ink += inked;
            if (std::abs(p[0] - want[0]) + std::abs(p[1] - want[1]) + std::abs(p[2] - want[2]) < 40)
                ++curve;
            if (y < 42 && p[0] < 90 && p[1] < 90 && p[2] < 90) ++title;
            if (inked && (x < 3 || y < 3 || x >= img->width - 3 || y >= img->height - 3)) ++edge;
        }
    }
    const double area = static_cast<double>(img->width) * img->height;
    EXPECT_GT(static_cast<double>(ink) / area, 0.02) << "hardly anything drawn";
    EXPECT_LT(static_cast<double>(ink) / area, 0.6) << "mostly ink";
    EXPECT_GT(curve, 50) << "the curve's colour is missing";
    EXPECT_GT(title, 150) << "no title";
    EXPECT_EQ(edge, 0) << "something runs off the edge";
}

INSTANTIATE_TEST_SUITE_P(Plots, Rendered, ::testing::ValuesIn(renders()),
                         [](const auto& suite) { return std::string(suite.param.name); });

TEST(Plots, NamesInTitles) {
    // Not UTF-8: a DOS name byte is taken as Latin-1; the specials are escaped.
    const std::string dos =
        polar(file_of({0, 90, 180, 270}, {1, 1, 1, 1}, "A&B<C>\"D\"'E'\xE9"), 0, -40);
    EXPECT_NE(
        dos.find(">A&amp;B&lt;C&gt;&quot;D&quot;&#39;E&#39;\xC3\xA9 \u2014 433.92 MHz</text>"),
        std::string::npos);
    // UTF-8 is kept; a control character is replaced.
    const std::string utf8 =
        kolva_plot::height_gain_svg(file_of({0, 0}, {1, 0.5}, "\xC3\x98RE\tN"), 0, -40);
    EXPECT_NE(utf8.find(">\xC3\x98RE\xEF\xBF\xBDN \u2014 433.92 MHz</text>"), std::string::npos);
}

TEST(Plots, OpenAndClosedCurves) {
    EXPECT_NE(polar(file_of(every(5, 181), std::vector<double>(37, 2)), 0, -40)
                  .find("<polyline class=\"pattern\" data-method=\"samples\""),
              std::string::npos);
    EXPECT_NE(
        polar(file_of({0, 90, 180, 270}, {1, 1, 1, 1}), 0, -40).find("<polygon class=\"pattern\""),
        std::string::npos);
}

} // namespace
