// The legend of a plot: one entry per curve or mark, each a short stroke in
// the curve's colour, width and dash with the curve's marker on its middle,
// and the words beside it, in rows (or on one line) at the place the plot's
// layout gives.
// Every plot draws its legend here, so that an entry reads the same on every
// plot of a report and a reader matches a curve to its words by the stroke.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "plot/svg.hpp"

namespace kolva_plot {

// What marks the points of a curve, drawn on the middle of its swatch.
enum class Marker {
    none,
    dot,      // a filled circle: a value
    open_dot, // a white circle with a rim: a value drawn at the floor
    cross,    // a place without data
    area,     // a filled box the swatch's length: a shaded stretch of the plot
};

struct LegendEntry {
    std::string label = {};
    std::string colour = {};
    double width = 2;           // of the swatch's stroke; 0: no stroke, the marker alone
    std::string dasharray = {}; // empty: solid
    Marker marker = Marker::none;
    // Half a row of space before it: the first of the entries for marks
    // rather than curves. A legend on one line has no rows to set apart.
    bool set_apart = false;
};

// How the entries follow one another: in rows down a column, or side by side
// on one line (under a plot that leaves no room beside it), each entry as
// wide as its words.
enum class LegendFlow { rows, line };

// Where a plot puts its legend: the left end of the first swatch and the
// baseline of the first label; the distance of the rows; after
// `rows_per_column` rows the next column, `column` to the right; an optional
// heading in bold above the first row; the size of the words in pixels.
struct LegendPlace {
    double x = 0, y = 0;
    double row = 20;
    std::size_t rows_per_column = std::numeric_limits<std::size_t>::max();
    double column = 0;
    std::string_view heading = {};
    int word_size = 12;
    LegendFlow flow = LegendFlow::rows;
};

// The measures every legend shares.
namespace legend {
inline constexpr double swatch = 26;       // length of a swatch
inline constexpr double label_gap = 6;     // from the swatch's end to the words
inline constexpr double rise = 4;          // swatch above the baseline: mid-height of the letters
inline constexpr double heading_rise = 20; // heading's baseline above the first row's
inline constexpr double marker_radius = 3.5;
inline constexpr double cross_size = 10;
inline constexpr double area_height = 12; // of an area swatch, centred on the swatch's line
// On a line: the width of the words is taken as this many em a character (a
// little over the mean of DejaVu Sans's lower case and blanks, so that
// words seldom reach further), and the next entry's swatch starts
// `entry_gap` after it.
inline constexpr double letter_width = 0.59;
inline constexpr double entry_gap = 14;
} // namespace legend

// Where one entry is drawn: its swatch from (x, swatch_y) to
// (x + legend::swatch, swatch_y), its marker centred at (marker_x,
// swatch_y) (an area filling the swatch's length), its words from
// (label_x, y).
struct LegendRow {
    double x, y, swatch_y, marker_x, label_x;
};
std::vector<LegendRow> legend_rows(const LegendPlace& place,
                                   const std::vector<LegendEntry>& entries);

// The stroke of a curve, for its path and for its swatch alike.
std::string stroke_attributes(std::string_view colour, double width, std::string_view dasharray);

// The legend as a group of class "legend": the heading, then each entry's
// swatch, marker and words.
void draw_legend(svg::Document& doc, const LegendPlace& place,
                 const std::vector<LegendEntry>& entries);

} // namespace kolva_plot
