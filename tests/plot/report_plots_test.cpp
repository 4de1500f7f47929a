// The plots of the measurement report: the phase against angle and its fit,
// the overlay of all frequencies, the figures against frequency and the
// comparison of two measurements, read back out of their SVG and checked
// against patterns computed from formulas; and the ring labels, which must
// never sit on a trace.
#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart_axes.hpp"
#include "pattern/figures.hpp"
#include "pattern/pattern_model.hpp"
#include "plot/analysis.hpp"
#include "plot/compare.hpp"
#include "plot/plots.hpp"
#include "plot/report_plots.hpp"
#include "plot/text.hpp"
#include "plot_support.hpp"

namespace {

using kolva_plot::ComplexAmplitudeFile;
using Points = std::vector<std::pair<double, double>>;

// The polar plot of frequency j with the figures kolva-plot gives it.
std::string polar(const ComplexAmplitudeFile& f, std::size_t j, double floor_db) {
    return kolva_plot::polar_svg(f, j, floor_db, kolva_plot::file_figures(f)[j]);
}

ComplexAmplitudeFile example() {
    std::string error;
    auto f = kolva_plot::read_cmplxamp(plot_test::example_file(), error);
    EXPECT_TRUE(f) << error;
    return f.value_or(ComplexAmplitudeFile{});
}

// Through the file's ten decimals, as kolva-plot reads it.
ComplexAmplitudeFile written(const ComplexAmplitudeFile& f) {
    std::string error;
    auto back = kolva_plot::read_cmplxamp(plot_test::cmplxamp_bytes(f), error);
    EXPECT_TRUE(back) << error;
    return back.value_or(ComplexAmplitudeFile{});
}

// The points attributes of every element carrying `marker`.
std::vector<Points> all_points(const std::string& svg, const std::string& marker) {
    std::vector<Points> out;
    for (std::size_t at = svg.find(marker); at != std::string::npos;
         at = svg.find(marker, at + 1)) {
        const std::size_t start = svg.rfind('<', at);
        const std::size_t end = svg.find('>', at);
        const std::string element = svg.substr(start, end - start);
        std::smatch m;
        if (std::regex_search(element, m, std::regex(" points=\"([^\"]*)\""))) {
            out.push_back(plot_test::points_of(m[1].str()));
        }
    }
    return out;
}

// The phase plot shows the unwrapped phase: its points lie on one straight
// line against the model's continuous phase (y = a + b phase), and so does
// the fitted curve, which for a phase that is the fit's own model must pass
// through the measured points.
TEST(ReportPlots, PhaseAndFitFollowTheModel) {
    pattern_test::Model m;
    m.shape = pattern_test::shapes()[1]; // cardioid: no phase jump
    m.peak_deg = 350;
    const std::vector<double> angles = pattern_test::full_turn(5);
    const ComplexAmplitudeFile f = written(pattern_test::file_of({m}, angles));
    const auto figures = kolva_plot::file_figures(f);
    const std::string svg = kolva_plot::phase_svg(f, 0, figures[0]);

    const std::vector<Points> measured = all_points(svg, "class=\"phase\"");
    ASSERT_EQ(measured.size(), 1u) << "one line round the full turn";
    const Points& p = measured[0];
    ASSERT_EQ(p.size(), 72u);
    // x: the scan from half a turn before the peak (170 degrees) round the
    // turn, on ticks every 30 degrees from 150 to 540; the plot area runs
    // from 78 to 690 px, its values 10 px inside it.
    const auto x_of = [](double a) { return 88 + (a - 150) / 390 * 592; };
    const double dx = x_of(175) - x_of(170);
    std::vector<double> angle_of;
    for (std::size_t i = 0; i < p.size(); ++i) {
        angle_of.push_back(170 + 5.0 * static_cast<double>(i));
        EXPECT_NEAR(p[i].first, x_of(angle_of[i]), 0.006) << angle_of[i];
    }
    // y read on the plot's own phase axis is the model's phase (continuous:
    // k r is 108 degrees and the cardioid never changes sign), unwrapped
    // from the first angle's phase as measured, in (-180, 180].
    const auto phase = [&](double a) { return m.phase_rad(a) / pattern_test::deg; };
    const double first = std::remainder(phase(170), 360.0);
    const auto unwrapped = [&](double a) { return phase(a) - phase(170) + first; };
    const plot_test::Axis axis = plot_test::y_axis(svg);
    ASSERT_GE(axis.ticks.size(), 3u);
    EXPECT_GT(axis.ticks.front().second, axis.ticks.back().second)
        << "a larger phase is drawn higher up";
    EXPECT_NEAR(axis.ticks.back().second, 90, 0.006) << "the top tick 10 px under the frame";
    EXPECT_NEAR(axis.ticks.front().second, 370, 0.006) << "the bottom tick 10 px over it";
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(axis.value_at(p[i].second), unwrapped(angle_of[i]), 0.05) << angle_of[i];
    }

