// The figures against frequency.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "pattern/phase.hpp"
#include "plot/chart.hpp"
#include "plot/colours.hpp"
#include "plot/legend.hpp"
#include "plot/report_plots.hpp"
#include "plot/svg.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

constexpr int width = 560;
constexpr int height = 400;

using Values = std::vector<std::optional<double>>;

// One curve of a chart. An absent value breaks the curve and is counted, so a figure that could
// not be found must stay absent rather than become 0.
struct Line {
    std::string figure; // the column of the figures table
    std::string label;
    std::string colour;
    Values values; // one per frequency, in file order
};

// Frequencies in ascending order, whatever the file's order.
std::vector<std::size_t> ascending_frequencies(const ComplexAmplitudeFile& file) {
    // Gives indices into the file, not frequencies: 170, 140, 155 MHz yield 1, 2, 0. The sort is
    // stable, so equal frequencies keep the file's order.
    std::vector<std::size_t> order(file.frequency_count());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return file.frequencies_mhz[a] < file.frequencies_mhz[b];
    });
    return order;
}

// The frequencies over at least 2 MHz and the values over at least y_span.
Chart figures_chart(const ComplexAmplitudeFile& file, const std::vector<Line>& lines,
                    double y_span) {
    // Values that are not finite are passed over, since a single infinity would leave the axis
    // without a usable range. With none left, the range reaches widen inverted, from plus to minus
    // infinity, so widen has to accept that.
    double x_lo = std::numeric_limits<double>::infinity(), x_hi = -x_lo;
    for (const double f : file.frequencies_mhz) {
        if (std::isfinite(f)) x_lo = std::min(x_lo, f), x_hi = std::max(x_hi, f);
    }
    widen(x_lo, x_hi, 2);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    // The lines share one value axis, so the range is taken over all of them together.
    for (const Line& l : lines) {
        for (const auto& v : l.values) {
            if (v && std::isfinite(*v)) lo = std::min(lo, *v), hi = std::max(hi, *v);
        }
    }
    widen(lo, hi, y_span);
    return Chart{88, 420, 60, 310, nice_scale(x_lo, x_hi, 10, true), nice_scale(lo, hi, 7, false)};
}

// A line of the chart, broken where a value is absent. The number of values
// left out.
std::size_t draw_line(svg::Document& doc, const Chart& c, const ComplexAmplitudeFile& file,
                      const std::vector<std::size_t>& order, const Line& l) {
    std::size_t gaps = 0;
    svg::Points run;
    const auto flush = [&] {
        // A line needs two points; a value alone between gaps shows only as its circle. The values
        // 30, absent, 32, 34 give one lone circle, one line of two points and a count of 1.
        if (run.size() > 1) {
            doc.path(run, false,
                     "class=\"figure-line\" data-figure=\"" + l.figure +
                         "\" fill=\"none\" stroke=\"" + l.colour +
                         "\" stroke-width=\"2\" stroke-linejoin=\"round\"");
        }
        run.clear();
    };
    for (const std::size_t j : order) {
        const auto& v = l.values[j];
        // The frequency is tested as well, because a point without a finite x has no place on the
        // chart. flush comes before the skip so that the next point starts a new run and no line
        // bridges the gap.
        if (!v || !std::isfinite(*v) || !std::isfinite(file.frequencies_mhz[j])) {
            flush();
            ++gaps;
            continue;
        }
        const double x = c.px(file.frequencies_mhz[j]), y = c.py(*v);
        run.push_back({x, y});
        doc.circle(x, y, 3.5,
                   "class=\"figure-point\" data-figure=\"" + l.figure + "\" fill=\"" + l.colour +
                       "\"");
    }
    flush();
    return gaps;
}

// The legend right of the frame, a line to a row.
void draw_line_legend(svg::Document& doc, const Chart& c, const std::vector<Line>& lines) {
    std::vector<LegendEntry> entries;
    // Width 2, no dash and a dot repeat what draw_line draws, so a change to one needs the same
    // change to the other.
    for (const Line& l : lines) entries.push_back({l.label, l.colour, 2, "", Marker::dot});
    draw_legend(doc, {.x = c.right + 16, .y = c.top + 18, .row = 20}, entries);
}

