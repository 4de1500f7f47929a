/*
 * Builds the HTML report of one amplitude file as a single string, with the plots as links to
 * image files beside the page. Control runs from report_html through page_top and the tables to
 * one section per frequency, and each helper returns a finished piece of markup that its caller
 * appends. The header strings, figure_cells and delta_cells share one column order and have to
 * change together. Anchors tie the parts together: a table row for frequency index 0 links to f1,
 * the id that frequency_section gives its section.
 */
#include "plot/report_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>

#include "plot/analysis.hpp"
#include "plot/gain.hpp"
#include "plot/plots.hpp"
#include "plot/scan_summary.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

using kolva_pattern::Figures;

// page_top copies this into the head, so the page needs no style sheet file beside it. The
// selectors depend on class names written by the functions below; rename them in both places.
constexpr char style[] =
    "body { font-family: sans-serif; margin: 1.5em; color: #222; max-width: 1500px; }\n"
    "h1 { margin-bottom: 0.2em; }\n"
    "a { white-space: nowrap; }\n"
    "nav a { margin-right: 0.8em; line-height: 1.8; }\n"
    ".plots { display: flex; flex-wrap: wrap; gap: 1em; align-items: flex-start; }\n"
    // A frequency's plots share the row, each at least 360 px wide: three
    // in a row at 1280 px, one under the other in a narrow window.
    ".frequency-plots { display: grid; gap: 0.8em; align-items: start; "
    "grid-template-columns: repeat(auto-fit, minmax(360px, 1fr)); }\n"
    ".frequency-plots img { width: 100%; }\n"
    "img { max-width: 100%; height: auto; border: 1px solid #ddd; }\n"
    ".wide { overflow-x: auto; }\n"
    "table { border-collapse: collapse; margin: 0.5em 0 1em 0; font-size: 0.85em; }\n"
    "th, td { border: 1px solid #ccc; padding: 0.2em 0.35em; white-space: nowrap; }\n"
    "th { background: #f0f3f8; font-weight: 600; font-size: 0.9em; }\n"
    "td { text-align: right; font-variant-numeric: tabular-nums; }\n"
    "td.absent { color: #999; text-align: center; }\n"
    "td.method { text-align: left; }\n"
    "td.samples { color: #9a4a00; }\n"
    "tr.missing td { background: #fff6e0; }\n"
    "th.side { text-align: left; }\n"
    "table.header th { text-align: left; font-size: 1em; }\n"
    "table.header td { text-align: left; white-space: normal; }\n"
    ".note { color: #444; max-width: 60em; }\n"
    ".warning { background: #fff6e0; border-left: 4px solid #e0a000; padding: 0.4em 0.8em; "
    "max-width: 60em; }\n"
    ".method { color: #333; }\n"
    "section { margin-top: 1.5em; }\n";

// Returns the whole cell, not just its content, so it can stand wherever a value cell would. The
// reason goes into the title attribute, where a browser shows it on hover.
std::string absent(const std::string& why) {
    return "<td class=\"absent\" title=\"" + xml_text(why) + "\">n/a</td>";
}

// The reason is used only when there is no value. The unit is appended without escaping, so it
// must already be fit for HTML.
std::string cell(const std::optional<double>& v, int decimals, const std::string& why,
                 const char* unit = "") {
    if (!v) return absent(why);
    return "<td>" + fixed(*v, decimals) + unit + "</td>";
}

// A direction, which never reads 360.
std::string direction_cell(const std::optional<double>& v, const std::string& why) {
    // Goes through angle_text instead of fixed because plain rounding to one decimal would turn
    // 359.97 into 360.0.
    if (!v) return absent(why);
    return "<td>" + angle_text(*v, 1) + "\u00B0</td>";
}

constexpr char degrees[] = "\u00B0";

// Passes a missing beam on as a missing width, so that cell and delta_cell can write their n/a.
std::optional<double> width(const std::optional<kolva_pattern::Beam>& b) {
    return b ? std::optional(b->width_deg) : std::nullopt;
}

std::string with_error(double v, double se, int decimals, const char* unit = "") {
    return "<td>" + fixed(v, decimals) + " \u00B1 " + fixed(se, decimals) + unit + "</td>";
}

