// The height-gain plot of the height series at one frequency.
#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/analysis.hpp"
#include "plot/chart.hpp"
#include "plot/colours.hpp"
#include "plot/legend.hpp"
#include "plot/levels.hpp"
#include "plot/plots.hpp"
#include "plot/svg.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

constexpr int width = 720;
constexpr double legend_x = 588;
constexpr double legend_row = 20;

// A dash of its own for each round of the palette.
const char* const dashes[] = {"", "7 3", "2 3"};
constexpr char mark_colour[] = "#555555";

// The stroke of the line of the angle at legend row i, and its legend entry.
LegendEntry curve_entry(const HeightCurve& curve, std::size_t i) {
    return {short_decimal(curve.angle_deg) + "\u00B0", palette_colour(i), 2,
            dashes[(i / palette_size) % std::size(dashes)], Marker::dot};
}

// The height of the angle series, where the height series are calibrated
// against them; NaN when the file has none.
double pattern_height(const ComplexAmplitudeFile& file) {
    return angle_series_count(file) > 0 ? file.heights_m[0]
                                        : std::numeric_limits<double>::quiet_NaN();
}

// The scales: every height and the height of the angle series, from 0 when
// the lowest is no more than half the highest; every level, those below the
// floor counted at the floor, over at least 10 dB.
Chart height_gain_chart(const std::vector<HeightCurve>& curves, double at_height, double floor_db) {
    double hmin = std::numeric_limits<double>::infinity(), hmax = -hmin;
    double lmin = hmin, lmax = -hmin;
    const auto take_height = [&](double h) {
        if (!std::isfinite(h)) return;
        hmin = std::min(hmin, h), hmax = std::max(hmax, h);
    };
    for (const HeightCurve& c : curves) {
        for (const SeriesPoint& p : c.points) {
            take_height(p.height_m);
            if (std::isfinite(p.level_db)) { // a zero value is no data
                lmin = std::min(lmin, std::max(p.level_db, floor_db));
                lmax = std::max(lmax, std::max(p.level_db, floor_db));
            }
        }
    }
    take_height(at_height);
    if (!std::isfinite(hmin)) hmin = 0, hmax = 1;
    if (hmin >= 0 && hmin <= 0.5 * hmax) hmin = 0;
    if (hmax - hmin < 1e-9) hmin -= 0.5, hmax += 0.5;
    if (!std::isfinite(lmin)) lmin = floor_db, lmax = 0;
    widen(lmin, lmax, 10);
    return Chart{
        78, 560, 80, 392, nice_scale(hmin, hmax, 8, true), nice_scale(lmin, lmax, 8, false)};
}

void draw_pattern_height(svg::Document& doc, const Chart& c, double at_height) {
    if (!std::isfinite(at_height)) return;
    const double x = c.px(at_height);
    doc.line(x, c.top, x, c.bottom, R"(stroke="#888888" stroke-width="1" stroke-dasharray="4 4")");
    const bool right_half = x > (c.left + c.right) / 2;
    doc.text(right_half ? x + 4 : x - 4, c.top - 7,
             "angle series at " + short_decimal(at_height) + " m",
             std::string("text-anchor=\"") + (right_half ? "end" : "start") +
                 R"(" font-size="11" fill="#555555")");
}

// What the lines drew besides their points: a level below the floor, an
// angle without data.
struct Drawn {
    bool below = false, missing = false;
};

// The line of one angle in the stroke of its legend entry. A height without
// data is a cross at the foot of the plot in the line's colour, under any
// point at the floor; a level below the floor is drawn at the floor as an
// open circle.
void draw_curve(svg::Document& doc, const Chart& c, const ComplexAmplitudeFile& file, std::size_t j,
                const HeightCurve& curve, const LegendEntry& stroke, double floor_db,
                Drawn& drawn) {
    const std::string& colour = stroke.colour;
    const std::string dash =
        stroke.dasharray.empty() ? "" : " stroke-dasharray=\"" + stroke.dasharray + "\"";
    const auto py = [&](double db) { return c.py(std::max(db, floor_db)); };
    svg::Points line;
    std::vector<bool> below;
    for (const SeriesPoint& p : curve.points) {
        if (!std::isfinite(p.height_m)) continue;
        if (no_data(file, j, p.series)) {
            draw_cross(doc, c.px(p.height_m) - 4, c.bottom - 1.5 - 4, 8, R"(class="no-data")",
                       "stroke=\"" + colour + "\" stroke-width=\"2.5\"");
            drawn.missing = true;
            continue;
        }
        line.push_back({c.px(p.height_m), py(p.level_db)});
        below.push_back(!(p.level_db >= floor_db));
    }
    doc.path(line, false,
             "class=\"height-curve\" data-angle=\"" + short_decimal(curve.angle_deg) +
                 "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"" + dash);
    const std::string open_point =
        "fill=\"#ffffff\" stroke-width=\"1.5\" stroke=\"" + colour + "\"";
    const std::string point = "fill=\"" + colour + "\"";
    for (std::size_t n = 0; n < line.size(); ++n) {
        doc.circle(line[n].first, line[n].second, 3.5, below[n] ? open_point : point);
        drawn.below = drawn.below || below[n];
    }
}

// The entries for the floor and the no-data mark, set apart under the
// lines' entries; only for what the lines drew.
void add_mark_entries(std::vector<LegendEntry>& entries, double floor_db, const Drawn& drawn) {
    const std::size_t first = entries.size();
    if (drawn.below) {
        entries.push_back(
            {"below " + short_decimal(floor_db) + " dB", mark_colour, 0, "", Marker::open_dot});
    }
    if (drawn.missing) entries.push_back({"no data", mark_colour, 0, "", Marker::cross});
    if (entries.size() > first) entries[first].set_apart = true;
}

} // namespace

std::string height_gain_svg(const ComplexAmplitudeFile& file, std::size_t j, double floor_db) {
    const std::vector<HeightCurve> curves = height_curves(file, j);
    const double at_height = pattern_height(file);
    const Chart c = height_gain_chart(curves, at_height, floor_db);

    // Room in the legend for a row per line, the floor's and the no-data mark.
    const int height = std::max(
        470, static_cast<int>(c.top + 60 + legend_row * static_cast<double>(curves.size() + 2)));
    const std::string title = plot_title(file, j);
    svg::Document doc(width, height, title + ": height gain");
    const double middle = (c.left + c.right) / 2;
    doc.text(middle, 32, title, svg::title_attributes(title, middle, width));
    doc.text(middle, 54, "Height gain: level of the height series, dB (0 dB = pattern maximum)",
             R"(text-anchor="middle" font-size="13" fill="#333333")");
    draw_frame(doc, c, "height above ground, m", "relative level, dB");
    draw_pattern_height(doc, c, at_height);

    Drawn drawn;
    std::vector<LegendEntry> legend;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        legend.push_back(curve_entry(curves[i], i));
        draw_curve(doc, c, file, j, curves[i], legend.back(), floor_db, drawn);
    }
    add_mark_entries(legend, floor_db, drawn);
    draw_legend(doc, {.x = legend_x, .y = c.top + 24, .row = legend_row, .heading = "angle"},
                legend);
    if (curves.empty()) {
        doc.text(middle, (c.top + c.bottom) / 2, "No height series in this file",
                 R"(text-anchor="middle" font-size="14" fill="#555555")");
    }
    return doc.finish();
}

} // namespace kolva_plot