    const std::vector<Points> fit = all_points(svg, "class=\"phase-fit\"");
    ASSERT_EQ(fit.size(), 1u);
    ASSERT_GT(fit[0].size(), 10u);
    for (const auto& [x, y] : fit[0]) {
        const double angle = 170 + (x - x_of(170)) / dx * 5;
        EXPECT_NEAR(axis.value_at(y), unwrapped(angle), 0.05) << angle;
    }
    // The fit spans the main lobe: the cardioid is within 10 dB of its peak
    // out to 111.6 degrees either side, so from 240 to 460 (100).
    EXPECT_NEAR(fit[0].front().first, x_of(240), 0.006);
    EXPECT_NEAR(fit[0].back().first, x_of(460), 0.006);
    EXPECT_NE(
        svg.find("Phase centre 0.300 \u00B1 0.000 m from the axis towards 30.0 \u00B1 0.0\u00B0"),
        std::string::npos);
}

// The fit is drawn on the branch of the measured line, also where one point
// lies far off it. A round pattern whose phase is that of a centre 5 rad
// (k r) off the axis plus a third harmonic of 3.5 rad: on an even full
// turn of nearly equal powers the harmonic is orthogonal to the fit's three
// columns, so the fit is the centre's phase alone and leaves 200 degrees
// at 0 degrees (more than half a turn). Each step of the phase stays under
// a quarter turn (at most 15.5 rad per rad times 5 degrees), so the
// centre is fitted.
TEST(ReportPlots, PhaseFitOnTheTurnOfTheMeasuredLine) {
    const double kr = 5, harmonic = 3.5, phi0 = 0.7, towards = 40;
    const auto centre_phase = [&](double a) {
        return phi0 + kr * std::cos((a - towards) * pattern_test::deg);
    };
    const auto phase = [&](double a) {
        return centre_phase(a) + harmonic * std::cos(3 * a * pattern_test::deg);
    };
    ComplexAmplitudeFile f;
    f.directory = "ROUND";
    f.angles_deg = pattern_test::full_turn(5);
    f.heights_m.assign(f.angles_deg.size(), 2);
    f.frequencies_mhz = {300};
    f.amplitudes.emplace_back();
    // Powers 1 + 0.05 cos 6a: peaks at 0, 60, ... degrees, where the
    // harmonic leaves 200 degrees, and weights that keep it orthogonal.
    for (const double a : f.angles_deg) {
        const double power = 1 + 0.05 * std::cos(6 * a * pattern_test::deg);
        f.amplitudes[0].push_back(std::polar(std::sqrt(power), phase(a)));
    }
    f = written(f);
    const auto figures = kolva_plot::file_figures(f);
    ASSERT_TRUE(figures[0].centre);
    const std::string svg = kolva_plot::phase_svg(f, 0, figures[0]);
    const auto measured = all_points(svg, "class=\"phase\"");
    const auto fit = all_points(svg, "class=\"phase-fit\"");
    ASSERT_EQ(measured.size(), 1u);
    ASSERT_EQ(fit.size(), 1u);
    const Points& p = measured[0];
    ASSERT_EQ(p.size(), 72u);
    // The scan's first angle: the one of the 72 for which the measured line
    // is one straight line against the model's continuous phase, a larger
    // phase higher up (y = a0 + b phase, b < 0, fitted by least squares).
    const auto line_through = [&](double first, double& a0, double& b) {
        std::vector<double> u;
        for (std::size_t i = 0; i < p.size(); ++i) {
            u.push_back(phase(first + 5.0 * static_cast<double>(i)) / pattern_test::deg);
        }
        double su = 0, sy = 0, suu = 0, suy = 0;
        const double n = static_cast<double>(p.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            su += u[i], sy += p[i].second, suu += u[i] * u[i], suy += u[i] * p[i].second;
        }
        b = (n * suy - su * sy) / (n * suu - su * su);
        a0 = (sy - b * su) / n;
        double worst = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            worst = std::max(worst, std::fabs(p[i].second - (a0 + b * u[i])));
        }
        return b < 0 ? worst : 1e9;
    };
    double first = -1, a0 = 0, b = 0;
    for (int k = 0; k < 72 && first < 0; ++k) {
        if (line_through(5.0 * k, a0, b) < 0.02) first = 5.0 * k;
    }
    ASSERT_GE(first, 0) << "the measured line is the model's unwrapped phase";
    // x: the turn from that angle on ticks every 30 degrees, in the plot
    // area from 78 to 690 px, its values 10 px inside it.
    const double lo = 30 * std::floor(first / 30), hi = 30 * std::ceil((first + 360) / 30);
    const auto x_of = [&](double a) { return 88 + (a - lo) / (hi - lo) * 592; };
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].first, x_of(first + 5.0 * static_cast<double>(i)), 0.006) << i;
    }
    // Where the two coincide both show: the fit is drawn over the measured
    // line, wider than it and dashed, and the measured points over both.
    const std::size_t line_at = svg.find("class=\"phase\""),
                      fit_at = svg.find("class=\"phase-fit\""),
                      point_at = svg.find("class=\"phase-point\"");
    EXPECT_LT(line_at, fit_at);
    EXPECT_LT(fit_at, point_at);
    EXPECT_NE(point_at, std::string::npos);
    EXPECT_GT(std::stod(plot_test::attribute(svg, "class=\"phase-fit\"", "stroke-width").value()),
              std::stod(plot_test::attribute(svg, "class=\"phase\"", "stroke-width").value()));
    EXPECT_TRUE(plot_test::attribute(svg, "class=\"phase-fit\"", "stroke-dasharray"));
    ASSERT_GT(fit[0].size(), 100u);
    for (const auto& [x, y] : fit[0]) {
        const double angle = lo + (x - 88) / 592 * (hi - lo);
        EXPECT_NEAR(y, a0 + b * centre_phase(angle) / pattern_test::deg, 0.05) << angle;
    }
}

