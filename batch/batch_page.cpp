/*
 * Builds the whole page as one string and leaves the writing to its caller. batch_page puts the
 * head, the yield and the unit table first, then calls spread_section with each column's index, so
 * the columns must stand in the same order as the figures of a SummaryRow. spread_section gathers
 * one figure's values by frequency and hands each group to spread_row, which works out the numbers
 * and has strip_plot draw the dots. Texts from units, rows and columns go through xml_text before
 * they meet the markup; a new cell needs the same.
 */
#include "batch/batch_page.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "plot/text.hpp"

namespace kolva_batch {

namespace {

using kolva_plot::fixed;
using kolva_plot::xml_text;

constexpr char style[] =
    "body { font-family: sans-serif; margin: 1.5em; color: #222; max-width: 1500px; }\n"
    "table { border-collapse: collapse; margin: 0.5em 0 1em 0; }\n"
    "th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; }\n"
    "th { background: #f0f3f8; font-weight: 600; font-size: 0.9em; }\n"
    "td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }\n"
    "td.fail { color: #b00020; font-weight: 600; }\n"
    "td.pass { color: #1b7a2f; font-weight: 600; }\n"
    ".yield { font-size: 1.4em; }\n"
    ".note { color: #444; max-width: 60em; }\n"
    "section { margin-top: 1.5em; }\n";

// What a unit failed: a run that did not end with OK in its own words, once;
// else each failing frequency on a line of its own.
std::string failures(const UnitVerdict& u) {
    // front() needs a row, hence the test for none, which gives an empty cell. The rows after the
    // first are not looked at here.
    if (u.status != "ok") return u.rows.empty() ? std::string() : xml_text(u.rows.front().failed);
    std::string s;
    for (const SummaryRow& r : u.rows) {
        if (r.pass) continue;
        // The tag joins lines that are already escaped. Escaping the joined string instead would
        // show the tag as text.
        if (!s.empty()) s += "<br>";
        s += xml_text(r.frequency_mhz + " MHz: " + r.failed);
    }
    return s;
}

std::string units_table(const std::vector<UnitVerdict>& units) {
    std::vector<const UnitVerdict*> order;
    for (const UnitVerdict& u : units) order.push_back(&u);
    // Pointers are reordered, so no verdict is copied, and the stable form keeps the given order
    // inside both groups: pass, fail, pass, fail for units 1 to 4 comes out as 2, 4, 1, 3.
    std::stable_partition(order.begin(), order.end(),
                          [](const UnitVerdict* u) { return !u->pass; });
    std::string s = "<table id=\"units\">\n<tr><th>unit</th><th>run</th><th>verdict</th>"
                    "<th>failed</th></tr>\n";
    for (const UnitVerdict* u : order) {
        // Each branch of the verdict finishes the class attribute and supplies the cell's word, so
        // colour and word cannot disagree.
        s += "<tr><td>" + xml_text(u->directory) + "</td><td>" + xml_text(u->status) +
             "</td><td class=\"" + (u->pass ? "pass\">pass" : "fail\">fail") + "</td><td>" +
             failures(*u) + "</td></tr>\n";
    }
    return s + "</table>\n";
}

struct Point {
    double value;
    bool pass;
};

// Directions are taken within half a turn of their mean direction, so that
// a spread across 0 degrees reads as the few degrees it is.
void unwrap_directions(std::vector<Point>& points) {
    // Unit vectors are summed because a plain average breaks at the wrap: 350 and 10 degrees
    // average to 180, while their vectors point to 0.
    double c = 0, s = 0;
    for (const Point& p : points) {
        c += std::cos(p.value * std::numbers::pi / 180);
        s += std::sin(p.value * std::numbers::pi / 180);
    }
    const double mean = std::atan2(s, c) * 180 / std::numbers::pi;
    // remainder gives the signed distance from the mean, from -180 to 180. With a mean of 0, 350
    // becomes -10 and 10 stays 10, so min and max are 20 apart; the page can therefore show
    // negative directions.
    for (Point& p : points) p.value = mean + std::remainder(p.value - mean, 360.0);
}

// lo and hi must be the least and greatest value of the points, or dots fall outside the axis.
std::string strip_plot(const std::vector<Point>& points, double lo, double hi) {
    constexpr double width = 320, margin = 8;
    // When all values are equal the span would be 0; 1 avoids the division by zero, and the dots
    // are then drawn at the middle.
    const double span = hi > lo ? hi - lo : 1.0;
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"26\" "
                    "viewBox=\"0 0 320 26\"><line x1=\"8\" y1=\"22\" x2=\"312\" y2=\"22\" "
                    "stroke=\"#999\"/>";
    for (std::size_t i = 0; i < points.size(); ++i) {
        // lo lands on x = 8 and hi on x = 312, the ends of the axis. With lo 10 and hi 20, the
        // value 15 lands on 8 + 0.5 * 304 = 160.
        const double x = margin + (points[i].value - lo) / span * (width - 2 * margin);
        // Successive dots take the heights 5, 9.5, 14 and 18.5 in turn, so that close values stay
        // apart. The height has no meaning.
        const double y = 5 + static_cast<double>(i % 4) * 4.5;
        s += "<circle cx=\"" + fixed(hi > lo ? x : width / 2, 1) + "\" cy=\"" + fixed(y, 1) +
             "\" r=\"2.6\" fill=\"" + (points[i].pass ? "#2060c0" : "#d02020") +
             "\" fill-opacity=\"0.7\"/>";
    }
    return s + "</svg>";
}

// Needs at least one point, since the median and both ends read from v; spread_section calls it
// only for frequencies that have a value. The points come by value because the unwrapping changes
// them.
std::string spread_row(const std::string& frequency, std::vector<Point> points, bool direction) {
    if (direction) unwrap_directions(points);
    std::vector<double> v;
    for (const Point& p : points) v.push_back(p.value);
    // Only this copy is sorted; the points keep their unit order and their pass flags for the
    // plot.
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // An even count takes the mean of the middle two: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return "<tr><td class=\"n\">" + xml_text(frequency) + "</td><td class=\"n\">" +
           std::to_string(n) + "</td><td class=\"n\">" + fixed(v.front(), 3) +
           "</td><td class=\"n\">" + fixed(median, 3) + "</td><td class=\"n\">" +
           fixed(v.back(), 3) + "</td><td>" + strip_plot(points, v.front(), v.back()) +
           "</td></tr>\n";
}

std::string spread_section(const std::vector<UnitVerdict>& units, std::size_t column,
                           const std::string& name) {
    // Frequencies in the order of the first unit that has them.
    std::vector<std::string> frequencies;
    // The key is the frequency's text, so two spellings of one number make two rows. The map would
    // sort "1000" before "150", which is why the order is kept apart in the vector.
    std::map<std::string, std::vector<Point>> points;
    for (const UnitVerdict& u : units) {
        if (u.status != "ok") continue;
        for (const SummaryRow& r : u.rows) {
            const auto value = figure_value(r.figures[column]);
            // A unit without this figure is left out, so the units count can differ between
            // figures at one frequency.
            if (!value) continue;
            // The test has to come before the push below, which creates the key.
            if (!points.count(r.frequency_mhz)) frequencies.push_back(r.frequency_mhz);
            points[r.frequency_mhz].push_back({*value, r.pass});
        }
    }
    if (frequencies.empty()) return {};
    std::string s = "<section class=\"spread\" id=\"spread-" + xml_text(name) + "\">\n<h3>" +
                    xml_text(name) +
                    "</h3>\n<table>\n<tr><th>MHz</th><th>units</th><th>min</th>"
                    "<th>median</th><th>max</th><th>units from min to max</th></tr>\n";
    for (const std::string& f : frequencies) s += spread_row(f, points[f], is_direction(name));
    return s + "</table>\n</section>\n";
}

} // namespace

std::string batch_page(const std::vector<UnitVerdict>& units,
                       const std::vector<std::string>& columns, const std::vector<Limit>& limits) {
    const auto passed =
        std::count_if(units.begin(), units.end(), [](const UnitVerdict& u) { return u.pass; });
    const std::size_t n = units.size();
    std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<title>kolva-batch \u2014 batch report</title>\n<style>\n";
    s += style;
    s += "</style>\n</head>\n<body>\n<h1>Batch report</h1>\n<p class=\"yield\" id=\"yield\">";
    // With no units the share is given as 0.0 instead of dividing by zero; 3 of 4 reads 75.0%.
    s += "Yield: " + std::to_string(passed) + " of " + std::to_string(n) + " units passed (" +
         fixed(n ? 100.0 * static_cast<double>(passed) / static_cast<double>(n) : 0.0, 1) +
         "%)</p>\n<p class=\"note\">" + std::to_string(limits.size()) +
         (limits.size() == 1 ? " limit" : " limits") +
         "; a unit passes when its run ended with OK and every figure lies within every limit "
         "that applies at its frequency.</p>\n<section>\n<h2>Units</h2>\n";
    s += units_table(units);
    s +=
        "</section>\n<section>\n<h2>Spread of the figures</h2>\n<p class=\"note\">Over the "
        "units whose run ended with OK; each dot is a unit, red where it failed at that frequency. "
        "Directions are "
        "taken within half a turn of their mean.</p>\n";
    for (std::size_t c = 0; c < columns.size(); ++c) s += spread_section(units, c, columns[c]);
    return s + "</section>\n</body>\n</html>\n";
}

} // namespace kolva_batch