// Asks only where the figures were read from. It decides the wording of reasons here and which
// frequencies method_text counts as reconstructed.
bool reconstructed(const Figures& f) {
    return f.method == kolva_pattern::Method::modes;
}

// The cells of one set of figures, in the order of the header below.
std::string figure_cells(const Figures& f) {
    const auto& c = f.centre;
    const std::string no_data = "no angle series with data";
    // Why a first-null width or a sidelobe may be missing depends on the source: a reconstructed
    // pattern was searched and had none, while samples are not used for these figures at all.
    const std::string continuous = reconstructed(f)
                                       ? "the pattern does not fall to a null on both sides"
                                       : "read from the reconstructed pattern only";
    std::string s;
    s += cell(f.peak_db, 2, no_data);
    s += direction_cell(f.peak_deg, no_data);
    s += cell(width(f.half_power), 1, "the level does not fall 3 dB on both sides of the peak",
              degrees);
    s += cell(width(f.tenth_power), 1, "the level does not fall 10 dB on both sides of the peak",
              degrees);
    s += cell(width(f.first_null), 1, continuous, degrees);
    s += cell(f.front_to_back_db, 2, "no measured angle on either side of the back direction");
    s += cell(f.front_to_back_30_db, 2, "no angle within 30 degrees of the back direction");
    s += cell(f.sidelobe_db, 2, reconstructed(f) ? "no lobe outside the main lobe" : continuous);
    s += direction_cell(f.sidelobe_deg,
                        reconstructed(f) ? "no lobe outside the main lobe" : continuous);
    s += direction_cell(f.null_deg, no_data);
    s += cell(f.null_db, 2, no_data);
    s += cell(f.ripple_db, 2, no_data);
    // The figures' own reason is preferred; the general words serve only when they give none.
    const std::string no_centre = f.no_centre.empty() ? "no phase centre" : f.no_centre;
    if (c) {
        s += with_error(c->distance_m, c->distance_se_m, 3);
        // A centre can be known in distance but not in direction, so this cell may be n/a while
        // its two neighbours hold values.
        s += c->has_direction
                 ? "<td>" + angle_text(c->direction_deg, 1) + degrees + " \u00B1 " +
                       fixed(c->direction_se_deg, 1) + degrees + "</td>"
                 : absent("the distance is not larger than its standard error: no direction");
        s += cell(c->rms_deg, 2, no_centre, degrees);
    } else {
        // Three cells, as many as the other branch writes. With fewer, the last columns would
        // slide under the wrong headings.
        s += absent(no_centre) + absent(no_centre) + absent(no_centre);
    }
    // This fills the "from" column. For samples, the reason why there is no reconstruction is
    // available on hover; frequency_section also prints it in full.
    s += reconstructed(f) ? "<td class=\"method\">" + std::to_string(f.modes) + " modes</td>"
                          : "<td class=\"method samples\" title=\"" +
                                xml_text(f.reconstruction.reason) + "\">samples</td>";
    return s;
}

// Two header rows: the figure, then its unit.
constexpr char figure_groups[] =
    "<th colspan=\"2\">peak</th><th colspan=\"3\">beamwidth</th>"
    "<th colspan=\"2\">front to back, dB</th><th colspan=\"2\">highest sidelobe</th>"
    "<th colspan=\"2\">null</th><th>ripple</th><th colspan=\"3\">phase centre</th>"
    "<th rowspan=\"2\">from</th>";
// Fifteen cells, one for each column the groups above span (2 + 3 + 2 + 2 + 2 + 1 + 3). "from"
// spans both header rows and therefore has no cell here.
constexpr char figure_units[] =
    "<th>dB</th><th>at</th><th>half power</th><th>-10 dB</th><th>first nulls</th>"
    "<th>at 180\u00B0</th><th>\u00B130\u00B0</th><th>dB</th><th>at</th>"
    "<th>at</th><th>dB</th><th>dB</th><th>distance, m</th><th>towards</th><th>residual</th>";

std::string mhz(double f) {
    return short_decimal(f) + " MHz";
}

// The picture links to its own file, so a click opens it at full size. With w left at 0 no width
// is written and the style sheet alone sets the size, as the grid of a frequency's plots needs.
std::string image(const std::string& file, const std::string& alt, int w = 0) {
    std::string s = "<a href=\"" + xml_text(file) + "\"><img src=\"" + xml_text(file) + "\"";
    if (w > 0) s += " width=\"" + std::to_string(w) + "\"";
    return s + " alt=\"" + xml_text(alt) + "\"/></a>\n";
}

