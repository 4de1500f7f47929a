// The scales, marks and strokes of the x-y plots, read off each plot as a
// reader reads it: the tick labels of its axes, its lines and its marks.
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart_axes.hpp"
#include "plot/analysis.hpp"
#include "plot/chart.hpp"
#include "plot/compare.hpp"
#include "plot/plots.hpp"
#include "plot/report_plots.hpp"
#include "plot/svg.hpp"
#include "plot_support.hpp"

namespace {

using kolva_plot::ComplexAmplitudeFile;

// Eight angle series at 2 m at 0 dB, then a height series at each of the
// `angles` over `heights`, at `level_db` (a zero value: no data, NaN).
ComplexAmplitudeFile heights_file(const std::vector<double>& angles,
                                  const std::vector<double>& heights,
                                  const std::vector<double>& level_db) {
    ComplexAmplitudeFile f;
    f.directory = "MAST";
    f.frequencies_mhz = {150};
    f.amplitudes.emplace_back();
    for (int k = 0; k < 8; ++k) {
        f.angles_deg.push_back(45.0 * k);
        f.heights_m.push_back(2);
        f.amplitudes[0].push_back(1.0);
    }
    for (const double a : angles) {
        for (std::size_t i = 0; i < heights.size(); ++i) {
            f.angles_deg.push_back(a);
            f.heights_m.push_back(heights[i]);
            const double db = level_db[i];
            f.amplitudes[0].push_back(std::isnan(db) ? 0.0 : std::pow(10.0, db / 20));
        }
    }
    return f;
}

// Heights from 0 when the lowest is at most half the highest (1.5 of 3 m
// still is), else from about the lowest; levels over at least 10 dB, however close together.
TEST(HeightGainLayout, ScalesOfHeightAndLevel) {
    struct Case {
        std::vector<double> heights;
        bool from_zero;
    };
    for (const Case& k : {Case{{1, 1.5, 2, 3}, true}, Case{{1.5, 2, 2.5, 3}, true},
                          Case{{1.6, 2, 2.5, 3}, false}}) {
        const std::string svg =
            kolva_plot::height_gain_svg(heights_file({0}, k.heights, {-1, -2, -2.5, -3}), 0, -40);
        const plot_test::Axis x = plot_test::x_axis(svg), y = plot_test::y_axis(svg);
        ASSERT_GE(x.ticks.size(), 2u);
        ASSERT_GE(y.ticks.size(), 2u);
        if (k.from_zero) {
            EXPECT_EQ(x.ticks.front().first, 0);
        } else {
            EXPECT_GT(x.ticks.front().first, 1.0);
            EXPECT_LE(x.ticks.front().first, 1.6);
        }
        EXPECT_GE(x.ticks.back().first, 3);
        EXPECT_GE(y.ticks.back().first - y.ticks.front().first, 10);
        EXPECT_LE(y.ticks.front().first, -7) << "10 dB about the middle, -2";
        EXPECT_GE(y.ticks.back().first, 3);
    }
}

// A height without data is a cross at the foot of the plot, 1.5 px over
// the frame's bottom (392 px), under the height it stands for.
TEST(HeightGainLayout, NoDataCrossAtTheFootUnderItsHeight) {
    const double nan = std::nan("");
    const std::string svg =
        kolva_plot::height_gain_svg(heights_file({0}, {1, 2, 3, 4}, {-1, nan, -2, -3}), 0, -40);
    const plot_test::Axis x = plot_test::x_axis(svg);
    const std::regex cross(
        R"re(<path class="no-data" d="M([-0-9.]+) ([-0-9.]+) l8 8 m0 -8 l-8 8")re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, cross));
    EXPECT_NEAR(std::stod(m[2].str()), 392 - 1.5 - 4, 0.006);
    EXPECT_NEAR(x.value_at(std::stod(m[1].str()) + 4), 2, 1e-4);
}

// A level at the floor is drawn as a point of the line (filled); only one
// below the floor is an open circle at the floor. 0.01 of the 0 dB
// magnitude is -40 dB exactly.
TEST(HeightGainLayout, AtTheFloorFilledBelowItOpen) {
    const std::string svg =
        kolva_plot::height_gain_svg(heights_file({0}, {1, 2, 3}, {-1, -40, -45}), 0, -40);
    const std::regex point(R"re(<circle cx="[-0-9.]+" cy="([-0-9.]+)" r="3.50" fill="([^"]*)")re");
    std::vector<std::pair<double, std::string>> points;
    for (std::sregex_iterator it(svg.begin(), svg.end(), point), end; it != end; ++it)
        points.emplace_back(std::stod((*it)[1].str()), (*it)[2].str());
    ASSERT_GE(points.size(), 3u);
    EXPECT_NE(points[0].second, "#ffffff");
    EXPECT_NE(points[1].second, "#ffffff") << "at the floor";
    EXPECT_EQ(points[2].second, "#ffffff") << "below it";
    EXPECT_NEAR(points[1].first, points[2].first, 1e-9) << "both at the floor's height";
}

// Eleven height lines: the first ten in ten different colours, all solid;
// the eleventh in the first colour again, dashed, so that it reads apart.
TEST(HeightGainLayout, ElevenLinesTenColoursThenADash) {
    std::vector<double> angles;
    for (int a = 0; a < 11; ++a) angles.push_back(10.0 * a + 5);
    const std::string svg =
        kolva_plot::height_gain_svg(heights_file(angles, {1, 3}, {-1, -2}), 0, -40);
    std::set<std::string> colours;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const std::string marker =
            "class=\"height-curve\" data-angle=\"" + std::to_string(10 * i + 5) + "\"";
        const auto colour = plot_test::attribute(svg, marker, "stroke");
        ASSERT_TRUE(colour) << marker;
        const auto dash = plot_test::attribute(svg, marker, "stroke-dasharray");
        if (i < 10) {
            colours.insert(*colour);
            EXPECT_FALSE(dash) << i;
        } else {
            EXPECT_EQ(*colour, *plot_test::attribute(svg, "data-angle=\"5\"", "stroke"));
            EXPECT_EQ(dash.value_or(""), "7 3");
        }
    }
    EXPECT_EQ(colours.size(), 10u);
}

// Two sectors, 0 to 90 and 200 to 290 degrees, the first 3 dB above the
// second everywhere: two lines (none across the gap), on a scale that
// holds 0 dB, where the zero line is drawn.
TEST(DifferenceLayout, SectorsAndTheZeroLine) {
    ComplexAmplitudeFile a;
    a.directory = "A";
    a.frequencies_mhz = {300};
    a.amplitudes.emplace_back();
    for (const double start : {0.0, 200.0}) {
        for (int s = 0; s <= 9; ++s) {
            a.angles_deg.push_back(start + 10 * s);
            a.heights_m.push_back(2);
            a.amplitudes[0].push_back(0.5 + 0.01 * s);
        }
    }
    ComplexAmplitudeFile b = a;
    for (auto& v : a.amplitudes[0]) v *= std::pow(10.0, 3.0 / 20);
    const std::string svg = kolva_plot::difference_svg(kolva_plot::compare(a, b), 0, "A", "B");
    const std::regex line("<polyline class=\"difference\"");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(svg.begin(), svg.end(), line), std::sregex_iterator()),
        2);
    const plot_test::Axis y = plot_test::y_axis(svg);
    ASSERT_GE(y.ticks.size(), 2u);
    EXPECT_LE(y.ticks.front().first, 0);
    EXPECT_GE(y.ticks.back().first, 3);
}

// A figure at one frequency alone (its neighbours cannot give it) is a
// point with no line; one frequency still has an axis 2 MHz wide.
TEST(FrequencyLayout, LonePointsAndANarrowBand) {
    ComplexAmplitudeFile f;
    f.directory = "BAND";
    f.frequencies_mhz = {433.92};
    f.amplitudes.emplace_back();
    for (int k = 0; k < 36; ++k) {
        f.angles_deg.push_back(10.0 * k);
        f.heights_m.push_back(2);
        f.amplitudes[0].push_back((1.2 + std::cos(10.0 * k * 3.14159265358979323846 / 180)) / 2.2);
    }
    const auto plots = kolva_plot::figure_plots(f, kolva_plot::file_figures(f));
    for (const auto& p : plots) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.svg.find("class=\"figure-line\""), std::string::npos);
        const plot_test::Axis x = plot_test::x_axis(p.svg);
        ASSERT_GE(x.ticks.size(), 2u);
        EXPECT_LE(x.ticks.front().first, 432.92);
        EXPECT_GE(x.ticks.back().first, 434.92);
    }
    EXPECT_NE(plots[0].svg.find("class=\"figure-point\""), std::string::npos);
}