// A main lobe that reaches past half a turn on one side of the peak: a
// nearly round pattern with one dip, 100 degrees from the peak. The phase
// plot must still show the lobe in one piece, with the fit over all of it.
TEST(ReportPlots, PhaseFitOverALobeReachingFarOnOneSide) {
    pattern_test::Model m;
    m.shape = {"dip", [](double t) {
                   const double off = std::remainder(t / pattern_test::deg - 100, 360.0) / 20;
                   return (1 + 0.1 * std::cos(t)) * (1 - 0.9 * std::exp(-off * off));
               }};
    m.peak_deg = 20;
    const ComplexAmplitudeFile f = written(pattern_test::file_of({m}, pattern_test::full_turn(10)));
    const auto figures = kolva_plot::file_figures(f);
    ASSERT_TRUE(figures[0].centre);
    // Within 10 dB: all but the three angles of the dip (110 to 130, its
    // middle 100 degrees from the peak at 20); counted from the formula.
    std::size_t within = 0;
    for (const double a : pattern_test::full_turn(10)) within += m.level_db(a) >= -10;
    ASSERT_EQ(within, 33u);
    EXPECT_EQ(figures[0].centre->lobe.size(), within);
    const std::string svg = kolva_plot::phase_svg(f, 0, figures[0]);
    const auto measured = all_points(svg, "class=\"phase\"");
    const auto fit = all_points(svg, "class=\"phase-fit\"");
    ASSERT_EQ(measured.size(), 1u);
    ASSERT_EQ(fit.size(), 1u);
    const Points& p = measured[0];
    // The scan starts in the middle of the three angles outside the lobe,
    // 120 degrees, and goes round the turn to 110, on ticks every 30
    // degrees over exactly that turn; the plot area runs from 78 to 690 px,
    // its values 10 px inside it.
    ASSERT_EQ(p.size(), 36u);
    const auto x_of = [](double a) { return 88 + (a - 120) / 360 * 592; };
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].first, x_of(120 + 10.0 * static_cast<double>(i)), 0.006) << i;
    }
    // The fit runs forward over the 33 angles of the lobe, from 140 to 100
    // degrees a turn later, and passes through each of their points (the
    // phase is the model's).
    EXPECT_NEAR(fit[0].front().first, x_of(140), 0.006);
    EXPECT_NEAR(fit[0].back().first, x_of(460), 0.006);
    std::size_t on = 0;
    for (const auto& [x, y] : p) {
        if (x < fit[0].front().first - 0.01 || x > fit[0].back().first + 0.01) continue;
        const auto near = std::min_element(fit[0].begin(), fit[0].end(), [&](auto a, auto b) {
            return std::fabs(a.first - x) < std::fabs(b.first - x);
        });
        EXPECT_NEAR(near->second, y, 0.05) << x;
        ++on;
    }
    EXPECT_EQ(on, 33u);
}