// The figures of frequencies first to last (from 0, last not included),
// one row each, in a table of class `cls`.
std::string figures_table(const ComplexAmplitudeFile& file, const std::vector<Figures>& figures,
                          std::size_t first, std::size_t last, const char* cls) {
    // The outer div scrolls sideways on its own, so a table wider than the window does not widen
    // the page.
    std::string s = std::string("<div class=\"wide\"><table class=\"") + cls +
                    "\">\n<thead><tr><th rowspan=\"2\">frequency</th>";
    s += figure_groups;
    s += "<th rowspan=\"2\">no data</th></tr>\n<tr>";
    s += figure_units;
    s += "</tr></thead>\n<tbody>\n";
    for (std::size_t j = first; j < last; ++j) {
        const Figures& f = figures[j];
        // The row is tinted when at least one series has no data at this frequency; the count
        // itself stands in the last column.
        s += f.missing > 0 ? "<tr class=\"missing\">" : "<tr>";
        s += "<td><a href=\"#f" + std::to_string(j + 1) + "\">" + mhz(file.frequencies_mhz[j]) +
             "</a></td>";
        s += figure_cells(f);
        s += "<td>" + std::to_string(f.missing) + "</td></tr>\n";
    }
    return s + "</tbody>\n</table></div>\n";
}

// The name is escaped but the value is inserted as given, so callers must escape whatever in it
// comes from a file or a directory name.
std::string header_row(const std::string& name, const std::string& value) {
    return "<tr><th>" + xml_text(name) + "</th><td>" + value + "</td></tr>\n";
}

std::string metres(double v) {
    return xml_text(short_decimal(v)) + " m";
}

// PATHLEN and HEIGHT as the parameter file gives them, or why not.
std::string parameter_rows(const Report& r) {
    if (!r.parameters) {
        const std::string why =
            "not read: kolva-plot was given the file, not its antenna directory";
        return header_row("PATHLEN", why) + header_row("HEIGHT", why);
    }
    const AntennaParameters& p = *r.parameters;
    // Both rows stand or fall together: if only one of the two values is missing, the other is not
    // shown either, and both rows carry the same problem text.
    if (!p.pathlen_m || !p.height_m) {
        const std::string why = "not read: " + xml_text(p.problem);
        return header_row("PATHLEN", why) + header_row("HEIGHT", why);
    }
    std::string height = metres(*p.height_m) + ", the height of the angle files; ";
    height += p.height_step_dm == 0
                  ? "no height files sought"
                  : "height files sought every " + std::to_string(p.height_step_dm) + " dm";
    return header_row("PATHLEN", metres(*p.pathlen_m) +
                                     ", the phase reference moved towards the transmitter") +
           header_row("HEIGHT", height);
}

// Where the figures come from, over all frequencies.
std::string method_text(const ComplexAmplitudeFile& file, const std::vector<Figures>& figures) {
    std::size_t modes = 0;
    int fewest = 0, most = 0;
    std::string samples;
    for (std::size_t j = 0; j < figures.size(); ++j) {
        if (reconstructed(figures[j])) {
            // The count of reconstructed frequencies doubles as the mark of the first one, which
            // seeds the minimum; starting from 0 would keep it at 0. With 12, 9 and 14 modes the
            // minimum goes 12, 9, 9 and the text reads "9 to 14 modes".
            fewest = modes == 0 ? figures[j].modes : std::min(fewest, figures[j].modes);
            most = std::max(most, figures[j].modes);
            ++modes;
        } else {
            samples += (samples.empty() ? "" : ", ") + mhz(file.frequencies_mhz[j]);
        }
    }
    const std::string range = fewest == most
                                  ? std::to_string(most)
                                  : std::to_string(fewest) + " to " + std::to_string(most);
    std::string s;
    // Either part may stand alone. With three of four frequencies reconstructed, the first part
    // ends in "3 of 4 frequencies" and the second, after a semicolon, lists the remaining one.
    if (modes > 0) {
        s = "the pattern reconstructed from the complex samples (" + range +
            " modes), read "
            "between the measured angles, at " +
            (modes == figures.size() ? std::string("every frequency")
                                     : std::to_string(modes) + " of " +
                                           std::to_string(figures.size()) + " frequencies");
    }
    if (!samples.empty()) {
        s += s.empty() ? "" : "; ";
        s += "the measured samples (the pattern is not reconstructed, see the frequency) at " +
             samples;
    }
    // Escaped once, over the whole sentence. The pieces above must stay plain text, or they would
    // be escaped twice.
    return xml_text(s);
}