// A tick a hair under a full turn, as sums of steps leave it, reads 0
// degrees, never 360.
TEST(ChartKit, AngleTickJustUnderAFullTurnReadsZero) {
    kolva_plot::svg::Document doc(400, 300, "t");
    const kolva_plot::Chart c{50, 350, 50, 250, {330 - 1e-11, 390 - 1e-11, 30, 0}, {0, 1, 1, 0}};
    kolva_plot::draw_frame(doc, c, "x", "y", kolva_plot::TickText::angle);
    const std::string svg = doc.finish();
    EXPECT_NE(svg.find(">0\u00B0</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">360\u00B0</text>"), std::string::npos);
}

// ---- the legend of every plot --------------------------------------------

// A legend as a reader takes it: a row per entry, its words, their size and
// where they stand, and the swatch and marker before them.
struct LegendRow {
    std::string words;
    double label_x = 0, y = 0, size = 0;
    std::string swatch; // the <line> element, or empty
    std::string marker; // the <circle>, <path> or <rect> element, or empty
};
struct LegendRead {
    std::size_t groups = 0;
    std::string heading;
    std::vector<LegendRow> rows;
};

double attribute_number(const std::string& element, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(element, m, std::regex(" " + name + "=\"([-0-9.]+)\""))) return NAN;
    return std::stod(m[1].str());
}

LegendRead read_legend(const std::string& svg) {
    LegendRead r;
    const std::string open = "<g class=\"legend\">\n";
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        ++r.groups;
    }
    const std::size_t start = svg.find(open);
    if (start == std::string::npos) return r;
    const std::size_t end = svg.find("</g>", start);
    std::istringstream group(svg.substr(start + open.size(), end - start - open.size()));
    LegendRow row;
    for (std::string e; std::getline(group, e);) {
        if (e.rfind("<line", 0) == 0) row.swatch = e;
        for (const char* mark : {"<circle", "<path", "<rect"}) {
            if (e.rfind(mark, 0) == 0) row.marker = e;
        }
        if (e.rfind("<text", 0) != 0) continue;
        const std::string words = e.substr(e.find('>') + 1, e.rfind("</text>") - e.find('>') - 1);
        if (e.find("font-weight=\"bold\"") != std::string::npos) {
            r.heading = words;
            continue;
        }
        row.words = words;
        row.label_x = attribute_number(e, "x");
        row.y = attribute_number(e, "y");
        row.size = attribute_number(e, "font-size");
        r.rows.push_back(row);
        row = {};
    }
    return r;
}