// A sector scan across 0 degrees is one line from 300 to 60; two angles
// without data in a row break it.
TEST(ReportPlots, PhaseOfASectorWithAGap) {
    pattern_test::Model m;
    m.shape = pattern_test::shapes()[3];
    const std::vector<double> angles = pattern_test::sector(0, 60, 10);
    ComplexAmplitudeFile f = pattern_test::file_of({m}, angles);
    auto figures = kolva_plot::file_figures(written(f));
    std::string svg = kolva_plot::phase_svg(written(f), 0, figures[0]);
    std::vector<Points> lines = all_points(svg, "class=\"phase\"");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 13u);
    // 20 and 30 without data (angles are 0..60 then 300..350 in the file).
    f.amplitudes[0][2] = 0;
    f.amplitudes[0][3] = 0;
    figures = kolva_plot::file_figures(written(f));
    svg = kolva_plot::phase_svg(written(f), 0, figures[0]);
    lines = all_points(svg, "class=\"phase\"");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size() + lines[1].size(), 11u);
    EXPECT_EQ(std::count(svg.begin(), svg.end(), 'M') >= 2, true);
    EXPECT_NE(svg.find("class=\"no-data\""), std::string::npos);
}

// ---- ring labels -------------------------------------------------------

struct Label {
    double x, y; // the baseline's middle
    std::string text;
};

std::vector<Label> ring_labels(const std::string& svg) {
    std::vector<Label> out;
    const std::regex label(
        "<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" class=\"ring-label\"[^>]*>([^<]*)</text>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), label), end; it != end; ++it) {
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    }
    return out;
}

// Every trace of the plot: polylines and polygons of the given classes.
std::vector<std::pair<Points, bool>> traces(const std::string& svg,
                                            const std::vector<std::string>& classes) {
    std::vector<std::pair<Points, bool>> out;
    for (const std::string& c : classes) {
        const std::string marker = "class=\"" + c + "\"";
        for (std::size_t at = svg.find(marker); at != std::string::npos;
             at = svg.find(marker, at + 1)) {
            const std::size_t start = svg.rfind('<', at);
            const bool closed = svg.compare(start, 8, "<polygon") == 0;
            const std::size_t end = svg.find('>', at);
            std::smatch m;
            const std::string element = svg.substr(start, end - start);
            if (std::regex_search(element, m, std::regex(" points=\"([^\"]*)\""))) {
                out.push_back({plot_test::points_of(m[1].str()), closed});
            }
        }
    }
    return out;
}