std::string header_block(const Report& r, std::size_t angles) {
    const ComplexAmplitudeFile& file = *r.file;
    std::string s = "<table class=\"header\">\n";
    s += header_row("Source", xml_text(display_name(r.source)));
    // The angle series come first in the file and the height series after them, so the first
    // entries are the scan and the rest are only counted. The unsigned subtraction relies on
    // angles never exceeding the series count.
    s += header_row(
        "Angles", xml_text(scan_summary(std::span(file.angles_deg.data(), angles))) +
                      (file.series_count() > angles
                           ? "; " + std::to_string(file.series_count() - angles) + " height series"
                           : std::string()));
    s += parameter_rows(r);
    // The figures may be absent here, because page_top runs before report_html turns away a file
    // without frequencies.
    if (r.figures && !r.figures->empty())
        s += header_row("Figures from", method_text(file, *r.figures));
    s += header_row("Written by", "kolva-plot " + xml_text(r.version));
    return s + "</table>\n";
}

// The measurement file of an angle series: its angle in tenths of a degree.
std::string angle_file(double angle_deg) {
    char name[16];
    // Padded to four digits: 7.5 degrees gives 0075.DAT and 120 degrees gives 1200.DAT. Rounding
    // instead of truncating keeps an angle stored a hair below its tenth from naming the file
    // before it.
    std::snprintf(name, sizeof name, "%04ld.DAT", std::lround(angle_deg * 10));
    return name;
}

// The section of the page's frequency index that holds frequency j of the
// comparison.
std::size_t section_of(const Report& r, std::size_t j) {
    const auto& f = r.file->frequencies_mhz;
    const double mhz = r.comparison->first.frequencies_mhz[j];
    // The match is exact, so the comparison must hold its frequencies bit for bit as the page's
    // file does. Without a match the result is the number of frequencies, which equals no section
    // index in compared_in_section.
    return static_cast<std::size_t>(std::find(f.begin(), f.end(), mhz) - f.begin());
}

// The comparison's plots of frequency j of the page, if it has any.
std::string compared_in_section(const Report& r, std::size_t j, const std::string& m) {
    std::string s;
    // Testing the comparison in the loop condition makes the function return an empty string when
    // there is none. The index c counts the comparison's frequencies, not the page's: if its first
    // is the page's third, the heading c1 stands in section f3.
    for (std::size_t c = 0; r.comparison && c < r.comparison->first.frequency_count(); ++c) {
        if (section_of(r, c) != j) continue;
        s += "<h3 id=\"c" + std::to_string(c + 1) + "\">Compared with " + xml_text(r.second_name) +
             "</h3>\n<div class=\"plots\">\n";
        s += image(compare_file_name(*r.comparison, c), "Both patterns at " + m, 600);
        s += image(difference_file_name(*r.comparison, c), "Level difference at " + m, 720);
        s += "</div>\n";
    }
    return s;
}

