/*
 * Turns angles and levels into page points, draws the polar grid, joins a cut's points into traces
 * and finds room for the ring labels. Everything goes through the frame's angle and radius
 * mapping, so the traces given to the label search must come from the same frame. The search ranks
 * directions by how far out the traces reach there, then tests each label's box against the trace
 * segments.
 */
#include "plot/polar_frame.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace kolva_plot {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr double label_font = 12;
// A trace's stroke and its point markers reach this far from its line.
constexpr double trace_reach = 3.5;

std::string ring_text(int db) {
    return db == 0 ? "0 dB" : std::to_string(db);
}

} // namespace

// Page y grows downwards, hence the minus: 0 degrees is straight up and 90 degrees to the right.
std::pair<double, double> PolarFrame::at(double angle_deg, double r) const {
    const double a = angle_deg * degree;
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

// The floor must be below 0, as it is the divisor. The negated test also sends a NaN level to the
// centre, and levels above 0 stop at the rim. With a floor of -40, a level of -10 lies at 30/40 of
// the outer radius.
double PolarFrame::radius(double level_db) const {
    if (!(level_db > floor_db)) return 0;
    return outer * (std::min(level_db, 0.0) - floor_db) / -floor_db;
}

// The floor itself gets no ring, since its radius is 0: -40 gives 0, -10, -20 and -30.
std::vector<int> PolarFrame::rings() const {
    std::vector<int> r;
    for (int db = 0; db > floor_db; db -= 10) r.push_back(db);
    return r;
}

void draw_polar_grid(svg::Document& doc, const PolarFrame& f) {
    for (int a = 0; a < 360; a += 30) {
        const auto [x, y] = f.at(a, f.outer);
        doc.line(f.cx, f.cy, x, y, R"(stroke="#c8c8c8" stroke-width="1")");
        const double s = std::sin(a * degree);
        const double c = std::cos(a * degree);
        const auto [lx, ly] = f.at(a, f.outer + 9);
        // The margin of 0.1 keeps the labels at 0 and 180 degrees centred, although the computed
        // sine of 180 degrees is not exactly 0.
        const char* anchor = s > 0.1 ? "start" : s < -0.1 ? "end" : "middle";
        // Moves the baseline with the angle, up 0.5 at the top and down 9.5 at the bottom, so that
        // the text stays outside the rim.
        doc.text(lx, ly + 4.5 - 5.0 * c, std::to_string(a) + "\u00B0",
                 std::string("text-anchor=\"") + anchor + "\" font-size=\"13\" fill=\"#333333\"");
    }
    for (const int db : f.rings()) {
        const char* stroke = db == 0 ? R"(stroke="#707070" stroke-width="1.5")"
                                     : R"(stroke="#c8c8c8" stroke-width="1")";
        doc.circle(f.cx, f.cy, f.radius(db),
                   std::string("class=\"ring\" data-db=\"") + std::to_string(db) +
                       "\" fill=\"none\" " + stroke);
    }
}

std::pair<double, double> label_half_size(std::size_t characters, double font_size) {
    // Digits and the minus of a sans face are about 0.64 of the size wide;
    // the white halo adds 2 on each side.
    return {0.32 * font_size * static_cast<double>(characters) + 2, 0.5 * font_size + 1};
}

// True also when the segment only touches the box or lies inside it. Equal end points are allowed
// and test a single point.
bool segment_meets_box(std::pair<double, double> a, std::pair<double, double> b, double x, double y,
                       double hw, double hh) {
    // Most segments of a curve lie wholly to one side of a label's box.
    if (std::max(a.first, b.first) < x - hw || std::min(a.first, b.first) > x + hw ||
        std::max(a.second, b.second) < y - hh || std::min(a.second, b.second) > y + hh)
        return false;
    // Clip the segment a + t (b - a), t in [0, 1], to the box.
    double t0 = 0, t1 = 1;
    const double dx = b.first - a.first, dy = b.second - a.second;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.first - (x - hw), (x + hw) - a.first, a.second - (y - hh),
                         (y + hh) - a.second};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so it is either outside for its whole length or
        // not limited by it.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this side, which raises t0; a positive one
        // means it leaves, which lowers t1. Nothing is left inside once t0 passes t1.
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    return true;
}

namespace {

// Sets x and y only when the label fits at this angle on its ring.
bool free_at(const PolarFrame& f, const std::vector<Trace>& traces, int db, double angle, double& x,
             double& y) {
    const auto [px, py] = f.at(angle, f.radius(db));
    const auto [hw0, hh0] = label_half_size(ring_text(db).size(), label_font);
    const double hw = hw0 + trace_reach, hh = hh0 + trace_reach;
    for (const Trace& t : traces) {
        const std::size_t n = t.points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const bool last = i + 1 == n;
            if (last && !(t.closed && n > 2)) {
                // A lone point, or the end of an open curve.
                if (n == 1 && segment_meets_box(t.points[0], t.points[0], px, py, hw + 2, hh + 2)) {
                    return false;
                }
                continue;
            }
            if (segment_meets_box(t.points[i], t.points[last ? 0 : i + 1], px, py, hw, hh)) {
                return false;
            }
        }
    }
    x = px, y = py;
    return true;
}

// The directions between spokes, the quietest first: by the largest radius
// a trace reaches within 15 degrees of them.
std::vector<double> directions(const PolarFrame& f, const std::vector<Trace>& traces) {
    // Entry k belongs to the gap centred on 15 + 30 k degrees; a gap no trace enters keeps 0 and
    // sorts first.
    double reach[12] = {};
    for (const Trace& t : traces) {
        for (const auto& [x, y] : t.points) {
            const double dx = x - f.cx, dy = f.cy - y;
            const double r = std::sqrt(dx * dx + dy * dy);
            // A point at the centre has no direction.
            if (r < 1e-9) continue;
            // The two gaps (15 + 30 n degrees) within 15 degrees of the
            // point; n is taken round the twelve gaps, so the side of 0
            // degrees that the angle is given on does not matter.
            const double a = std::atan2(dx, dy) / degree;
            // At 20 degrees this gives gaps 0 and 1, centred on 15 and 45, and only the first is
            // within 15 degrees. At -10 it gives -1 and 0; -1 wraps to 11, centred on 345, which
            // is the one that counts.
            const int below = static_cast<int>(std::floor((a - 15) / 30));
            for (const int n : {below, below + 1}) {
                const int k = ((n % 12) + 12) % 12;
                if (std::fabs(std::remainder(a - (15 + 30 * k), 360.0)) <= 15) {
                    reach[k] = std::max(reach[k], r);
                }
            }
        }
    }
    std::vector<std::pair<double, double>> by_reach;
    for (int k = 0; k < 12; ++k) by_reach.push_back({reach[k], 15 + 30 * k});
    std::stable_sort(by_reach.begin(), by_reach.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> out;
    for (const auto& [r, d] : by_reach) {
        // Offsets of at most 9 degrees keep the label's centre at least 6 degrees from the spokes.
        for (const double off : {0.0, -5.0, 5.0, -9.0, 9.0}) out.push_back(d + off);
    }
    return out;
}

} // namespace

std::vector<Trace> cut_traces(const PolarFrame& f, const kolva_pattern::Cut& cut) {
    const std::size_t n = cut.size();
    if (n == 0) return {};
    if (cut.full_circle()) {
        // Two points make one line, so closing needs at least three.
        Trace t{{}, n > 2};
        for (std::size_t i = 0; i < n; ++i) {
            t.points.push_back(f.point(cut.angle_deg[i], cut.level_db[i]));
        }
        return {t};
    }
    std::vector<Trace> traces;
    Trace t;
    for (std::size_t s = 0; s < n; ++s) {
        // Starts at the cut's own start and wraps, so a sector across 0 degrees is not split at
        // the end of the arrays.
        const std::size_t i = (cut.start + s) % n;
        t.points.push_back(f.point(cut.angle_deg[i], cut.level_db[i]));
        if (!cut.linked_after[i]) {
            traces.push_back(std::move(t));
            t = Trace{};
        }
    }
    // The last run, when no break in the links ended it.
    if (!t.points.empty()) traces.push_back(std::move(t));
    return traces;
}

void draw_ring_labels(svg::Document& doc, const PolarFrame& f, const std::vector<Trace>& traces) {
    // Every ring when they are far enough apart for a label of three or
    // four characters, else every second, third, ... one.
    const std::vector<int> all = f.rings();
    const double spacing = f.outer * 10 / -f.floor_db;
    // With an outer radius of 200, a floor of -40 puts rings 50 apart and labels each one; a floor
    // of -80 puts them 25 apart and labels every second.
    const std::size_t every = static_cast<std::size_t>(std::ceil(32 / spacing));
    std::vector<int> rings;
    for (std::size_t i = 0; i < all.size(); i += every) rings.push_back(all[i]);

    const std::vector<double> candidates = directions(f, traces);
    std::vector<std::optional<std::pair<double, double>>> place(rings.size());
    // First looks for one direction that is free on all the chosen rings, so that the labels stand
    // in a row.
    for (const double d : candidates) {
        bool all_free = true;
        for (std::size_t i = 0; i < rings.size() && all_free; ++i) {
            double x = 0, y = 0;
            all_free = free_at(f, traces, rings[i], d, x, y);
            place[i] = std::pair(x, y);
        }
        if (all_free) break;
        // Places are stored even for a ring that was not free, so they must be cleared before the
        // next direction or the search below would take them as found.
        place.assign(rings.size(), std::nullopt);
    }
    // Without a common direction, each ring takes its own first free candidate; a ring with none
    // stays unlabelled.
    for (std::size_t i = 0; i < rings.size(); ++i) {
        for (std::size_t c = 0; !place[i] && c < candidates.size(); ++c) {
            double x = 0, y = 0;
            if (free_at(f, traces, rings[i], candidates[c], x, y)) place[i] = std::pair(x, y);
        }
        if (!place[i]) continue;
        doc.text(place[i]->first, place[i]->second + 4, ring_text(rings[i]),
                 R"(class="ring-label" text-anchor="middle" font-size="12" fill="#333333" )"
                 R"(stroke="#ffffff" stroke-width="4" paint-order="stroke")");
    }
}

} // namespace kolva_plot
