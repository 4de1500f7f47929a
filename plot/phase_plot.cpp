// The phase of the angle series at one frequency against the turntable
// angle, with the fitted phase-centre curve over the main lobe.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "pattern/phase.hpp"
#include "plot/analysis.hpp"
#include "plot/chart.hpp"
#include "plot/legend.hpp"
#include "plot/plots.hpp"
#include "plot/report_plots.hpp"
#include "plot/svg.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

constexpr int width = 720;
constexpr int height = 470;
// The strokes and fills of what the plot shows, for the plot and its legend
// alike.
constexpr char measured_colour[] = "#1f4e9c";
constexpr double measured_width = 1.5;
constexpr char fit_colour[] = "#d62728";
constexpr double fit_width = 3;
constexpr char fit_dash[] = "9 5";
constexpr char lobe_colour[] = "#fbe3e3";
constexpr char no_data_colour[] = "#888888";

} // namespace

std::string phase_file_name(const ComplexAmplitudeFile& file, std::size_t j) {
    // The same stem as the polar plot of the frequency.
    return "phase-" + polar_file_name(file, j).substr(6);
}

namespace {

using kolva_pattern::Cut;
using kolva_pattern::PhaseCentre;
using FitValues = std::vector<std::pair<double, double>>;

// The scan in its own order (cut indices), x and the unwrapped phase y of
// each point along it, and both by cut index.
struct PhaseScan {
    std::vector<std::size_t> order;
    std::vector<double> xs, ys, x_of, y_of;
};

// x grows by the gap to the next angle, so a sector across 0 degrees stays
// in one piece. A full turn starts in the middle of the angles outside the
// main lobe of the fit (half a turn from the peak, when there is no fit),
// so that the lobe lies whole in the middle, however far it reaches on one
// side of the peak. A lobe round the whole turn is a run along the cut, so
// the angle after its last is its first, and the scan starts there.
PhaseScan scan_of(const Cut& cut, const std::optional<PhaseCentre>& centre) {
    const std::size_t n = cut.size();
    std::size_t start = cut.start;
    if (n > 0 && cut.full_circle()) {
        if (centre && !centre->lobe.empty()) {
            start = (centre->lobe.back() + 1 + (n - centre->lobe.size()) / 2) % n;
        } else {
            const double back = kolva_pattern::normal_angle(cut.angle_deg[cut.peak] - 180);
            start = 0;
            while (start < n && cut.angle_deg[start] < back) ++start;
            if (start == n) start = 0;
        }
    }
    PhaseScan p;
    std::vector<double> phases;
    double x = n ? cut.angle_deg[start] : 0;
    if (n > 0 && cut.full_circle() && x > cut.angle_deg[cut.peak]) x -= 360;
    for (std::size_t s = 0; s < n; ++s) {
        const std::size_t i = (start + s) % n;
        p.order.push_back(i);
        p.xs.push_back(x);
        phases.push_back(kolva_pattern::phase_deg(cut.value[i]));
        x += cut.gap_after_deg[i];
    }
    p.ys = kolva_pattern::unwrap_deg(phases);
    p.x_of.resize(n);
    p.y_of.resize(n);
    for (std::size_t s = 0; s < n; ++s) p.x_of[p.order[s]] = p.xs[s], p.y_of[p.order[s]] = p.ys[s];
    return p;
}

// The fit on the branch of the plotted phase, over the main lobe from its
// first angle to its last, a degree apart.
FitValues fit_of(const Cut& cut, const std::optional<PhaseCentre>& centre, const PhaseScan& p) {
    FitValues fit;
    if (!centre || centre->lobe.empty()) return fit;
    const double from = p.x_of[centre->lobe.front()], to = p.x_of[centre->lobe.back()];
    // The fit's branch differs from the plotted one by whole turns. The
    // power-weighted mean of what the fit leaves over its lobe is zero (it
    // fits a constant), so the weighted mean difference is exactly those
    // turns, however far a single point (the peak's, say) lies off the fit.
    double sum = 0, weights = 0;
    for (const std::size_t i : centre->lobe) {
        const double w = std::norm(cut.value[i]);
        sum += w * (p.y_of[i] - kolva_pattern::fitted_phase_deg(*centre, cut.angle_deg[i]));
        weights += w;
    }
    const double turn = 360 * std::round(sum / weights / 360);
    const int steps = std::max(2, static_cast<int>(std::ceil((to - from) / 1.0)));
    for (int s = 0; s <= steps; ++s) {
        const double a = from + (to - from) * s / steps;
        fit.push_back({a, kolva_pattern::fitted_phase_deg(*centre, a) + turn});
    }
    return fit;
}

Chart chart_of(const Cut& cut, const PhaseScan& p, const FitValues& fit) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const double y : p.ys) lo = std::min(lo, y), hi = std::max(hi, y);
    for (const auto& [a, y] : fit) lo = std::min(lo, y), hi = std::max(hi, y);
    widen(lo, hi, 20);
    double x_lo = p.xs.empty() ? 0 : p.xs.front(), x_hi = p.xs.empty() ? 360 : p.xs.back();
    if (cut.full_circle()) x_hi = x_lo + 360;
    widen(x_lo, x_hi, 30);
    Chart c{78, 690, 80, 380, nice_scale(x_lo, x_hi, 12, false), nice_scale(lo, hi, 8, false)};
    if (cut.full_circle() || x_hi - x_lo >= 90) {
        // Turntable angles read best in steps of 30 degrees.
        c.xs = Scale{30 * std::floor(x_lo / 30 + 1e-9), 30 * std::ceil(x_hi / 30 - 1e-9), 30, 0};
    }
    return c;
}