// A plot with a legend, and what its legend must show.
struct LegendCase {
    std::string what, svg, heading;
    std::vector<std::string> words;
    std::vector<std::string> curves; // the curve or area of each row, or "" for a mark
    double row;                      // the layout's distance of rows
    bool same_width;                 // the swatch as wide as its curve
    std::size_t set_apart = 0;       // the row set apart, or 0
    std::size_t column_rows = 30;    // rows to a column
    bool one_line = false;           // entries side by side
    double word_size = 12;
};

// The phase plot of the example's first frequency, its legend on one line
// under the note: the measured line, the fit and the shaded main lobe, and
// the mark of an angle without data when there is one.
LegendCase phase_case(const std::string& what, const ComplexAmplitudeFile& f, bool fit,
                      bool missing) {
    auto figures = kolva_plot::file_figures(f)[0];
    if (!fit) figures.centre.reset();
    LegendCase k{
        what, kolva_plot::phase_svg(f, 0, figures), "", {"measured"}, {"class=\"phase\""}, 0, true};
    if (fit) {
        k.words.insert(k.words.end(), {"phase-centre fit", "main lobe (within 10 dB of the peak)"});
        k.curves.insert(k.curves.end(), {"class=\"phase-fit\"", "class=\"main-lobe\""});
    }
    if (missing) {
        k.words.push_back("no data");
        k.curves.push_back("");
    }
    k.one_line = true;
    k.word_size = 11;
    return k;
}

