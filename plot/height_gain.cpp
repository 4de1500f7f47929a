// The height-gain plot of the height series at one frequency.
#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/analysis.hpp"
#include "plot/chart.hpp"
#include "plot/levels.hpp"
#include "plot/plots.hpp"
#include "plot/svg.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

constexpr int width = 720;
constexpr double left = 78; // plot area
constexpr double right = 560;
constexpr double top = 80;
constexpr double bottom = 392;
constexpr double inset = 10;
constexpr double legend_x = 588;
constexpr double legend_row = 20;

const char* const colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                               "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
const char* const dashes[] = {"", R"( stroke-dasharray="7 3")", R"( stroke-dasharray="2 3")"};

} // namespace

std::string height_gain_svg(const ComplexAmplitudeFile& file, std::size_t j, double floor_db) {
    const std::vector<HeightCurve> curves = height_curves(file, j);
    const std::size_t angles = angle_series_count(file);

    // The ranges: every height and the height of the angle series; every
    // level, those below the floor counted at the floor, over at least 10 dB.
    double hmin = std::numeric_limits<double>::infinity();
    double hmax = -hmin;
    double lmin = hmin;
    double lmax = -hmin;
    const auto take_height = [&](double h) {
        if (!std::isfinite(h)) return;
        hmin = std::min(hmin, h);
        hmax = std::max(hmax, h);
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
    const bool pattern_height = angles > 0 && std::isfinite(file.heights_m[0]);
    if (pattern_height) take_height(file.heights_m[0]);
    if (!std::isfinite(hmin)) hmin = 0, hmax = 1;
    if (hmin >= 0 && hmin <= 0.5 * hmax) hmin = 0;
    if (hmax - hmin < 1e-9) hmin -= 0.5, hmax += 0.5;
    if (!std::isfinite(lmin)) lmin = floor_db, lmax = 0;
    if (lmax - lmin < 10) {
        const double mid = (lmax + lmin) / 2;
        lmin = mid - 5, lmax = mid + 5;
    }
    const Scale xs = nice_scale(hmin, hmax, 8, true);
    const Scale ys = nice_scale(lmin, lmax, 8, false);
    // The scales fill the plot area less a margin, so that no marker sits
    // on the frame.
    const auto px = [&](double h) {
        return left + inset + (h - xs.lo) / (xs.hi - xs.lo) * (right - left - 2 * inset);
    };
    const auto py = [&](double db) {
        return bottom - inset -
               (std::max(db, floor_db) - ys.lo) / (ys.hi - ys.lo) * (bottom - top - 2 * inset);
    };

    // Room in the legend for a row per line, the floor's and the no-data mark.
    const int height = std::max(
        470, static_cast<int>(top + 60 + legend_row * static_cast<double>(curves.size() + 2)));
    const std::string title = plot_title(file, j);
    svg::Document doc(width, height, title + ": height gain");
    const double middle = (left + right) / 2;
    doc.text(middle, 32, title, svg::title_attributes(title, middle, width));
    doc.text(middle, 54, "Height gain: level of the height series, dB (0 dB = pattern maximum)",
             R"(text-anchor="middle" font-size="13" fill="#333333")");

    // Grid, ticks and labels.
    for (const double h : ticks(xs)) {
        const double x = px(h);
        doc.line(x, top, x, bottom, R"(stroke="#e0e0e0" stroke-width="1")");
        doc.line(x, bottom, x, bottom + 5, R"(stroke="#333333" stroke-width="1")");
        doc.text(x, bottom + 20, fixed(h, xs.decimals),
                 R"(text-anchor="middle" font-size="12" fill="#333333")");
    }
    for (const double db : ticks(ys)) {
        const double y = py(db);
        doc.line(left, y, right, y, R"(stroke="#e0e0e0" stroke-width="1")");
        doc.line(left - 5, y, left, y, R"(stroke="#333333" stroke-width="1")");
        doc.text(left - 9, y + 4, fixed(db, ys.decimals),
                 R"(text-anchor="end" font-size="12" fill="#333333")");
    }
    doc.raw("<rect x=\"" + svg::num(left) + "\" y=\"" + svg::num(top) + "\" width=\"" +
            svg::num(right - left) + "\" height=\"" + svg::num(bottom - top) +
            "\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"/>\n");
    doc.text(middle, bottom + 44, "height above ground, m",
             R"(text-anchor="middle" font-size="13" fill="#222222")");
    const double ymid = (top + bottom) / 2;
    doc.text(24, ymid, "relative level, dB",
             "text-anchor=\"middle\" font-size=\"13\" fill=\"#222222\" transform=\"rotate(-90 24 " +
                 svg::num(ymid) + ")\"");

    // The height at which the angle series were measured, where the height
    // series are calibrated against them.
    if (pattern_height) {
        const double x = px(file.heights_m[0]);
        doc.line(x, top, x, bottom, R"(stroke="#888888" stroke-width="1" stroke-dasharray="4 4")");
        const bool right_half = x > (left + right) / 2;
        doc.text(right_half ? x + 4 : x - 4, top - 7,
                 "angle series at " + short_decimal(file.heights_m[0]) + " m",
                 std::string("text-anchor=\"") + (right_half ? "end" : "start") +
                     R"(" font-size="11" fill="#555555")");
    }

    // One line per angle, and its legend entry.
    bool any_below = false;
    bool any_missing = false;
    doc.text(legend_x, top + 4, "angle", R"(font-size="13" font-weight="bold" fill="#222222")");
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const std::string colour = colours[i % std::size(colours)];
        const std::string dash = dashes[(i / std::size(colours)) % std::size(dashes)];
        svg::Points line;
        for (const SeriesPoint& p : curves[i].points) {
            if (!std::isfinite(p.height_m)) continue;
            if (no_data(file, j, p.series)) {
                // A cross at the foot of the plot, under any point at the
                // floor, in the line's colour: no level there.
                const double x = px(p.height_m), y = bottom - 1.5;
                draw_cross(doc, x - 4, y - 4, 8, R"(class="no-data")",
                           "stroke=\"" + colour + "\" stroke-width=\"2.5\"");
                any_missing = true;
                continue;
            }
            line.push_back({px(p.height_m), py(p.level_db)});
        }
        doc.path(line, false,
                 "class=\"height-curve\" data-angle=\"" + short_decimal(curves[i].angle_deg) +
                     "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"" + dash);
        // A point below the floor is drawn at the floor as an open circle.
        std::size_t n = 0;
        const std::string open_point =
            "fill=\"#ffffff\" stroke-width=\"1.5\" stroke=\"" + colour + "\"";
        const std::string point = "fill=\"" + colour + "\"";
        for (const SeriesPoint& p : curves[i].points) {
            if (!std::isfinite(p.height_m) || no_data(file, j, p.series)) continue;
            const bool below = !(p.level_db >= floor_db);
            doc.circle(line[n].first, line[n].second, 3.5, below ? open_point : point);
            ++n;
            any_below = any_below || below;
        }

        const double y = top + 24 + legend_row * static_cast<double>(i);
        doc.line(legend_x, y - 4, legend_x + 26, y - 4,
                 "stroke=\"" + colour + "\" stroke-width=\"2\"" + dash);
        doc.circle(legend_x + 13, y - 4, 3.5, "fill=\"" + colour + "\"");
        doc.text(legend_x + 34, y, short_decimal(curves[i].angle_deg) + "\u00B0",
                 R"(font-size="12" fill="#222222")");
    }
    if (any_below) {
        const double y = top + 24 + legend_row * (static_cast<double>(curves.size()) + 0.5);
        doc.circle(legend_x + 13, y - 4, 3.5,
                   R"(fill="#ffffff" stroke="#555555" stroke-width="1.5")");
        doc.text(legend_x + 34, y, "below " + short_decimal(floor_db) + " dB",
                 R"(font-size="12" fill="#222222")");
    }
    if (any_missing) {
        const double y = top + 24 + legend_row * (static_cast<double>(curves.size()) + 1.5);
        draw_cross(doc, legend_x + 8, y - 9, 10, "", R"(stroke="#555555" stroke-width="2.5")");
        doc.text(legend_x + 34, y, "no data", R"(font-size="12" fill="#222222")");
    }
    if (curves.empty()) {
        doc.text(middle, ymid, "No height series in this file",
                 R"(text-anchor="middle" font-size="14" fill="#555555")");
    }
    return doc.finish();
}

} // namespace kolva_plot
