// Every frequency's pattern on one polar plot.
#include <algorithm>
#include <cmath>

#include "plot/analysis.hpp"
#include "plot/colours.hpp"
#include "plot/legend.hpp"
#include "plot/plots.hpp"
#include "plot/polar_frame.hpp"
#include "plot/polar_picture.hpp"
#include "plot/report_plots.hpp"
#include "plot/svg.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

// The legend right of the frame, a frequency to a row, in columns of 30
// rows packed close enough that a column fits beside the frame.
constexpr double legend_x = 600;
constexpr double legend_top = 96;
constexpr double legend_row = 17;
constexpr double legend_column = 100;
// A full column takes 30 * 17 = 510 and ends at 96 + 510 = 606.
constexpr std::size_t rows_per_column = 30;

// The colour and dashes follow from j and n alone. The curve is drawn from this same entry, so the
// legend cannot differ from it.
LegendEntry frequency_entry(const ComplexAmplitudeFile& file, std::size_t j) {
    const std::size_t n = file.frequency_count();
    const Stroke s = curve_stroke(j, n);
    return {short_decimal(file.frequencies_mhz[j]) + " MHz", curve_colour(j, n), s.width,
            s.dasharray};
}

} // namespace

// figures must hold one entry for each frequency, in file order: it is indexed by j without a
// check.
std::string overlay_svg(const ComplexAmplitudeFile& file, double floor_db,
                        const std::vector<kolva_pattern::Figures>& figures) {
    const std::size_t n = file.frequency_count();
    // Rounds up: 31 frequencies give 60 / 30 = 2 columns. With none, 29 / 30 is 0 and is raised to
    // 1.
    const std::size_t columns =
        std::max<std::size_t>(1, (n + rows_per_column - 1) / rows_per_column);
    const std::size_t rows = std::min(n, rows_per_column);
    // One column gives a width of 710, two give 810.
    const int width =
        static_cast<int>(legend_x + legend_column * static_cast<double>(columns) + 10);
    // Even 30 rows need only 96 + 510 + 30 = 636, so with these constants the height is 640.
    const int height =
        std::max(640, static_cast<int>(legend_top + legend_row * static_cast<double>(rows) + 30));

    PolarFrame frame;
    // Set before anything is drawn, since the grid, the curves and the ring labels all take their
    // scale from the frame.
    frame.floor_db = floor_db;
    const std::string name =
        file.directory.empty() ? "" : display_name(file.directory) + " \u2014 ";
    const std::string title = name + "all frequencies";
    svg::Document doc(width, height, title + ": patterns");
    doc.text(frame.cx, 32, title, svg::title_attributes(title, frame.cx, 600));
    doc.text(frame.cx, 54, "Patterns: level relative to each frequency's peak, dB",
             R"(text-anchor="middle" font-size="13" fill="#333333")");
    // SVG paints in document order, so the grid comes before the curves to lie under them.
    draw_polar_grid(doc, frame);

    std::vector<Trace> all;
    std::vector<LegendEntry> legend;
    for (std::size_t j = 0; j < n; ++j) {
        const std::string mhz = short_decimal(file.frequencies_mhz[j]);
        // The reference holds only until the next emplace_back, which may move the entries; it is
        // not used beyond this turn of the loop.
        const LegendEntry& entry = legend.emplace_back(frequency_entry(file, j));
        const std::string stroke = stroke_attributes(entry.colour, entry.width, entry.dasharray);
        // The pattern as the frequency's own polar plot draws it: the
        // reconstruction where it holds, else the measured angles joined.
        PolarPicture p = polar_picture(frame, angle_cut(file, j), figures[j]);
        // A curve can consist of several traces; each becomes a path of its own with the same
        // stroke.
        for (Trace& t : p.curve) {
            doc.path(t.points, t.closed,
                     "class=\"overlay\" data-mhz=\"" + mhz + "\" data-method=\"" +
                         (p.reconstructed ? "modes" : "samples") + "\" fill=\"none\" " + stroke +
                         " stroke-linejoin=\"round\"");
            // Moved only after the path is written, because the move may empty the points.
            all.push_back(std::move(t));
        }
    }
    draw_legend(doc,
                {legend_x, legend_top, legend_row, rows_per_column, legend_column, "frequency"},
                legend);
    // Comes after the loop because it is given the traces of every frequency, and so that the
    // labels are painted over the curves.
    draw_ring_labels(doc, frame, all);
    doc.text(frame.cx, 626,
             "0\u00B0 at the top, angle clockwise; rings every 10 dB, centre " +
                 short_decimal(floor_db) + " dB",
             R"(text-anchor="middle" font-size="12" fill="#555555")");
    return doc.finish();
}

} // namespace kolva_plot