// The overlay of a file whose frequencies are whole MHz.
LegendCase overlay_case(const std::string& what, const ComplexAmplitudeFile& f) {
    LegendCase k{
        what, kolva_plot::overlay_svg(f, -40, kolva_plot::file_figures(f)), "frequency", {}, {}, 17,
        true};
    for (const double mhz : f.frequencies_mhz) {
        const std::string whole = std::to_string(std::lround(mhz));
        k.words.push_back(whole + " MHz");
        k.curves.push_back("class=\"overlay\" data-mhz=\"" + whole + "\"");
    }
    return k;
}

std::vector<LegendCase> legend_cases(const ComplexAmplitudeFile& f) {
    const auto figures = kolva_plot::file_figures(f);
    ComplexAmplitudeFile many = f; // 35 frequencies: a second column of five
    many.frequencies_mhz.clear(), many.amplitudes.clear();
    for (int j = 0; j < 35; ++j) {
        many.frequencies_mhz.push_back(100 + j);
        many.amplitudes.push_back(f.amplitudes[0]);
    }
    const auto plots = kolva_plot::figure_plots(f, figures);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string angle0 = "class=\"height-curve\" data-angle=\"0\"";
    ComplexAmplitudeFile back_lost = f; // no data behind the dipole, at 180 degrees
    const auto back = std::find(f.angles_deg.begin(), f.angles_deg.end(), 180.0);
    EXPECT_NE(back, f.angles_deg.end());
    back_lost.amplitudes[0][static_cast<std::size_t>(back - f.angles_deg.begin())] = 0;
    return {
        phase_case("phase", f, true, false),
        phase_case("phase without data at an angle", back_lost, true, true),
        phase_case("phase without a fit", back_lost, false, true),
        overlay_case("overlay", f),
        overlay_case("two columns", many),
        {"comparison",
         kolva_plot::compare_polar_svg(kolva_plot::compare(f, f), 0, -40, "A", "B"),
         "",
         {"A", "B"},
         {"class=\"compare-first\"", "class=\"compare-second\""},
         22,
         false},
        {"beamwidths",
         plots[0].svg,
         "",
         {"half power", "-10 dB"},
         {"class=\"figure-line\" data-figure=\"hpbw_deg\"",
          "class=\"figure-line\" data-figure=\"bw10_deg\""},
         20,
         true},
        {"peak direction",
         plots[2].svg,
         "",
         {"peak"},
         {"class=\"figure-line\" data-figure=\"peak_deg\""},
         20,
         true},
        {"height gain",
         kolva_plot::height_gain_svg(f, 0, -40),
         "angle",
         {"0\u00B0", "90\u00B0", "below -40 dB"},
         {angle0, "class=\"height-curve\" data-angle=\"90\"", ""},
         20,
         true,
         2},
        {"height gain without data at a height",
         kolva_plot::height_gain_svg(heights_file({0}, {1, 2, 3, 4}, {-1, nan, -2, -3}), 0, -40),
         "angle",
         {"0\u00B0", "no data"},
         {angle0, ""},
         20,
         true,
         1},
        {"height gain below the floor and without data",
         kolva_plot::height_gain_svg(heights_file({0}, {1, 2, 3, 4}, {-1, nan, -45, -3}), 0, -40),
         "angle",
         {"0\u00B0", "below -40 dB", "no data"},
         {angle0, "", ""},
         20,
         true,
         1},
    };
}

