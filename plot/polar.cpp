// The polar plot of the angle series at one frequency.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "plot/levels.hpp"
#include "plot/plots.hpp"
#include "plot/svg.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

constexpr int width = 600;
constexpr int height = 640;
constexpr double cx = 300;
constexpr double cy = 348;
constexpr double outer = 220; // radius of the 0 dB ring

constexpr char curve_colour[] = "#1f4e9c";

// The point at the given angle (degrees, clockwise from the top) and radius.
std::pair<double, double> at(double angle_deg, double r) {
    const double a = angle_deg * std::numbers::pi / 180.0;
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

double radius(double level_db, double floor_db) {
    if (!(level_db > floor_db)) return 0; // below the floor, or a zero value
    return outer * (level_db - floor_db) / -floor_db;
}

// The curve is closed when the angles go round the circle: the gap from the
// last angle back to the first is no wider than the widest gap between two
// neighbours.
bool goes_round(const std::vector<SeriesPoint>& points) {
    if (points.size() < 3) return false;
    double widest = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        widest = std::max(widest, points[i].angle_deg - points[i - 1].angle_deg);
    }
    const double back = 360.0 - (points.back().angle_deg - points.front().angle_deg);
    return back <= widest + 1e-9;
}

// Of the directions halfway between two spokes (15, 45, ... 345 degrees),
// the one where the largest level within 15 degrees is lowest, so that the
// ring levels written along it stay clear of the curve.
double quietest_direction(const std::vector<SeriesPoint>& points) {
    double best = 15;
    double best_level = std::numeric_limits<double>::infinity();
    for (int d = 15; d < 360; d += 30) {
        double level = -std::numeric_limits<double>::infinity();
        for (const SeriesPoint& p : points) {
            const double off = std::fabs(std::remainder(p.angle_deg - d, 360.0));
            if (off <= 15 && p.level_db > level) level = p.level_db;
        }
        if (level < best_level) best = d, best_level = level;
    }
    return best;
}

} // namespace

std::string polar_svg(const ComplexAmplitudeFile& file, std::size_t j, double floor_db) {
    const std::string title = plot_title(file, j);
    svg::Document doc(width, height, title + ": pattern");
    doc.text(cx, 32, title, svg::title_attributes(title, cx, width));
    doc.text(cx, 54, "Pattern: relative level of the angle series, dB",
             R"(text-anchor="middle" font-size="13" fill="#333333")");

    // Spokes and their angles.
    for (int a = 0; a < 360; a += 30) {
        const auto [x, y] = at(a, outer);
        doc.line(cx, cy, x, y, R"(stroke="#c8c8c8" stroke-width="1")");
        const double s = std::sin(a * std::numbers::pi / 180.0);
        const double c = std::cos(a * std::numbers::pi / 180.0);
        const auto [lx, ly] = at(a, outer + 9);
        const char* anchor = s > 0.1 ? "start" : s < -0.1 ? "end" : "middle";
        doc.text(lx, ly + 4.5 - 5.0 * c, std::to_string(a) + "\u00B0",
                 std::string("text-anchor=\"") + anchor + "\" font-size=\"13\" fill=\"#333333\"");
    }

    // Rings every 10 dB from 0 dB down to the floor, the centre being the floor.
    std::vector<int> rings;
    for (int db = 0; db > floor_db; db -= 10) rings.push_back(db);
    for (const int db : rings) {
        const double r = radius(db, floor_db);
        const char* stroke = db == 0 ? R"(stroke="#707070" stroke-width="1.5")"
                                     : R"(stroke="#c8c8c8" stroke-width="1")";
        doc.circle(cx, cy, r,
                   std::string("class=\"ring\" data-db=\"") + std::to_string(db) +
                       "\" fill=\"none\" " + stroke);
    }

    // The measured pattern; a point below the floor is an open circle.
    const std::vector<SeriesPoint> points = angle_points(file, j);
    svg::Points curve;
    std::vector<bool> below;
    for (const SeriesPoint& p : points) {
        if (std::isnan(p.level_db) || std::isnan(p.angle_deg)) continue;
        curve.push_back(at(p.angle_deg, radius(p.level_db, floor_db)));
        below.push_back(!(p.level_db >= floor_db));
    }
    const bool closed = goes_round(points) && curve.size() == points.size();
    std::string style = "class=\"pattern\" stroke=\"";
    style += curve_colour;
    style += "\" fill=\"";
    style += closed ? std::string(curve_colour) + "\" fill-opacity=\"0.10\"" : "none\"";
    style += R"( stroke-width="2" stroke-linejoin="round")";
    doc.path(curve, closed, style);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        // A lone point or two stand out more than the points of a curve.
        const double r = curve.size() < 3 ? 5 : below[i] ? 3 : 2.5;
        doc.circle(
            curve[i].first, curve[i].second, r,
            std::string(below[i] ? R"(fill="#ffffff" stroke-width="1.5" stroke=")" : "fill=\"") +
                curve_colour + "\"");
    }

    // Ring levels, over the curve, on a white halo, along the direction
    // between two spokes where the pattern is lowest: every ring when they
    // are far enough apart for a label of three or four characters, else
    // every second, third, ... one.
    const double label_angle = quietest_direction(points);
    const double spacing = outer * 10 / -floor_db;
    const std::size_t every = static_cast<std::size_t>(std::ceil(32 / spacing));
    for (std::size_t i = 0; i < rings.size(); i += every) {
        const int db = rings[i];
        const double r = radius(db, floor_db);
        const auto [x, y] = at(label_angle, r);
        doc.text(x, y + 4, db == 0 ? "0 dB" : std::to_string(db),
                 R"(text-anchor="middle" font-size="12" fill="#333333" stroke="#ffffff" )"
                 R"(stroke-width="4" paint-order="stroke")");
    }

    std::string note = "0\u00B0 at the top, angle clockwise; centre " + short_decimal(floor_db) +
                       " dB; " + std::to_string(points.size()) +
                       (points.size() == 1 ? " angle" : " angles");
    if (points.empty()) note = "No angle series in this file";
    doc.text(cx, height - 14, note, R"(text-anchor="middle" font-size="12" fill="#555555")");
    return doc.finish();
}

} // namespace kolva_plot