// No trace comes within the box of a label's text: 12 px type, each
// character taken as 0.7 of that wide (wider than any digit of the faces in
// use), from 10 px above the baseline to 3 below, and 1 px for half the
// stroke. Segments are walked in steps of a quarter pixel.
void expect_labels_clear(const std::string& svg, const std::vector<std::string>& classes,
                         std::size_t at_least) {
    const std::vector<Label> labels = ring_labels(svg);
    EXPECT_GE(labels.size(), at_least);
    const auto all = traces(svg, classes);
    ASSERT_FALSE(all.empty());
    for (const Label& l : labels) {
        std::size_t chars = 0;
        for (const char c : l.text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        const double hw = 0.35 * 12 * static_cast<double>(chars) + 1;
        const double top = l.y - 10 - 1, bottom = l.y + 3 + 1;
        for (const auto& [pts, closed] : all) {
            for (std::size_t i = 0; i < pts.size(); ++i) {
                if (i + 1 == pts.size() && !closed) break;
                const auto a = pts[i];
                const auto b = pts[(i + 1) % pts.size()];
                const double len = std::hypot(b.first - a.first, b.second - a.second);
                const int steps = std::max(1, static_cast<int>(len * 4));
                for (int s = 0; s <= steps; ++s) {
                    const double t = static_cast<double>(s) / steps;
                    const double x = a.first + t * (b.first - a.first);
                    const double y = a.second + t * (b.second - a.second);
                    const bool inside = x > l.x - hw && x < l.x + hw && y > top && y < bottom;
                    EXPECT_FALSE(inside) << "label '" << l.text << "' at " << l.x << "," << l.y
                                         << " meets a trace at " << x << "," << y;
                    if (inside) return;
                }
            }
        }
    }
}

TEST(ReportPlots, RingLabelsOfThePatternNeverOnATrace) {
    const ComplexAmplitudeFile f = example();
    for (std::size_t j = 0; j < f.frequency_count(); ++j) {
        SCOPED_TRACE(j);
        expect_labels_clear(polar(f, j, -40), {"pattern"}, 4);
        expect_labels_clear(polar(f, j, -60), {"pattern"}, 3);
    }
    // A round pattern lies on the 0 dB ring all the way: that ring keeps no
    // label, the others do.
    pattern_test::Model round;
    round.shape = pattern_test::shapes()[3];
    const ComplexAmplitudeFile r =
        written(pattern_test::file_of({round}, pattern_test::full_turn(10)));
    const std::string svg = polar(r, 0, -40);
    expect_labels_clear(svg, {"pattern"}, 3);
    for (const Label& l : ring_labels(svg)) EXPECT_NE(l.text, "0 dB");
}

TEST(ReportPlots, RingLabelsOfOverlaysNeverOnATrace) {
    const ComplexAmplitudeFile f = example();
    expect_labels_clear(kolva_plot::overlay_svg(f, -40, kolva_plot::file_figures(f)), {"overlay"},
                        4);
    const kolva_plot::Comparison c = kolva_plot::compare(f, f);
    for (std::size_t j = 0; j < c.first.frequency_count(); ++j) {
        expect_labels_clear(kolva_plot::compare_polar_svg(c, j, -40, "A", "B"),
                            {"compare-first", "compare-second"}, 4);
    }
}

// ---- overlay and figures against frequency ----------------------------

// Each frequency's curve is the reconstruction its polar plot shows (the
// example's cuts are band-limited), in a stroke of its own: no two alike in
// colour and dash, each narrower than the one drawn before it, and the
// legend draws each with its curve's stroke.
TEST(ReportPlots, OverlayHasEveryFrequencyInItsOwnStroke) {
    const ComplexAmplitudeFile f = example();
    const std::string svg = kolva_plot::overlay_svg(f, -40, kolva_plot::file_figures(f));
    std::set<std::pair<std::string, std::string>> strokes;
    std::set<std::string> dashes; // so that they read apart without their colours too
    double previous_width = 1e9;
    for (std::size_t j = 0; j < f.frequency_count(); ++j) {
        const std::string mhz = kolva_plot::short_decimal(f.frequencies_mhz[j]);
        const std::string marker =
            "class=\"overlay\" data-mhz=\"" + mhz + "\" data-method=\"modes\"";
        const auto pts = all_points(svg, marker);
        ASSERT_EQ(pts.size(), 1u) << marker;
        EXPECT_GE(pts[0].size(), 360u);
        const std::string colour = plot_test::attribute(svg, marker, "stroke").value_or("");
        const std::string dash = plot_test::attribute(svg, marker, "stroke-dasharray").value_or("");
        strokes.insert({colour, dash});
        dashes.insert(dash);
        const double width = std::stod(plot_test::attribute(svg, marker, "stroke-width").value());
        EXPECT_LT(width, previous_width);
        previous_width = width;
        // The legend's line, just before the frequency's text.
        const std::size_t text = svg.find(">" + mhz + " MHz</text>");
        ASSERT_NE(text, std::string::npos) << "legend";
        const std::size_t line = svg.rfind("<line", text);
        const std::string legend = svg.substr(line, svg.find('>', line) - line);
        EXPECT_NE(legend.find("stroke=\"" + colour + "\""), std::string::npos) << legend;
        EXPECT_EQ(legend.find("stroke-dasharray") != std::string::npos, !dash.empty()) << legend;
    }
    EXPECT_EQ(strokes.size(), f.frequency_count());
    EXPECT_EQ(dashes.size(), 4u) << "four dash patterns among five frequencies";
}

// Two frequencies with the same pattern: the curves lie on one another all
// the way round, and the rendered plot still shows both colours along them.
TEST(ReportPlots, OverlayOfCurvesThatCoincideShowsBoth) {
    if (!plot_test::have_renderer()) GTEST_SKIP() << "rsvg-convert is not installed";
    pattern_test::Model m;
    m.shape = pattern_test::shapes()[1];
    pattern_test::Model n = m;
    n.mhz = m.mhz + 1;
    n.centre_m = m.centre_m * m.mhz / n.mhz; // the same phase too
    const ComplexAmplitudeFile f =
        written(pattern_test::file_of({m, n}, pattern_test::full_turn(10)));
    const std::string svg = kolva_plot::overlay_svg(f, -40, kolva_plot::file_figures(f));
    // Without the legend, which shows both colours anyway.
    std::string curves_only = svg;
    for (std::size_t at; (at = curves_only.find("<line x1=\"600")) != std::string::npos;) {
        curves_only.erase(at, curves_only.find("/>", at) + 2 - at);
    }
    std::string error;
    const auto img = plot_test::render(curves_only, error);
    ASSERT_TRUE(img) << error;
    const std::string colours[] = {plot_test::attribute(svg, "data-mhz=\"300\"", "stroke").value(),
                                   plot_test::attribute(svg, "data-mhz=\"301\"", "stroke").value()};
    ASSERT_NE(colours[0], colours[1]);
    long seen[2] = {0, 0};
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < 590; ++x) {
            const auto p = img->at(x, y);
            for (int c = 0; c < 2; ++c) {
                const int want[3] = {std::stoi(colours[c].substr(1, 2), nullptr, 16),
                                     std::stoi(colours[c].substr(3, 2), nullptr, 16),
                                     std::stoi(colours[c].substr(5, 2), nullptr, 16)};
                seen[c] +=
                    std::abs(p[0] - want[0]) + std::abs(p[1] - want[1]) + std::abs(p[2] - want[2]) <
                    40;
            }
        }
    }
    // The cardioid's curve is some 1100 px long: each colour in full along
    // more than a third of it.
    EXPECT_GT(seen[0], 370) << colours[0];
    EXPECT_GT(seen[1], 370) << colours[1];
}

