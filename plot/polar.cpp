// The polar plot of the angle series at one frequency.
#include <cmath>

#include "plot/analysis.hpp"
#include "plot/chart.hpp"
#include "plot/levels.hpp"
#include "plot/plots.hpp"
#include "plot/polar_frame.hpp"
#include "plot/polar_picture.hpp"
#include "plot/svg.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

constexpr int width = 600;
// Below the frame's 180 degree label: the caption, a line at a time.
constexpr double caption_top = 614;
constexpr double caption_line = 17;
constexpr std::size_t caption_columns = 92;

constexpr char curve_colour[] = "#1f4e9c";
constexpr char mark_colour[] = "#b3261e";
constexpr char suspect_colour[] = "#e07000";
constexpr char caption_style[] = R"(text-anchor="middle" font-size="12" fill="#555555")";

// A cross for an angle without data: on the rim, where no level is drawn,
// so that it cannot be taken for a point of the pattern.
void no_data_mark(svg::Document& doc, const PolarFrame& f, double angle_deg) {
    const auto [x, y] = f.at(angle_deg, f.outer);
    draw_cross(doc, x - 5, y - 5, 10,
               "class=\"no-data\" data-angle=\"" + short_decimal(angle_deg) + "\"",
               R"(stroke="#777777" stroke-width="2.5")");
}

void draw_curve(svg::Document& doc, const PolarPicture& p) {
    for (const Trace& t : p.curve) {
        std::string style = "class=\"pattern\" data-method=\"";
        style += p.reconstructed ? "modes" : "samples";
        style += "\" stroke=\"";
        style += curve_colour;
        style += "\" fill=\"";
        style += t.closed ? std::string(curve_colour) + "\" fill-opacity=\"0.10\"" : "none\"";
        style += R"( stroke-width="2" stroke-linejoin="round")";
        doc.path(t.points, t.closed, style);
    }
}

// The measured angles over the curve: filled dots with a white rim, so
// that they show on the curve they lie on; one below the floor an open
// circle at the centre; a suspect reading ringed.
void draw_samples(svg::Document& doc, const PolarPicture& p) {
    const std::size_t n = p.samples.size();
    for (const PolarDot& d : p.samples) {
        const double r = n < 3 ? 5 : d.below_floor ? 3 : 3.2;
        std::string style = "class=\"sample\" data-angle=\"" + short_decimal(d.angle_deg) + "\" ";
        style +=
            d.below_floor
                ? std::string(R"(fill="#ffffff" stroke-width="1.5" stroke=")") + curve_colour + "\""
                : std::string(R"(stroke="#ffffff" stroke-width="1" fill=")") + curve_colour + "\"";
        doc.circle(d.at.first, d.at.second, r, style);
    }
    for (const PolarDot& d : p.suspects) {
        doc.circle(d.at.first, d.at.second, 7.5,
                   "class=\"suspect\" data-angle=\"" + short_decimal(d.angle_deg) +
                       "\" fill=\"none\" stroke=\"" + suspect_colour + "\" stroke-width=\"2.5\"");
    }
}

// The half-power edges as dashed spokes, and the peak as a ring on the
// 0 dB circle.
void draw_marks(svg::Document& doc, const PolarPicture& p) {
    for (const PolarSpoke& s : p.half_power) {
        doc.raw("<line class=\"beam-edge\" data-angle=\"" + fixed(s.angle_deg, 3) + "\" x1=\"" +
                svg::num(s.from.first) + "\" y1=\"" + svg::num(s.from.second) + "\" x2=\"" +
                svg::num(s.to.first) + "\" y2=\"" + svg::num(s.to.second) + "\" stroke=\"" +
                mark_colour + "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n");
    }
    if (p.peak) {
        doc.circle(p.peak->at.first, p.peak->at.second, 6,
                   "class=\"peak-mark\" data-angle=\"" + fixed(p.peak->angle_deg, 3) +
                       "\" fill=\"none\" stroke=\"" + mark_colour + "\" stroke-width=\"2\"");
    }
}

// The caption under the frame: what the curve is, what the marks show, why
// the pattern was not reconstructed, and the frame's scale.
std::vector<std::string> caption(const PolarPicture& p, const kolva_pattern::Figures& f,
                                 const kolva_pattern::Cut& cut) {
    std::vector<std::string> lines;
    if (p.samples.empty() || !p.peak) return lines;
    lines.push_back(p.reconstructed
                        ? "Reconstructed from " + std::to_string(f.modes) + " modes through the " +
                              std::to_string(cut.size()) + " measured angles (dots)"
                        : "Not reconstructed: the line joins the " + std::to_string(cut.size()) +
                              " measured angles");
    std::string marks = "Peak \u25CB at " + angle_text(p.peak->angle_deg, 2) + "\u00B0";
    if (f.half_power) {
        marks += "; half-power beam " + fixed(f.half_power->width_deg, 2) +
                 "\u00B0 between the dashed edges";
    }
    lines.push_back(marks);
    if (!p.reconstructed) {
        for (std::string& l : wrap_words(f.reconstruction.reason, caption_columns)) {
            lines.push_back(std::move(l));
        }
    }
    return lines;
}

} // namespace

std::string polar_svg(const ComplexAmplitudeFile& file, std::size_t j, double floor_db,
                      const kolva_pattern::Figures& figures) {
    const std::string title = plot_title(file, j);
    PolarFrame frame;
    frame.floor_db = floor_db;
    const kolva_pattern::Cut cut = angle_cut(file, j);
    const PolarPicture p = polar_picture(frame, cut, figures);
    const std::vector<std::string> lines = caption(p, figures, cut);
    const double note_y = caption_top + caption_line * static_cast<double>(lines.size()) + 6;
    svg::Document doc(width, static_cast<int>(note_y + 14), title + ": pattern");
    doc.text(frame.cx, 32, title, svg::title_attributes(title, frame.cx, width));
    doc.text(frame.cx, 54,
             p.reconstructed ? "Pattern between the measured angles: level relative to its peak, dB"
                             : "Pattern: relative level of the angle series, dB",
             R"(text-anchor="middle" font-size="13" fill="#333333")");
    draw_polar_grid(doc, frame);
    draw_curve(doc, p);
    draw_marks(doc, p);
    draw_samples(doc, p);
    const std::size_t angles = angle_series_count(file);
    for (std::size_t k = 0; k < angles; ++k) {
        if (no_data(file, j, k) && std::isfinite(file.angles_deg[k])) {
            no_data_mark(doc, frame, file.angles_deg[k]);
        }
    }
    // The labels keep clear of the curve and of the beam's edges.
    std::vector<Trace> drawn = p.curve;
    for (const PolarSpoke& s : p.half_power) drawn.push_back({{s.from, s.to}, false});
    draw_ring_labels(doc, frame, drawn);

    std::string note = "0\u00B0 at the top, angle clockwise; rings every 10 dB, centre " +
                       short_decimal(floor_db) + " dB; " + std::to_string(cut.size()) +
                       (cut.size() == 1 ? " angle" : " angles");
    if (cut.missing > 0) {
        note += "; \u00D7 no data at " + std::to_string(cut.missing) +
                (cut.missing == 1 ? " angle" : " angles");
    }
    if (angles == 0) note = "No angle series in this file";
    double y = caption_top;
    for (std::size_t i = 0; i < lines.size(); ++i, y += caption_line) {
        // The first line says what the curve is; in the samples' colour of
        // warning when it is not the reconstruction, and so are the reasons.
        const char* cls = i == 0 ? "method" : i == 1 ? "marks" : "not-reconstructed";
        const bool warn = !p.reconstructed && i != 1;
        doc.text(frame.cx, y, lines[i],
                 std::string("class=\"") + cls +
                     "\" text-anchor=\"middle\" font-size=\"12\" fill=\"" +
                     (warn ? "#9a4a00" : "#333333") + "\"");
    }
    doc.text(frame.cx, note_y, note, caption_style);
    return doc.finish();
}

} // namespace kolva_plot
