/*
 * Lays out a legend and draws it as one SVG group. Layout comes first and is separate from
 * drawing: legend_rows turns the place and the entries into one set of coordinates per entry, in
 * the same order, and draw_legend walks both lists by the same index. The flow of the place
 * decides between columns and a single line, and the drawing code is the same for both.
 */
#include "plot/legend.hpp"

#include "plot/chart.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

// With x = 588 and y = 104 the swatch lies at height 100, the marker at 601 and the words start at
// 620.
LegendRow row_at(double x, double y) {
    return {x, y, y - legend::rise, x + legend::swatch / 2, x + legend::swatch + legend::label_gap};
}

// Rows down a column from the place's first baseline, then the next column.
std::vector<LegendRow> column_rows(const LegendPlace& place,
                                   const std::vector<LegendEntry>& entries) {
    std::vector<LegendRow> rows;
    double column_x = place.x, down = 0; // in rows from the column's top
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Columns break by the number of entries, not by height, so the half rows of set-apart
        // entries do not bring the break forward.
        if (i > 0 && i % place.rows_per_column == 0) column_x += place.column, down = 0;
        // With rows 20 apart and the third entry set apart, the baselines lie 0, 20 and 50 below
        // the first.
        if (entries[i].set_apart) down += 0.5;
        rows.push_back(row_at(column_x, place.y + place.row * down));
        down += 1;
    }
    return rows;
}

// The width the words take at `size` pixels, counted in characters (not in
// the bytes of their UTF-8).
double words_width(std::string_view words, int size) {
    return legend::letter_width * size * static_cast<double>(utf8_characters(words));
}

// Entries side by side on the place's baseline, each after the words of the
// one before.
std::vector<LegendRow> line_rows(const LegendPlace& place,
                                 const std::vector<LegendEntry>& entries) {
    std::vector<LegendRow> rows;
    double x = place.x;
    for (const LegendEntry& e : entries) {
        rows.push_back(row_at(x, place.y));
        // The label "no data" at 12 pixels is taken as 0.59 * 12 * 7 = 49.56 wide, so the next
        // swatch starts 26 + 6 + 49.56 + 14 = 95.56 further right.
        x += legend::swatch + legend::label_gap + words_width(e.label, place.word_size) +
             legend::entry_gap;
    }
    return rows;
}

} // namespace

std::vector<LegendRow> legend_rows(const LegendPlace& place,
                                   const std::vector<LegendEntry>& entries) {
    return place.flow == LegendFlow::line ? line_rows(place, entries) : column_rows(place, entries);
}

std::string stroke_attributes(std::string_view colour, double width, std::string_view dasharray) {
    std::string a =
        "stroke=\"" + std::string(colour) + "\" stroke-width=\"" + svg::num(width) + "\"";
    // The attribute is left out for an empty pattern, which leaves the line solid.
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
        // draw_cross is given a corner, not the centre, so both coordinates go back by half the
        // size, here 5.
        draw_cross(doc, r.marker_x - legend::cross_size / 2, r.swatch_y - legend::cross_size / 2,
                   static_cast<int>(legend::cross_size), "",
                   "stroke=\"" + e.colour + "\" stroke-width=\"2.5\"");
        break;
    case Marker::area:
        // Starts at the swatch's left end, not at marker_x, and 6 above its line, so that the box
        // covers the whole swatch.
        doc.raw("<rect x=\"" + svg::num(r.x) + "\" y=\"" +
                svg::num(r.swatch_y - legend::area_height / 2) + "\" width=\"" +
                svg::num(legend::swatch) + "\" height=\"" + svg::num(legend::area_height) +
                "\" fill=\"" + e.colour + "\"/>\n");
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
    const std::string words =
        "font-size=\"" + std::to_string(place.word_size) + "\" fill=\"#222222\"";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& e = entries[i];
        const LegendRow& r = rows[i];
        // An entry of width 0 stands for a mark rather than a curve and gets no stroke.
        if (e.width > 0) {
            doc.line(r.x, r.swatch_y, r.x + legend::swatch, r.swatch_y,
                     stroke_attributes(e.colour, e.width, e.dasharray));
        }
        // Drawn after the stroke, since later SVG elements cover earlier ones: the white inside of
        // an open dot has to hide the line behind it.
        draw_marker(doc, r, e);
        doc.text(r.label_x, r.y, e.label, words);
    }
    // Closes the group opened by the first raw call; anything that belongs to the legend must be
    // written before it.
    doc.raw("</g>\n");
}

} // namespace kolva_plot