// Each figure line goes through the figures of the table: y is one straight
// line against the values, x against the frequencies.
TEST(ReportPlots, FiguresAgainstFrequencyShowTheTable) {
    pattern_test::Model m;
    m.shape = pattern_test::shapes()[1];
    std::vector<pattern_test::Model> at;
    for (const double mhz : {100.0, 150.0, 300.0, 400.0}) {
        m.mhz = mhz;
        m.centre_m = mhz / 1000; // 0.1 to 0.4 m
        at.push_back(m);
    }
    const ComplexAmplitudeFile f = written(pattern_test::file_of(at, pattern_test::full_turn(10)));
    const auto figures = kolva_plot::file_figures(f);
    const auto plots = kolva_plot::figure_plots(f, figures);
    ASSERT_EQ(plots.size(), 4u);
    const auto it = std::find_if(plots.begin(), plots.end(),
                                 [](const auto& p) { return p.name == "centre-distance"; });
    ASSERT_NE(it, plots.end());
    const auto pts = all_points(it->svg, "data-figure=\"centre_m\"");
    ASSERT_EQ(pts.size(), 1u);
    ASSERT_EQ(pts[0].size(), 4u);
    const Points& p = pts[0];
    const double bx = (p[3].first - p[0].first) / 300;
    const double by = (p[3].second - p[0].second) / 0.3;
    const double mhz[] = {100, 150, 300, 400};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p[i].first, p[0].first + bx * (mhz[i] - 100), 0.02);
        EXPECT_NEAR(p[i].second, p[0].second + by * (mhz[i] / 1000 - 0.1), 0.05);
    }
}