// One frequency: its figures, how they were read, its plots.
std::string frequency_section(const Report& r, std::size_t j, std::size_t heights) {
    const ComplexAmplitudeFile& file = *r.file;
    const Figures& f = (*r.figures)[j];
    const std::string m = mhz(file.frequencies_mhz[j]);
    std::string s = "<section id=\"f" + std::to_string(j + 1) + "\">\n<h2>" + m + "</h2>\n";
    // The same table as at the top of the page, cut down to the single row j.
    s += figures_table(file, *r.figures, j, j + 1, "figures frequency-figures");
    // Three cases: reconstructed, measured but not reconstructed with its reason, and nothing
    // measured. The last gets no paragraph, as there was no pattern to reconstruct.
    if (reconstructed(f)) {
        s += "<p class=\"method\">Figures from the pattern reconstructed from " +
             std::to_string(f.modes) +
             " modes, read between the measured angles (the curve of the polar plot).</p>\n";
    } else if (f.measured > 0) {
        s += "<p class=\"warning not-reconstructed\">Not reconstructed: " +
             xml_text(f.reconstruction.reason) + ".</p>\n";
    }
    for (const kolva_pattern::Suspect& p : f.reconstruction.suspects) {
        // The sign of the excess is spoken as a word and the number printed without it: -1.25
        // reads "1.25 dB below". The file name points to the measurement to repeat.
        s += "<p class=\"warning suspect\">Suspect reading at " + m + ": the angle " +
             xml_text(angle_text(p.angle_deg, 1)) + degrees + " (" + angle_file(p.angle_deg) +
             "), " + fixed(std::fabs(p.excess_db), 2) + " dB " +
             (p.excess_db < 0 ? "below" : "above") +
             " the pattern the other angles give. Not repaired: check that measurement.</p>\n";
    }
    s += "<div class=\"frequency-plots\">\n";
    s += image(polar_file_name(file, j), "Pattern at " + m);
    s += image(phase_file_name(file, j), "Phase at " + m);
    // Left out when the file has no height series, so the grid then shares its row between two
    // plots.
    if (heights > 0) s += image(height_gain_file_name(file, j), "Height gain at " + m);
    return s + "</div>\n" + compared_in_section(r, j, m) + "</section>\n";
}

// The gain by substitution, frequency by frequency, with its equation.
std::string gain_table(const Report& r) {
    std::string s = "<h2>Gain</h2>\n<table class=\"gain\">\n<thead><tr><th>frequency</th>"
                    "<th>gain (dBi)</th><th>gain (dBd)</th></tr></thead>\n<tbody>\n";
    // Gains are matched to frequencies by index, so gain_dbi must hold one value per frequency of
    // the file, in the same order.
    for (std::size_t j = 0; j < r.gain_dbi->size(); ++j) {
        const double g = (*r.gain_dbi)[j];
        s += "<tr><td>" + short_decimal(r.file->frequencies_mhz[j]) + " MHz</td><td>" +
             fixed(g, 2) + "</td><td>" + fixed(g - dipole_dbi, 2) + "</td></tr>\n";
    }
    // The note spells out the dipole's gain as 2.15 while the table subtracts dipole_dbi; whoever
    // changes the constant must change this text too.
    return s + "</tbody>\n</table>\n<p class=\"note\">By substitution against the reference " +
           xml_text(r.gain_reference) +
           ": G = G<sub>ref</sub> + L &#8722; L<sub>ref</sub>, with L the peak received level of "
           "each directory's angle cut as measured, and G<sub>ref</sub> the reference's gain "
           "table interpolated linearly in frequency; dBd = dBi &#8722; 2.15.</p>\n";
}

// A difference of two figures, first less second; of two directions, the
// signed turn from the second to the first, within half a turn.
std::string delta_cell(const std::optional<double>& a, const std::optional<double>& b, int decimals,
                       bool direction = false, const char* unit = "") {
    if (!a || !b) return absent("the figure is missing on one side");
    // A plain difference of directions fails across north: 2 less 359 is -357, which the remainder
    // brings to 3. Likewise 350 less 10 gives -20, not 340.
    const double d = direction ? std::remainder(*a - *b, 360.0) : *a - *b;
    return "<td>" + fixed(d, decimals) + unit + "</td>";
}

