/*
 * Picks round axis scales and draws the frame of an x-y plot as SVG. A range goes through widen
 * first where it may be empty or flat, then nice_scale turns it into a Scale, from which ticks
 * derives the positions that draw_frame maps through the Chart to grid lines and labels. Nothing
 * is kept between calls; the drawing functions write straight to the document, so later calls
 * paint over earlier ones.
 */
#include "plot/chart.hpp"

#include <cmath>
#include <limits>

#include "pattern/cut.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

// Needs hi above lo, since the logarithm of the span is taken. For -3..42 with max_ticks 10, power
// is 1, the step becomes 5 (45 / 5 = 9) and the scale -5..45.
Scale nice_scale(double lo, double hi, int max_ticks, bool allow_quarter) {
    const double span = hi - lo;
    double step = 1;
    const double power = std::pow(10.0, std::floor(std::log10(span / max_ticks)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m == 2.5 && !allow_quarter) continue;
        step = m * power;
        if (span / step <= max_ticks) break;
    }
    // The 1e-9 keeps a limit already on a multiple from moving a whole step outward through
    // rounding error.
    Scale s{std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step, step, 0};
    // A step of 0.25 becomes whole at 25, which gives two decimals.
    while (s.decimals < 6) {
        const double scaled = step * std::pow(10.0, s.decimals);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6) break;
        ++s.decimals;
    }
    return s;
}

std::vector<double> ticks(const Scale& s) {
    std::vector<double> t;
    const long n = std::lround((s.hi - s.lo) / s.step);
    // Multiplied rather than summed, so that rounding errors do not build up.
    for (long i = 0; i <= n; ++i) t.push_back(s.lo + static_cast<double>(i) * s.step);
    return t;
}

void widen(double& lo, double& hi, double span) {
    // Tested before the subtraction, which infinite limits would spoil.
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = -span / 2, hi = span / 2;
        return;
    }
    if (hi - lo < span) {
        const double mid = (hi + lo) / 2;
        lo = mid - span / 2, hi = mid + span / 2;
    }
}

namespace {

std::string tick_text(double v, const Scale& s, TickText how) {
    if (how == TickText::angle) {
        double a = kolva_pattern::normal_angle(v);
        // Keeps a full turn from being labelled 360.
        if (std::fabs(a - 360.0) < 1e-9) a = 0;
        return fixed(a, s.decimals) + "\u00B0";
    }
    return fixed(v, s.decimals);
}

} // namespace

void draw_cross(svg::Document& doc, double x, double y, int size, std::string_view lead,
                std::string_view stroke) {
    const std::string d = std::to_string(size), m = "-" + d;
    std::string e = "<path ";
    if (!lead.empty()) e += std::string(lead) + " ";
    // Relative moves: down the first diagonal, up to the top-right corner, down the second.
    e += "d=\"M" + svg::num(x) + " " + svg::num(y) + " l" + d + " " + d + " m0 " + m + " l" + m +
         " " + d + "\" ";
    doc.raw(e + std::string(stroke) + "/>\n");
}

void draw_frame(svg::Document& doc, const Chart& c, std::string_view x_name,
                std::string_view y_name, TickText x_text, TickText y_text) {
    for (const double x : ticks(c.xs)) {
        const double at = c.px(x);
        doc.line(at, c.top, at, c.bottom, R"(stroke="#e0e0e0" stroke-width="1")");
        doc.line(at, c.bottom, at, c.bottom + 5, R"(stroke="#333333" stroke-width="1")");
        doc.text(at, c.bottom + 20, tick_text(x, c.xs, x_text),
                 R"(text-anchor="middle" font-size="12" fill="#333333")");
    }
    for (const double y : ticks(c.ys)) {
        const double at = c.py(y);
        doc.line(c.left, at, c.right, at, R"(stroke="#e0e0e0" stroke-width="1")");
        doc.line(c.left - 5, at, c.left, at, R"(stroke="#333333" stroke-width="1")");
        doc.text(c.left - 9, at + 4, tick_text(y, c.ys, y_text),
                 R"(text-anchor="end" font-size="12" fill="#333333")");
    }
    // Drawn after the grid, so that it covers the line ends.
    doc.raw("<rect x=\"" + svg::num(c.left) + "\" y=\"" + svg::num(c.top) + "\" width=\"" +
            svg::num(c.right - c.left) + "\" height=\"" + svg::num(c.bottom - c.top) +
            "\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"/>\n");
    doc.text((c.left + c.right) / 2, c.bottom + 44, x_name,
             R"(text-anchor="middle" font-size="13" fill="#222222")");
    const double ymid = (c.top + c.bottom) / 2;
    const double x = c.left - 54;
    // Turned about its own anchor, so it stays centred on the axis.
    doc.text(x, ymid, y_name,
             "text-anchor=\"middle\" font-size=\"13\" fill=\"#222222\" transform=\"rotate(-90 " +
                 svg::num(x) + " " + svg::num(ymid) + ")\"");
}

} // namespace kolva_plot
