// The polar plot of the angle series at one frequency.
#include <cmath>

#include "plot/analysis.hpp"
#include "plot/levels.hpp"
#include "plot/plots.hpp"
#include "plot/polar_frame.hpp"
#include "plot/svg.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

constexpr int width = 600;
constexpr int height = 640;

constexpr char curve_colour[] = "#1f4e9c";

// A cross for an angle without data: on the rim, where no level is drawn,
// so that it cannot be taken for a point of the pattern.
void no_data_mark(svg::Document& doc, const PolarFrame& f, double angle_deg) {
    const auto [x, y] = f.at(angle_deg, f.outer);
    doc.raw("<path class=\"no-data\" data-angle=\"" + short_decimal(angle_deg) + "\" d=\"M" +
            svg::num(x - 5) + " " + svg::num(y - 5) +
            " l10 10 m0 -10 l-10 10\" stroke=\"#777777\" stroke-width=\"2.5\"/>\n");
}

} // namespace

std::string polar_svg(const ComplexAmplitudeFile& file, std::size_t j, double floor_db) {
    const std::string title = plot_title(file, j);
    svg::Document doc(width, height, title + ": pattern");
    PolarFrame frame;
    frame.floor_db = floor_db;
    doc.text(frame.cx, 32, title, svg::title_attributes(title, frame.cx, width));
    doc.text(frame.cx, 54, "Pattern: relative level of the angle series, dB",
             R"(text-anchor="middle" font-size="13" fill="#333333")");
    draw_polar_grid(doc, frame);

    // The measured pattern: one closed curve when the scan goes round, else
    // a line along each run of neighbouring angles.
    const kolva_pattern::Cut cut = angle_cut(file, j);
    const std::vector<Trace> traces = cut_traces(frame, cut);
    for (const Trace& t : traces) {
        std::string style = "class=\"pattern\" stroke=\"";
        style += curve_colour;
        style += "\" fill=\"";
        style += t.closed ? std::string(curve_colour) + "\" fill-opacity=\"0.10\"" : "none\"";
        style += R"( stroke-width="2" stroke-linejoin="round")";
        doc.path(t.points, t.closed, style);
    }
    // The points; one below the floor is an open circle at the centre.
    const std::string open_point =
        std::string(R"(fill="#ffffff" stroke-width="1.5" stroke=")") + curve_colour + "\"";
    const std::string point = std::string("fill=\"") + curve_colour + "\"";
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const auto [x, y] = frame.point(cut.angle_deg[i], cut.level_db[i]);
        const bool below = !(cut.level_db[i] >= floor_db);
        // A lone point or two stand out more than the points of a curve.
        const double r = cut.size() < 3 ? 5 : below ? 3 : 2.5;
        doc.circle(x, y, r, below ? open_point : point);
    }
    const std::size_t angles = angle_series_count(file);
    for (std::size_t k = 0; k < angles; ++k) {
        if (no_data(file, j, k) && std::isfinite(file.angles_deg[k])) {
            no_data_mark(doc, frame, file.angles_deg[k]);
        }
    }
    draw_ring_labels(doc, frame, traces);

    std::string note = "0\u00B0 at the top, angle clockwise; rings every 10 dB, centre " +
                       short_decimal(floor_db) + " dB; " + std::to_string(cut.size()) +
                       (cut.size() == 1 ? " angle" : " angles");
    if (cut.missing > 0) {
        note += "; \u00D7 no data at " + std::to_string(cut.missing) +
                (cut.missing == 1 ? " angle" : " angles");
    }
    if (angles == 0) note = "No angle series in this file";
    doc.text(frame.cx, height - 14, note, R"(text-anchor="middle" font-size="12" fill="#555555")");
    return doc.finish();
}

} // namespace kolva_plot