std::string delta_cells(const Figures& a, const Figures& b) {
    const auto distance = [](const Figures& f) {
        return f.centre ? std::optional(f.centre->distance_m) : std::nullopt;
    };
    // A direction counts only when has_direction says so; a centre without one gives n/a here,
    // just as in figure_cells.
    const auto towards = [](const Figures& f) {
        return f.centre && f.centre->has_direction ? std::optional(f.centre->direction_deg)
                                                   : std::nullopt;
    };
    const auto rms = [](const Figures& f) {
        return f.centre ? std::optional(f.centre->rms_deg) : std::nullopt;
    };
    std::string s;
    // One cell for each of the fifteen unit columns, in the order of figure_cells. The flag true
    // marks the four directions, which wrap round the circle; widths are in degrees too but
    // subtract plainly.
    s += delta_cell(a.peak_db, b.peak_db, 2);
    s += delta_cell(a.peak_deg, b.peak_deg, 1, true, degrees);
    s += delta_cell(width(a.half_power), width(b.half_power), 1, false, degrees);
    s += delta_cell(width(a.tenth_power), width(b.tenth_power), 1, false, degrees);
    s += delta_cell(width(a.first_null), width(b.first_null), 1, false, degrees);
    s += delta_cell(a.front_to_back_db, b.front_to_back_db, 2);
    s += delta_cell(a.front_to_back_30_db, b.front_to_back_30_db, 2);
    s += delta_cell(a.sidelobe_db, b.sidelobe_db, 2);
    s += delta_cell(a.sidelobe_deg, b.sidelobe_deg, 1, true, degrees);
    s += delta_cell(a.null_deg, b.null_deg, 1, true, degrees);
    s += delta_cell(a.null_db, b.null_db, 2);
    s += delta_cell(a.ripple_db, b.ripple_db, 2);
    s += delta_cell(distance(a), distance(b), 3);
    s += delta_cell(towards(a), towards(b), 1, true, degrees);
    s += delta_cell(rms(a), rms(b), 2, false, degrees);
    return s;
}

std::string comparison_table(const Report& r) {
    const Comparison& c = *r.comparison;
    std::string s = "<div class=\"wide\"><table class=\"comparison\">\n<thead><tr><th "
                    "rowspan=\"2\">frequency</th>"
                    "<th rowspan=\"2\">measurement</th>";
    s += figure_groups;
    s += "<th rowspan=\"2\">no data</th></tr>\n<tr>";
    s += figure_units;
    s += "</tr></thead>\n<tbody>\n";
    for (std::size_t j = 0; j < c.first.frequency_count(); ++j) {
        for (int side = 0; side < 2; ++side) {
            // Both lists of figures are indexed by the comparison's frequencies, so j must not be
            // used on the page's own list; section_of translates it for the link.
            const Figures& f = (side == 0 ? *r.first_figures : *r.second_figures)[j];
            s += "<tr>";
            // The frequency cell is written once and spans three rows: the two measurements and
            // their difference. The later rows must not write it again.
            if (side == 0) {
                s += "<td rowspan=\"3\"><a href=\"#f" + std::to_string(section_of(r, j) + 1) +
                     "\">" + mhz(c.first.frequencies_mhz[j]) + "</a></td>";
            }
            s += "<th class=\"side\">" + xml_text(side == 0 ? r.first_name : r.second_name) +
                 "</th>";
            s += figure_cells(f);
            s += "<td>" + std::to_string(f.missing) + "</td></tr>\n";
        }
        // The two empty cells stand under "from" and "no data", for which no difference is formed.
        s += "<tr class=\"delta\"><th class=\"side\">\u0394</th>" +
             delta_cells((*r.first_figures)[j], (*r.second_figures)[j]) +
             "<td></td><td></td></tr>\n";
    }
    s += "</tbody>\n</table></div>\n<p class=\"note\">\u0394: " + xml_text(r.first_name) +
         " less " + xml_text(r.second_name) +
         (c.absolute ? "; levels are the received levels of both directories."
                     : "; levels are each relative to its own peak, since a CMPLXAMP.TXT holds "
                       "no received level.") +
         "</p>\n";
    return s;
}

// The title, the line of what the file holds with the links to the tables,
// and the header block.
std::string page_top(const Report& r, std::size_t angles) {
    const ComplexAmplitudeFile& file = *r.file;
    const std::string name =
        file.directory.empty() ? "(no directory name)" : display_name(file.directory);
    std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                    "<title>" +
                    xml_text(name) + " \u2014 measurement report</title>\n<style>\n" + style +
                    "</style>\n</head>\n<body>\n<h1>" + xml_text(name) + "</h1>\n";
    s += "<p>CMPLXAMP.TXT: " + std::to_string(file.series_count()) + " series (" +
         std::to_string(angles) + " angle, " + std::to_string(file.series_count() - angles) +
         " height) at " + std::to_string(file.frequency_count()) + " frequencies.";
    // Each table is linked only when its name is given. With both, a comma separates them; with
    // neither, the whole "Tables:" sentence is dropped.
    if (!r.figures_csv.empty() || !r.values_csv.empty()) {
        s += " Tables:";
        if (!r.figures_csv.empty()) {
            s += " <a href=\"" + xml_text(r.figures_csv) + "\">" + xml_text(r.figures_csv) +
                 "</a> (the figures)";
        }
        if (!r.values_csv.empty()) {
            if (!r.figures_csv.empty()) s += ",";
            s += " <a href=\"" + xml_text(r.values_csv) + "\">" + xml_text(r.values_csv) +
                 "</a> (every value)";
        }
        s += ".";
    }
    return s + "</p>\n" + header_block(r, angles);
}