double characters(const std::string& words) {
    double n = 0;
    for (const char c : words) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// An entry on a line where the kit puts it: the first at the frame's left
// edge, 8 px above the foot of the document; each other on the same
// baseline after the one before: its swatch of 26 px, the gap of 6, its
// words at 0.59 em a character and 14 px more.
void check_line_place(const LegendCase& k, const LegendRead& l, std::size_t i) {
    const LegendRow& r = l.rows[i];
    if (i == 0) {
        const std::string frame = "fill=\"none\" stroke=\"#333333\"";
        EXPECT_NEAR(r.label_x - 32,
                    std::stod(plot_test::attribute(k.svg, frame, "x").value_or("nan")), 1e-9);
        EXPECT_NEAR(r.y, attribute_number(k.svg, "height") - 8, 1e-9);
        return;
    }
    const LegendRow& p = l.rows[i - 1];
    EXPECT_NEAR(r.y, p.y, 1e-9) << "one baseline";
    EXPECT_NEAR(r.label_x - p.label_x, 26 + 6 + 0.59 * k.word_size * characters(p.words) + 14,
                0.011); // two positions, each to two decimals
}

// Row i where the kit puts it: inside the document (the words at most
// 0.65 em a character), in the plot's size of words, at the layout's
// distance from the row before, half a row more when set apart, or at the
// top of the next column, or beside the one before on a line; its marker
// on the swatch's middle.
void check_row_place(const LegendCase& k, const LegendRead& l, std::size_t i) {
    const LegendRow& r = l.rows[i];
    const double x = r.label_x - 32, swatch_y = r.y - 4;
    EXPECT_GE(x, 0);
    EXPECT_LE(r.label_x + 0.65 * k.word_size * characters(r.words),
              attribute_number(k.svg, "width"));
    EXPECT_LE(r.y + 4, attribute_number(k.svg, "height"));
    EXPECT_EQ(r.size, k.word_size);
    if (k.one_line) {
        check_line_place(k, l, i);
    } else if (i > 0) {
        const LegendRow& p = l.rows[i - 1];
        if (r.label_x == p.label_x) {
            EXPECT_NEAR(r.y - p.y, (i == k.set_apart ? 1.5 : 1) * k.row, 1e-9);
        } else {
            EXPECT_EQ(i % k.column_rows, 0u) << "a full column";
            EXPECT_NEAR(r.label_x - p.label_x, 100, 1e-9) << "the next column";
            EXPECT_NEAR(r.y, l.rows[0].y, 1e-9) << "from the top again";
        }
    }
    if (r.marker.rfind("<circle", 0) == 0) {
        EXPECT_NEAR(attribute_number(r.marker, "cx"), x + 13, 1e-9);
        EXPECT_NEAR(attribute_number(r.marker, "cy"), swatch_y, 1e-9);
    } else if (r.marker.rfind("<path", 0) == 0) {
        EXPECT_NE(r.marker.find("d=\"M" + kolva_plot::svg::num(x + 8) + " " +
                                kolva_plot::svg::num(swatch_y - 5) + " l10 10"),
                  std::string::npos)
            << r.marker;
    }
}

// An area's swatch: a box 26 px long ending 6 px before the words and 12 px
// high about the middle of the letters, in the area's fill, with no stroke.
void check_area_swatch(const LegendCase& k, const LegendRow& r, const std::string& area) {
    const double x = r.label_x - 32, swatch_y = r.y - 4;
    EXPECT_TRUE(r.swatch.empty()) << "an area has no stroke";
    EXPECT_NEAR(attribute_number(r.marker, "x"), x, 1e-9);
    EXPECT_NEAR(attribute_number(r.marker, "width"), 26, 1e-9);
    EXPECT_NEAR(attribute_number(r.marker, "y"), swatch_y - 6, 1e-9);
    EXPECT_NEAR(attribute_number(r.marker, "height"), 12, 1e-9);
    ASSERT_NE(k.svg.find(area), std::string::npos) << area;
    EXPECT_EQ(plot_test::attribute(r.marker, "<rect", "fill"),
              plot_test::attribute(k.svg, area, "fill"));
}

// Row i's swatch: 26 px ending 6 px before the words, 4 px above their
// baseline, in its curve's stroke; a mark has its marker alone; an area
// its box.
void check_row_stroke(const LegendCase& k, const LegendRow& r, const std::string& curve) {
    if (r.marker.rfind("<rect", 0) == 0) {
        check_area_swatch(k, r, curve);
        return;
    }
    if (curve.empty()) {
        EXPECT_TRUE(r.swatch.empty()) << "a mark has no swatch";
        EXPECT_FALSE(r.marker.empty()) << "a mark shows its mark";
        return;
    }
    ASSERT_FALSE(r.swatch.empty());
    const double x = r.label_x - 32, swatch_y = r.y - 4;
    EXPECT_NEAR(attribute_number(r.swatch, "x1"), x, 1e-9);
    EXPECT_NEAR(attribute_number(r.swatch, "x2"), x + 26, 1e-9);
    EXPECT_NEAR(attribute_number(r.swatch, "y1"), swatch_y, 1e-9);
    EXPECT_NEAR(attribute_number(r.swatch, "y2"), swatch_y, 1e-9);
    for (const char* name : {"stroke", "stroke-dasharray"}) {
        EXPECT_EQ(plot_test::attribute(r.swatch, "<line", name),
                  plot_test::attribute(k.svg, curve, name))
            << name;
    }
    if (!r.marker.empty()) {
        EXPECT_EQ(plot_test::attribute(r.marker, "<circle", "fill"),
                  plot_test::attribute(k.svg, curve, "stroke"))
            << "the curve's points in its colour";
    }
    if (k.same_width) {
        EXPECT_NEAR(attribute_number(r.swatch, "stroke-width"),
                    std::stod(plot_test::attribute(k.svg, curve, "stroke-width").value_or("nan")),
                    0.005);
    }
}

// Every plot with a legend draws the kit's one legend: a single group, its
// heading, its rows in the order of the curves, each where the kit puts it
// and in its curve's stroke (and width, where the swatch is not drawn wider
// on purpose).
TEST(Plots, EveryLegendIsTheKitsLegendInItsCurvesStrokes) {
    std::string error;
    const auto read = kolva_plot::read_cmplxamp(plot_test::example_file(), error);
    ASSERT_TRUE(read) << error;
    for (const LegendCase& k : legend_cases(*read)) {
        SCOPED_TRACE(k.what);
        const LegendRead l = read_legend(k.svg);
        EXPECT_EQ(l.groups, 1u);
        EXPECT_EQ(l.heading, k.heading);
        ASSERT_EQ(l.rows.size(), k.words.size());
        for (std::size_t i = 0; i < l.rows.size(); ++i) {
            SCOPED_TRACE(l.rows[i].words);
            EXPECT_EQ(l.rows[i].words, k.words[i]);
            check_row_place(k, l, i);
            check_row_stroke(k, l.rows[i], k.curves[i]);
        }
    }
}

} // namespace
