// The frame of an x-y plot: scales with round tick steps, a grid, the tick
// labels and the axis names, for the plots against angle and frequency.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/svg.hpp"

namespace kolva_plot {

// A scale from lo to hi in steps of 1, 2, 2.5 or 5 times a power of ten,
// with at most max_ticks steps, and the decimals its tick labels need.
struct Scale {
    double lo, hi, step;
    int decimals;
};
Scale nice_scale(double lo, double hi, int max_ticks, bool allow_quarter);
std::vector<double> ticks(const Scale& s);

// The plot area in SVG coordinates and its two scales; values map linearly
// into the area less an inset, so that no marker sits on the frame.
struct Chart {
    double left, right, top, bottom;
    Scale xs, ys;
    double inset = 10;

    double px(double x) const {
        return left + inset + (x - xs.lo) / (xs.hi - xs.lo) * (right - left - 2 * inset);
    }
    double py(double y) const {
        return bottom - inset - (y - ys.lo) / (ys.hi - ys.lo) * (bottom - top - 2 * inset);
    }
};

// How a tick value reads: its decimals, or an angle brought into [0, 360)
// for axes of turntable angle.
enum class TickText { plain, angle };

// The grid, the ticks and their labels, the frame and the two axis names.
void draw_frame(svg::Document& doc, const Chart& c, std::string_view x_name,
                std::string_view y_name, TickText x_text = TickText::plain,
                TickText y_text = TickText::plain);

// The mark of a place without data, a diagonal cross `size` wide and high
// from its top-left corner (x, y): it cannot be taken for a measured point.
// `lead` are the attributes before its path (its class, say; may be empty),
// `stroke` those after it.
void draw_cross(svg::Document& doc, double x, double y, int size, std::string_view lead,
                std::string_view stroke);

// The range lo..hi widened to at least `span` about its middle; a range
// with no finite value becomes -span/2..span/2.
void widen(double& lo, double& hi, double span);

} // namespace kolva_plot