// Inserted without escaping. It explains words written elsewhere, "modes" and "samples" from
// figure_cells and the n/a with its hover text from absent, so it has to follow changes there.
constexpr char figures_note[] =
    "<p class=\"note\">Where a frequency's pattern is reconstructed (from: modes), every figure "
    "is read from the continuous pattern between the measured angles: the peak refined between "
    "them, the crossings found by root finding. Where it is not (from: samples), they are read "
    "from the measured angles as stored, widths interpolated in dB between neighbours; the "
    "frequency's section says why. Levels are relative to the peak. Beamwidths lie between the "
    "half-power (-3 dB), the -10 dB and the first null points on either side of the peak; front "
    "to back is the peak over the level 180\u00B0 from it, and over the highest level within "
    "30\u00B0 of that; the highest sidelobe lies outside the first nulls. The phase centre is "
    "fitted to the phase of the main lobe (within 10 dB of the peak): its distance from the "
    "turntable axis and the turntable angle at which it faces the transmitter, each \u00B1 its "
    "standard error. n/a: the data cannot give the figure (hover for why).</p>\n";

} // namespace

// The file must be set. If it holds frequencies, the figures must be set as well, with one entry
// per frequency in the file's order, since the tables and sections index them without a check.
std::string report_html(const Report& r) {
    const ComplexAmplitudeFile& file = *r.file;
    const std::size_t angles = angle_series_count(file);
    std::string s = page_top(r, angles);
    // This return has to come before the first use of the figures. It closes body and html itself,
    // so that even the empty report is a complete page.
    if (file.frequency_count() == 0) {
        s += "<p>The file holds no frequencies: there is nothing to plot.</p>\n</body>\n</html>\n";
        return s;
    }
    if (const std::string missing = no_data_line(file); !missing.empty()) {
        // The opening words of the line are cut off because the warning has its own. The line must
        // therefore begin with exactly "no data in ", or the wrong characters would be lost.
        s += "<p class=\"warning\">No data (an amplitude of exactly zero): " +
             xml_text(missing.substr(std::string("no data in ").size())) +
             ". Those series are marked \u00D7 in the plots.</p>\n";
    }
    s += "<h2>Figures</h2>\n" +
         figures_table(file, *r.figures, 0, file.frequency_count(), "figures") + figures_note;

    if (r.gain_dbi) s += gain_table(r);

    s += "<h2>All frequencies</h2>\n<div class=\"plots\">\n";
    s += image(overlay_file_name, "All frequencies on one polar plot");
    // These plots have no caption of their own, so the file name also serves as the alternative
    // text.
    for (const std::string& f : r.figure_plot_files) s += image(f, f, 560);
    s += "</div>\n";

    if (r.comparison) {
        s += "<h2>Compared with " + xml_text(r.second_name) + "</h2>\n";
        const std::string left = one_sided_line(*r.comparison, r.first_name, r.second_name);
        if (!left.empty()) s += "<p class=\"warning\">" + xml_text(left) + ".</p>\n";
        s += comparison_table(r);
    }

    s += "<h2>Frequencies</h2>\n<nav>";
    for (std::size_t j = 0; j < file.frequency_count(); ++j) {
        // The space after each link matters: the style forbids breaks inside links, so these
        // spaces are where the list can wrap.
        s +=
            "<a href=\"#f" + std::to_string(j + 1) + "\">" + mhz(file.frequencies_mhz[j]) + "</a> ";
    }
    s += "</nav>\n";
    const std::size_t heights = file.series_count() - angles;
    // Sections are written in the file's order and numbered from 1, which is what the links above
    // and in the tables count on.
    for (std::size_t j = 0; j < file.frequency_count(); ++j) s += frequency_section(r, j, heights);
    s += "</body>\n</html>\n";
    return s;
}

} // namespace kolva_plot
