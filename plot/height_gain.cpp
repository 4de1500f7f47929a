// The height-gain plot of the height series at one frequency.
#include <algorithm>
#include <cmath>
#include <limits>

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

// A scale from lo to hi in steps of 1, 2, 2.5 or 5 times a power of ten,
// with at most max_ticks steps.
struct Scale {
    double lo, hi, step;
    int decimals; // for the tick labels
};

Scale nice_scale(double lo, double hi, int max_ticks, bool allow_quarter) {
    const double span = hi - lo;
    double step = 1;
    const double power = std::pow(10.0, std::floor(std::log10(span / max_ticks)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m == 2.5 && !allow_quarter) continue;
        step = m * power;
        if (span / step <= max_ticks) break;
    }
    Scale s{std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step, step, 0};
    while (s.decimals < 6) {
        const double scaled = step * std::pow(10.0, s.decimals);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6) break;
        ++s.decimals;
    }
    return s;
}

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
            if (!std::isnan(p.level_db)) { // a zero value counts as the floor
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

    const int height =
        std::max(470, static_cast<int>(top + 60 + legend_row * static_cast<double>(curves.size())));
    const std::string title = plot_title(file, j);
    svg::Document doc(width, height, title + ": height gain");
    const double middle = (left + right) / 2;
    doc.text(middle, 32, title, svg::title_attributes(title, middle, width));
    doc.text(middle, 54, "Height gain: level of the height series, dB (0 dB = pattern maximum)",
             R"(text-anchor="middle" font-size="13" fill="#333333")");

    // Grid, ticks and labels.
    const auto ticks = [](const Scale& s) {
        std::vector<double> t;
        const int n = static_cast<int>(std::lround((s.hi - s.lo) / s.step));
        for (int i = 0; i <= n; ++i) t.push_back(s.lo + i * s.step);
        return t;
    };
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
    doc.text(legend_x, top + 4, "angle", R"(font-size="13" font-weight="bold" fill="#222222")");
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const std::string colour = colours[i % std::size(colours)];
        const std::string dash = dashes[(i / std::size(colours)) % std::size(dashes)];
        svg::Points line;
        for (const SeriesPoint& p : curves[i].points) {
            if (std::isnan(p.level_db) || !std::isfinite(p.height_m)) continue;
            line.push_back({px(p.height_m), py(p.level_db)});
        }
        doc.path(line, false,
                 "class=\"height-curve\" data-angle=\"" + short_decimal(curves[i].angle_deg) +
                     "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"" + dash);
        // A point below the floor is drawn at the floor as an open circle.
        std::size_t n = 0;
        for (const SeriesPoint& p : curves[i].points) {
            if (std::isnan(p.level_db) || !std::isfinite(p.height_m)) continue;
            const bool below = !(p.level_db >= floor_db);
            doc.circle(line[n].first, line[n].second, 3.5,
                       below ? "fill=\"#ffffff\" stroke-width=\"1.5\" stroke=\"" + colour + "\""
                             : "fill=\"" + colour + "\"");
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
    if (curves.empty()) {
        doc.text(middle, ymid, "No height series in this file",
                 R"(text-anchor="middle" font-size="14" fill="#555555")");
    }
    return doc.finish();
}

} // namespace kolva_plot