// A figure the data cannot give leaves a gap in its line.
TEST(ReportPlots, AbsentFiguresBreakTheLine) {
    pattern_test::Model cardioid, round;
    cardioid.shape = pattern_test::shapes()[1];
    round.shape = pattern_test::shapes()[3];
    std::vector<pattern_test::Model> at;
    for (int i = 0; i < 5; ++i) {
        pattern_test::Model m = i == 2 ? round : cardioid;
        m.mhz = 100 + 10 * i;
        at.push_back(m);
    }
    const ComplexAmplitudeFile f = written(pattern_test::file_of(at, pattern_test::full_turn(10)));
    const auto plots = kolva_plot::figure_plots(f, kolva_plot::file_figures(f));
    const auto pts = all_points(plots[0].svg, "data-figure=\"hpbw_deg\"");
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].size(), 2u);
    EXPECT_EQ(pts[1].size(), 2u);
    EXPECT_NE(plots[0].svg.find("that the data cannot give"), std::string::npos);
}

// ---- comparison --------------------------------------------------------

TEST(ReportPlots, ComparisonMatchesFrequenciesAndAnglesExactly) {
    const ComplexAmplitudeFile a = example();
    ComplexAmplitudeFile b = a;
    // The second lacks 140 MHz and the angle 20, and has 170 MHz more; its
    // 10 degrees is 10.0000000001, not the same angle.
    b.frequencies_mhz[0] = 170;
    b.angles_deg[1] = 10.0000000001;
    b.angles_deg.erase(b.angles_deg.begin() + 2);
    b.heights_m.erase(b.heights_m.begin() + 2);
    for (auto& row : b.amplitudes) row.erase(row.begin() + 2);
    const kolva_plot::Comparison c = kolva_plot::compare(a, b);
    EXPECT_EQ(c.first.frequencies_mhz, (std::vector<double>{145, 150, 155, 160}));
    EXPECT_EQ(c.first.series_count(), 34u);
    EXPECT_EQ(c.second.series_count(), 34u);
    EXPECT_EQ(c.first.angles_deg, c.second.angles_deg);
    EXPECT_EQ(kolva_plot::one_sided_line(c, "A", "B"),
              "left out of the comparison: 140 MHz, angles 10, 20 only in A; 170 MHz, angle "
              "10.0000000001 only in B");
    EXPECT_EQ(kolva_plot::one_sided_line(kolva_plot::compare(a, a), "A", "B"), "");

    ComplexAmplitudeFile none = a;
    none.frequencies_mhz.assign(a.frequency_count(), 999);
    EXPECT_TRUE(kolva_plot::compare(a, none).empty());
}

// One series 6.02 dB stronger (twice the field) in the second: the
// difference, the first less the second, is 0 everywhere but there.
TEST(ReportPlots, DifferenceShowsTheChangedSeries) {
    const ComplexAmplitudeFile a = example();
    ComplexAmplitudeFile b = a;
    for (auto& row : b.amplitudes) row[4] *= 2.0; // 40 degrees
    const kolva_plot::Comparison c = kolva_plot::compare(a, b);
    const std::string svg = kolva_plot::difference_svg(c, 1, "A", "B");
    const auto lines = all_points(svg, "class=\"difference\"");
    ASSERT_EQ(lines.size(), 1u);
    const Points& p = lines[0];
    ASSERT_EQ(p.size(), 36u);
    // All points but the fifth at one height (0 dB), the fifth below it by
    // 20 log10(2) in the plot's dB scale.
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (i != 4) {
            EXPECT_NEAR(p[i].second, p[0].second, 1e-9) << i;
        }
    }
    EXPECT_GT(p[4].second, p[0].second + 10);
}

} // namespace