// The main lobe shaded where the fit holds, the measured phase as a line
// between neighbours only, the fit over it, wider and dashed, so that where
// the two coincide both show, and the measured points over both.
void draw_phase(svg::Document& doc, const Chart& c, const Cut& cut, const PhaseScan& p,
                const FitValues& fit) {
    if (!fit.empty()) {
        const double a = c.px(fit.front().first);
        const double b = c.px(fit.back().first);
        doc.raw("<rect class=\"main-lobe\" x=\"" + svg::num(a) + "\" y=\"" + svg::num(c.top) +
                "\" width=\"" + svg::num(b - a) + "\" height=\"" + svg::num(c.bottom - c.top) +
                "\" fill=\"" + lobe_colour + "\" fill-opacity=\"0.6\"/>\n");
    }
    svg::Points run;
    const auto flush = [&] {
        if (!run.empty()) {
            doc.path(run, false,
                     "class=\"phase\" fill=\"none\" " +
                         stroke_attributes(measured_colour, measured_width, "") +
                         " stroke-linejoin=\"round\"");
        }
        run.clear();
    };
    for (std::size_t s = 0; s < p.xs.size(); ++s) {
        run.push_back({c.px(p.xs[s]), c.py(p.ys[s])});
        if (!cut.linked_after[p.order[s]]) flush();
    }
    flush();
    svg::Points fit_line;
    for (const auto& [a, y] : fit) fit_line.push_back({c.px(a), c.py(y)});
    if (!fit_line.empty())
        doc.path(fit_line, false,
                 "class=\"phase-fit\" fill=\"none\" " +
                     stroke_attributes(fit_colour, fit_width, fit_dash) +
                     " stroke-opacity=\"0.9\"");
    const std::string point =
        std::string("class=\"phase-point\" stroke=\"#ffffff\" stroke-width=\"0.8\" fill=\"") +
        measured_colour + "\"";
    for (std::size_t s = 0; s < p.xs.size(); ++s) {
        doc.circle(c.px(p.xs[s]), c.py(p.ys[s]), 2.8, point);
    }
}

// Angles without data: a cross at the foot of the plot. True when there
// is one.
bool draw_no_data(svg::Document& doc, const Chart& c, const ComplexAmplitudeFile& file,
                  std::size_t j) {
    const std::size_t angles = angle_series_count(file);
    bool any = false;
    for (std::size_t k = 0; k < angles; ++k) {
        if (!no_data(file, j, k) || !std::isfinite(file.angles_deg[k])) continue;
        double a = file.angles_deg[k];
        while (a < c.xs.lo) a += 360;
        while (a > c.xs.hi) a -= 360;
        if (a < c.xs.lo) continue;
        const double px = c.px(a), py = c.bottom - 8;
        draw_cross(doc, px - 4, py - 4, 8, R"(class="no-data")",
                   std::string("stroke=\"") + no_data_colour + "\" stroke-width=\"2\"");
        any = true;
    }
    return any;
}

std::string centre_note(const kolva_pattern::Figures& figures, std::size_t n) {
    if (const auto& centre = figures.centre) {
        std::string note = "Phase centre " + fixed(centre->distance_m, 3) + " \u00B1 " +
                           fixed(centre->distance_se_m, 3) + " m from the axis";
        note += centre->has_direction
                    ? " towards " + angle_text(centre->direction_deg, 1) + " \u00B1 " +
                          fixed(centre->direction_se_deg, 1) + "\u00B0"
                    : ", too near it for a direction";
        return note + "; residual " + fixed(centre->rms_deg, 2) + "\u00B0 RMS over " +
               std::to_string(centre->lobe.size()) + " angles";
    }
    if (n == 0) return "No angle series with data at this frequency";
    // The reason in words, from its first letter a capital.
    std::string note = figures.no_centre.empty() ? "No phase centre" : figures.no_centre;
    note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
    return note;
}

// The legend, on one line under the note, in the plot's own strokes and the
// main lobe's colour.
std::vector<LegendEntry> legend_entries(bool fit, bool missing) {
    std::vector<LegendEntry> entries = {{"measured", measured_colour, measured_width}};
    if (fit) {
        entries.push_back({"phase-centre fit", fit_colour, fit_width, fit_dash});
        entries.push_back(
            {"main lobe (within 10 dB of the peak)", lobe_colour, 0, "", Marker::area});
    }
    if (missing) entries.push_back({"no data", no_data_colour, 0, "", Marker::cross});
    return entries;
}

} // namespace

std::string phase_svg(const ComplexAmplitudeFile& file, std::size_t j,
                      const kolva_pattern::Figures& figures) {
    const Cut cut = angle_cut(file, j);
    const PhaseScan p = scan_of(cut, figures.centre);
    const FitValues fit = fit_of(cut, figures.centre, p);
    const Chart c = chart_of(cut, p, fit);

    const std::string title = plot_title(file, j);
    svg::Document doc(width, height, title + ": phase");
    const double middle = (c.left + c.right) / 2;
    doc.text(middle, 32, title, svg::title_attributes(title, middle, width));
    doc.text(middle, 54, "Phase of the angle series, unwrapped along the scan, degrees",
             R"(text-anchor="middle" font-size="13" fill="#333333")");
    draw_frame(doc, c, "turntable angle", "phase, degrees", TickText::angle);
    draw_phase(doc, c, cut, p, fit);
    const bool missing = draw_no_data(doc, c, file, j);
    doc.text(middle, height - 28, centre_note(figures, cut.size()),
             R"(text-anchor="middle" font-size="12" fill="#333333")");
    draw_legend(doc, {.x = c.left, .y = height - 8, .word_size = 11, .flow = LegendFlow::line},
                legend_entries(!fit.empty(), missing));
    return doc.finish();
}

} // namespace kolva_plot
