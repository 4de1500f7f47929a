// The plots: their points read back out of the SVG agree with the numbers of
// the file, and a real renderer draws every kind of plot, with the curves in
// their colours, the title in ink and nothing cut off at the edges.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "plot/levels.hpp"
#include "plot/plots.hpp"
#include "plot/text.hpp"
#include "plot_support.hpp"

namespace {

using kolva_plot::ComplexAmplitudeFile;

ComplexAmplitudeFile example() {
    std::string error;
    auto f = kolva_plot::read_cmplxamp(plot_test::example_file(), error);
    EXPECT_TRUE(f) << error;
    return f.value_or(ComplexAmplitudeFile{});
}

double number(const std::string& svg, const std::string& marker, const std::string& name) {
    const auto v = plot_test::attribute(svg, marker, name);
    EXPECT_TRUE(v) << marker << " " << name;
    return v ? std::stod(*v) : NAN;
}

// Every point of the pattern of every frequency of the example, turned back
// into angle and level.
TEST(Plots, PolarPointsAreTheFilesLevels) {
    const ComplexAmplitudeFile f = example();
    ASSERT_EQ(f.frequency_count(), 5u);
    for (const double floor_db : {-40.0, -25.0}) {
        for (std::size_t j = 0; j < f.frequency_count(); ++j) {
            SCOPED_TRACE(::testing::Message() << "frequency " << j << " floor " << floor_db);
            const std::string svg = kolva_plot::polar_svg(f, j, floor_db);
            const std::string ring = "class=\"ring\" data-db=\"0\"";
            const double cx = number(svg, ring, "cx");
            const double cy = number(svg, ring, "cy");
            const double outer = number(svg, ring, "r");
            EXPECT_NE(svg.find("<polygon class=\"pattern\""), std::string::npos) << "closed";
            const auto points = plot_test::points_of(
                plot_test::attribute(svg, "class=\"pattern\"", "points").value_or(""));
            ASSERT_EQ(points.size(), 36u);

            double largest = 0;
            for (std::size_t k = 0; k < 36; ++k)
                largest = std::max(largest, std::abs(f.amplitudes[j][k]));
            double widest = 0;
            for (std::size_t k = 0; k < 36; ++k) {
                const double db = 20 * std::log10(std::abs(f.amplitudes[j][k]) / largest);
                const double expected_r = outer * std::max(0.0, db - floor_db) / -floor_db;
                const double dx = points[k].first - cx;
                const double dy = cy - points[k].second;
                const double r = std::hypot(dx, dy);
                EXPECT_NEAR(r, expected_r, 0.01) << "series " << k + 1;
                widest = std::max(widest, r);
                if (r > 10) {
                    // Clockwise from the top.
                    double angle = std::atan2(dx, dy) * 180 / std::numbers::pi;
                    if (angle < -0.01) angle += 360;
                    EXPECT_NEAR(angle, f.angles_deg[k], 0.05) << "series " << k + 1;
                }
            }
            EXPECT_NEAR(widest, outer, 0.01) << "the maximum lies on the 0 dB ring";
        }
    }
}

// The height-gain lines: heights and levels map linearly onto x and y, and a
// level below the floor is drawn at the floor.
TEST(Plots, HeightGainPointsAreTheFilesLevels) {
    const ComplexAmplitudeFile f = example();
    const std::size_t j = 0;
    const std::string svg = kolva_plot::height_gain_svg(f, j, -40);
    const double ref = kolva_plot::reference_magnitude(f, j);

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
    // x = a + b * height and y = c + d * level, from the first and last points.
    const auto& p0 = pairs.front();
    const auto& p1 = pairs.back();
    const double b = (p1.second.first - p0.second.first) / (p1.first.first - p0.first.first);
    const double d = (p1.second.second - p0.second.second) / (p1.first.second - p0.first.second);
    EXPECT_GT(b, 0);
    EXPECT_LT(d, 0) << "higher levels are drawn higher up";
    for (const auto& [value, pt] : pairs) {
        EXPECT_NEAR(pt.first, p0.second.first + b * (value.first - p0.first.first), 0.02);
        EXPECT_NEAR(pt.second, p0.second.second + d * (value.second - p0.first.second), 0.02);
    }
}

// Files for the plots of the unusual shapes.
ComplexAmplitudeFile file_of(std::vector<double> angles, std::vector<double> heights,
                             std::string name = "ANT") {
    ComplexAmplitudeFile f;
    f.directory = std::move(name);
    f.frequencies_mhz = {433.92};
    f.angles_deg = std::move(angles);
    f.heights_m = std::move(heights);
    std::vector<std::complex<double>> row;
    for (std::size_t k = 0; k < f.angles_deg.size(); ++k) {
        const double a = f.angles_deg[k] * std::numbers::pi / 180;
        const double h = f.heights_m[k];
        row.push_back(std::polar(0.02 + std::fabs(std::cos(a)) * (1 + 0.3 * std::sin(2 * h)), a));
    }
    f.amplitudes = {row};
    return f;
}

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
        {"ExamplePolar", kolva_plot::polar_svg(dipole, 0, -40), blue},
        {"ExampleHeightGain", kolva_plot::height_gain_svg(dipole, 0, -40), first_line},
        {"ExamplePolarFloor100", kolva_plot::polar_svg(dipole, 4, -100), blue},
        {"OneSeries", kolva_plot::polar_svg(file_of({90}, {2}), 0, -40), blue},
        {"HalfCircle",
         kolva_plot::polar_svg(file_of(every(5, 181), std::vector<double>(37, 2)), 0, -40), blue},
        {"NameToEscape",
         kolva_plot::polar_svg(
             file_of(every(30, 360), std::vector<double>(12, 2), "A&B<C>\"D\"'E'\xE9"), 0, -40),
         blue},
        {"ManyHeightCurves", kolva_plot::height_gain_svg(many, 0, -40), first_line},
        // The longest name kolva takes, 68 characters.
        {"LongNamePolar", kolva_plot::polar_svg(file_of({0, 180}, {1, 1}, long_name), 0, -40),
         blue},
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
    const std::string dos = kolva_plot::polar_svg(
        file_of({0, 90, 180, 270}, {1, 1, 1, 1}, "A&B<C>\"D\"'E'\xE9"), 0, -40);
    EXPECT_NE(
        dos.find(">A&amp;B&lt;C&gt;&quot;D&quot;&#39;E&#39;\xC3\xA9 \u2014 433.92 MHz</text>"),
        std::string::npos);
    // UTF-8 is kept; a control character is replaced.
    const std::string utf8 =
        kolva_plot::height_gain_svg(file_of({0, 0}, {1, 0.5}, "\xC3\x98RE\tN"), 0, -40);
    EXPECT_NE(utf8.find(">\xC3\x98RE\xEF\xBF\xBDN \u2014 433.92 MHz</text>"), std::string::npos);
}

TEST(Plots, OpenAndClosedCurves) {
    EXPECT_NE(kolva_plot::polar_svg(file_of(every(5, 181), std::vector<double>(37, 2)), 0, -40)
                  .find("<polyline class=\"pattern\""),
              std::string::npos);
    EXPECT_NE(kolva_plot::polar_svg(file_of({0, 90, 180, 270}, {1, 1, 1, 1}), 0, -40)
                  .find("<polygon class=\"pattern\""),
              std::string::npos);
}

} // namespace
