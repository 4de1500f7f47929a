#include "plot/legend.hpp"

#include "plot/chart.hpp"

namespace kolva_plot {

std::vector<LegendRow> legend_rows(const LegendPlace& place,
                                   const std::vector<LegendEntry>& entries) {
    std::vector<LegendRow> rows;
    double column_x = place.x, down = 0; // in rows from the column's top
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && i % place.rows_per_column == 0) column_x += place.column, down = 0;
        if (entries[i].set_apart) down += 0.5;
        const double y = place.y + place.row * down;
        rows.push_back({column_x, y, y - legend::rise, column_x + legend::swatch / 2,
                        column_x + legend::swatch + legend::label_gap});
        down += 1;
    }
    return rows;
}

std::string stroke_attributes(std::string_view colour, double width, std::string_view dasharray) {
    std::string a =
        "stroke=\"" + std::string(colour) + "\" stroke-width=\"" + svg::num(width) + "\"";
    if (!dasharray.empty()) a += " stroke-dasharray=\"" + std::string(dasharray) + "\"";
    return a;
}

namespace {

void draw_marker(svg::Document& doc, const LegendRow& r, const LegendEntry& e) {
    switch (e.marker) {
    case Marker::none:
        break;
    case Marker::dot:
        doc.circle(r.marker_x, r.swatch_y, legend::marker_radius, "fill=\"" + e.colour + "\"");
        break;
    case Marker::open_dot:
        doc.circle(r.marker_x, r.swatch_y, legend::marker_radius,
                   "fill=\"#ffffff\" stroke=\"" + e.colour + "\" stroke-width=\"1.5\"");
        break;
    case Marker::cross:
        draw_cross(doc, r.marker_x - legend::cross_size / 2, r.swatch_y - legend::cross_size / 2,
                   static_cast<int>(legend::cross_size), "",
                   "stroke=\"" + e.colour + "\" stroke-width=\"2.5\"");
        break;
    }
}

} // namespace

void draw_legend(svg::Document& doc, const LegendPlace& place,
                 const std::vector<LegendEntry>& entries) {
    doc.raw("<g class=\"legend\">\n");
    if (!place.heading.empty()) {
        doc.text(place.x, place.y - legend::heading_rise, place.heading,
                 R"(font-size="13" font-weight="bold" fill="#222222")");
    }
    const std::vector<LegendRow> rows = legend_rows(place, entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& e = entries[i];
        const LegendRow& r = rows[i];
        if (e.width > 0) {
            doc.line(r.x, r.swatch_y, r.x + legend::swatch, r.swatch_y,
                     stroke_attributes(e.colour, e.width, e.dasharray));
        }
        draw_marker(doc, r, e);
        doc.text(r.label_x, r.y, e.label, R"(font-size="12" fill="#222222")");
    }
    doc.raw("</g>\n");
}

} // namespace kolva_plot