std::string line_chart(const ComplexAmplitudeFile& file, const std::string& what,
                       const std::vector<Line>& lines, const std::string& y_name, double y_span,
                       bool angle_axis) {
    const Chart c = figures_chart(file, lines, y_span);
    const std::string name =
        file.directory.empty() ? "" : display_name(file.directory) + " \u2014 ";
    const std::string title = name + what;
    svg::Document doc(width, height, title);
    const double middle = (c.left + c.right) / 2;
    doc.text(middle, 32, title, svg::title_attributes(title, middle, width));
    draw_frame(doc, c, "frequency, MHz", y_name, TickText::plain,
               angle_axis ? TickText::angle : TickText::plain);
    const std::vector<std::size_t> order = ascending_frequencies(file);
    std::size_t gaps = 0;
    // Counts values, not frequencies: one frequency with neither beamwidth adds 2.
    for (const Line& l : lines) gaps += draw_line(doc, c, file, order, l);
    draw_line_legend(doc, c, lines);
    if (gaps > 0) {
        doc.text(middle, height - 12,
                 std::to_string(gaps) + (gaps == 1 ? " value" : " values") +
                     " that the data cannot give: left out",
                 R"(text-anchor="middle" font-size="12" fill="#555555")");
    }
    // An empty file still gets its frame and legend, and its gap count is 0, so this note is what
    // explains the bare chart.
    if (file.frequency_count() == 0) {
        doc.text(middle, (c.top + c.bottom) / 2, "No frequencies in this file",
                 R"(text-anchor="middle" font-size="14" fill="#555555")");
    }
    return doc.finish();
}

// Keeps the order and length of figures. draw_line reads values[j] with a frequency index of the
// file, so figures must hold one entry per frequency, in file order.
template <typename Get>
Values values(const std::vector<kolva_pattern::Figures>& figures, Get get) {
    Values v;
    for (const kolva_pattern::Figures& f : figures) v.push_back(get(f));
    return v;
}

} // namespace

std::string figure_plot_file_name(const FigurePlot& plot) {
    return "figures-" + plot.name + ".svg";
}

std::vector<FigurePlot> figure_plots(const ComplexAmplitudeFile& file,
                                     const std::vector<kolva_pattern::Figures>& figures) {
    using F = kolva_pattern::Figures;
    // Passes absence on: a beam that was not found stays nullopt and becomes a gap in the line.
    const auto width_of = [](const std::optional<kolva_pattern::Beam>& b) {
        return b ? std::optional(b->width_deg) : std::nullopt;
    };
    std::vector<FigurePlot> plots;
    plots.push_back(
        {"beamwidths",
         line_chart(file, "beamwidths",
                    {{"hpbw_deg", "half power", palette_colour(0),
                      values(figures, [&](const F& f) { return width_of(f.half_power); })},
                     {"bw10_deg", "-10 dB", palette_colour(1),
                      values(figures, [&](const F& f) { return width_of(f.tenth_power); })}},
                    "width, degrees", 10, false)});
    // The 2 dB is a least span handed on to figures_chart, which keeps small changes in a nearly
    // constant ratio from filling the whole height.
    plots.push_back({"front-to-back",
                     line_chart(file, "front-to-back ratio",
                                {{"front_to_back_db", "front to back", palette_colour(2),
                                  values(figures, [](const F& f) { return f.front_to_back_db; })}},
                                "front to back, dB", 2, false)});

    // The peak direction followed continuously across frequency, so that a
    // peak moving across 0 degrees draws no jump; the axis reads in angles.
    Values peak = values(figures, [](const F& f) { return f.peak_deg; });
    // The last known peak, already unwrapped. It is kept over frequencies without a peak, so the
    // line resumes near where it broke off. The loop has to run in ascending frequency, or the
    // steps would be taken between frequencies that are not neighbours on the chart.
    std::optional<double> before;
    for (const std::size_t j : ascending_frequencies(file)) {
        if (!peak[j]) continue;
        // std::remainder brings the step into -180 to 180 degrees, so each move takes the short
        // way round. Peaks at 350, 5 and 20 become 350, 365 and 380: 5 - 350 is -345, which is a
        // step of 15.
        if (before) peak[j] = *before + std::remainder(*peak[j] - *before, 360.0);
        before = peak[j];
    }
    plots.push_back({"peak-direction", line_chart(file, "peak direction",
                                                  {{"peak_deg", "peak", palette_colour(4), peak}},
                                                  "turntable angle", 20, true)});
    plots.push_back({"centre-distance",
                     line_chart(file, "phase-centre distance",
                                {{"centre_m", "phase centre", palette_colour(3),
                                  values(figures,
                                         [](const F& f) {
                                             return f.centre ? std::optional(f.centre->distance_m)
                                                             : std::nullopt;
                                         })}},
                                "distance from the turntable axis, m", 0.05, false)});
    return plots;
}

} // namespace kolva_plot
