/*
 * Reduces two amplitude files to the frequencies and angles they share and draws the pair as SVG
 * text. compare builds a Comparison in which frequency j and series k mean the same on both sides,
 * and the plots index both files on that footing. Levels are settled before drawing:
 * at_received_level takes a file with all its series, so it comes before compare, while
 * each_to_its_peak changes the finished Comparison. The difference plot passes the result of
 * difference_of to difference_chart for the axes and to draw_difference for the curve.
 */
#include "plot/compare.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pattern/cut.hpp"
#include "pattern/has_data.hpp"
#include "plot/analysis.hpp"
#include "plot/chart.hpp"
#include "plot/legend.hpp"
#include "plot/plot_error.hpp"
#include "plot/plots.hpp"
#include "plot/polar_frame.hpp"
#include "plot/svg.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

constexpr char first_colour[] = "#1f4e9c";
constexpr char second_colour[] = "#d62728";

// Looks only at the first n entries, which lets the angle searches stop before any series that
// follows the angle series, and returns n itself for not found.
template <typename T>
std::size_t find_index(const std::vector<T>& v, std::size_t n, T x) {
    for (std::size_t i = 0; i < n; ++i) {
        if (v[i] == x) return i;
    }
    return n;
}

// The units go round each value, not round the whole list: 165 and 170 with " MHz" after them give
// "165 MHz, 170 MHz". An empty vector gives an empty string.
std::string list(const std::vector<double>& values, const std::string& unit_before,
                 const std::string& unit_after) {
    std::string s;
    for (const double v : values) {
        if (!s.empty()) s += ", ";
        s += unit_before + short_decimal(v) + unit_after;
    }
    return s;
}

} // namespace

Comparison compare(const ComplexAmplitudeFile& first, const ComplexAmplitudeFile& second) {
    Comparison c;
    const std::size_t na = angle_series_count(first);
    const std::size_t nb = angle_series_count(second);
    // fa and fb are filled in step, as are sa and sb: entry i of each pair names the same
    // frequency or angle in the two files. With 140, 150, 165 MHz in the first and 150, 140, 170
    // in the second, fa is 0, 1 and fb is 1, 0, while 165 and 170 go to the one-sided lists.
    std::vector<std::size_t> fa, fb, sa, sb;
    for (std::size_t j = 0; j < first.frequency_count(); ++j) {
        const std::size_t m =
            find_index(second.frequencies_mhz, second.frequency_count(), first.frequencies_mhz[j]);
        if (m < second.frequency_count()) {
            fa.push_back(j), fb.push_back(m);
        } else {
            c.only_first_mhz.push_back(first.frequencies_mhz[j]);
        }
    }
    for (std::size_t j = 0; j < second.frequency_count(); ++j) {
        if (find_index(first.frequencies_mhz, first.frequency_count(), second.frequencies_mhz[j]) ==
            first.frequency_count()) {
            c.only_second_mhz.push_back(second.frequencies_mhz[j]);
        }
    }
    for (std::size_t k = 0; k < na; ++k) {
        const std::size_t m = find_index(second.angles_deg, nb, first.angles_deg[k]);
        if (m < nb) {
            sa.push_back(k), sb.push_back(m);
        } else {
            c.only_first_deg.push_back(first.angles_deg[k]);
        }
    }
    for (std::size_t k = 0; k < nb; ++k) {
        if (find_index(first.angles_deg, na, second.angles_deg[k]) == na) {
            c.only_second_deg.push_back(second.angles_deg[k]);
        }
    }
    // Copies in the order of the index lists, which rearranges the second file into the first
    // one's order. The series lists hold only indices below the angle series count, and that is
    // what keeps the height series out.
    const auto cut_down = [](const ComplexAmplitudeFile& f, const std::vector<std::size_t>& js,
                             const std::vector<std::size_t>& ks) {
        ComplexAmplitudeFile out;
        out.directory = f.directory;
        for (const std::size_t k : ks) {
            out.angles_deg.push_back(f.angles_deg[k]);
            out.heights_m.push_back(f.heights_m[k]);
        }
        for (const std::size_t j : js) {
            out.frequencies_mhz.push_back(f.frequencies_mhz[j]);
            std::vector<std::complex<double>> row;
            for (const std::size_t k : ks) row.push_back(f.amplitudes[j][k]);
            out.amplitudes.push_back(std::move(row));
        }
        return out;
    };
    c.first = cut_down(first, fa, sa);
    c.second = cut_down(second, fb, sb);
    return c;
}

ComplexAmplitudeFile at_received_level(const ComplexAmplitudeFile& file,
                                       const kolva::MeasuredLevels& levels,
                                       const std::string& name) {
    const std::size_t n = angle_series_count(file);
    // received[j][k] is read below with the file's own j and k, so the frequencies must agree in
    // value and in order, and the series counts too, before the first access.
    if (levels.frequency_mhz != file.frequencies_mhz || levels.angle_series != n ||
        levels.angle_deg.size() != file.series_count()) {
        throw PlotError{name + ": CMPLXAMP.TXT and the measurement files differ in their "
                               "frequencies or series; run kolva on it again"};
    }
    ComplexAmplitudeFile out = file;
    for (std::size_t j = 0; j < file.frequency_count(); ++j) {
        // kolva divides every series of a frequency by one norm: the ratio
        // of the power sums of the angle series is its square.
        double received = 0, stored = 0;
        // std::norm is the squared magnitude, so these are sums of power. Received 3 and 4 against
        // stored 0.6 and 0.8 give 25 / 1, a norm of 5, and the amplitudes come back as 3 and 4.
        for (std::size_t k = 0; k < n; ++k) {
            received += std::norm(levels.received[j][k]);
            stored += std::norm(file.amplitudes[j][k]);
        }
        // Where the stored angle series are all zero there is no ratio to take, and 1 leaves the
        // row as it is. The loop after this covers the whole row, including series that took no
        // part in the sums.
        const double norm = stored > 0 ? std::sqrt(received / stored) : 1.0;
        for (auto& v : out.amplitudes[j]) v *= norm;
    }
    return out;
}

void each_to_its_peak(Comparison& c) {
    for (ComplexAmplitudeFile* f : {&c.first, &c.second}) {
        for (std::size_t j = 0; j < f->frequency_count(); ++j) {
            // The peak is that of the shared angles, which may lie below the peak of the full
            // measurement. A frequency without data has no peak to divide by and stays as it is.
            const kolva_pattern::Cut cut = angle_cut(*f, j);
            if (cut.empty()) continue;
            const double peak = kolva_pattern::magnitude(cut.value[cut.peak]);
            for (auto& v : f->amplitudes[j]) v /= peak;
        }
    }
    c.absolute = false;
}

std::string one_sided_line(const Comparison& c, const std::string& first_name,
                           const std::string& second_name) {
    const auto side = [](const std::vector<double>& mhz, const std::vector<double>& deg,
                         const std::string& name) {
        std::string s = list(mhz, "", " MHz");
        if (!deg.empty()) {
            if (!s.empty()) s += ", ";
            s += deg.size() == 1 ? "angle " : "angles ";
            s += list(deg, "", "");
        }
        return s.empty() ? s : s + " only in " + name;
    };
    const std::string a = side(c.only_first_mhz, c.only_first_deg, first_name);
    const std::string b = side(c.only_second_mhz, c.only_second_deg, second_name);
    if (a.empty() && b.empty()) return "";
    return "left out of the comparison: " + a + (a.empty() || b.empty() ? "" : "; ") + b;
}

std::string compare_file_name(const Comparison& c, std::size_t j) {
    // Replaces the first six characters of polar_file_name's result with another prefix. The 6
    // here and in difference_file_name must follow if the length of that prefix changes.
    return "compare-" + polar_file_name(c.first, j).substr(6);
}

std::string difference_file_name(const Comparison& c, std::size_t j) {
    return "difference-" + polar_file_name(c.first, j).substr(6);
}

namespace {

// The level of each series of a cut, relative to `reference` (a magnitude).
kolva_pattern::Cut relative_cut(const ComplexAmplitudeFile& f, std::size_t j, double reference_db) {
    kolva_pattern::Cut cut = angle_cut(f, j);
    for (std::size_t i = 0; i < cut.size(); ++i) {
        cut.level_db[i] = kolva_pattern::level_db(cut.value[i]) - reference_db;
    }
    return cut;
}

double peak_db(const kolva_pattern::Cut& cut) {
    return cut.empty() ? -std::numeric_limits<double>::infinity()
                       : kolva_pattern::level_db(cut.value[cut.peak]);
}

// The second measurement's curve is dashed, so that where the two lie on
// one another both still show.
constexpr char second_dash[] = "7 4";

// The legend under the frame, a measurement to a row; the swatches a little
// wider than the curves, so that the colours read at a glance.
constexpr double legend_x = 60, legend_top = 620, legend_row = 22;
constexpr double swatch_width = 2.5;

} // namespace

std::string compare_polar_svg(const Comparison& c, std::size_t j, double floor_db,
                              const std::string& first_name, const std::string& second_name) {
    // One reference for both curves keeps their offset: with peaks at -3 and -9 dB it is -3, and
    // the second curve reaches only -6 dB. A side without data counts as minus infinity and so
    // cannot set the reference; if both are empty, relative_cut has no points to apply it to.
    const double ref = std::max(peak_db(angle_cut(c.first, j)), peak_db(angle_cut(c.second, j)));
    const kolva_pattern::Cut a = relative_cut(c.first, j, ref);
    const kolva_pattern::Cut b = relative_cut(c.second, j, ref);

    PolarFrame frame;
    frame.floor_db = floor_db;
    const std::string title = short_decimal(c.first.frequencies_mhz[j]) + " MHz: compared";
    svg::Document doc(600, 680, title);
    doc.text(frame.cx, 32, title, svg::title_attributes(title, frame.cx, 600));
    doc.text(frame.cx, 54,
             c.absolute ? "Both at their received levels, relative to the larger peak, dB"
                        : "Each relative to its own peak (a file holds no received level), dB",
             R"(text-anchor="middle" font-size="13" fill="#333333")");
    draw_polar_grid(doc, frame);
    std::vector<Trace> all;
    for (Trace& t : cut_traces(frame, a)) {
        doc.path(t.points, t.closed,
                 std::string("class=\"compare-first\" fill=\"none\" stroke=\"") + first_colour +
                     "\" stroke-width=\"2\" stroke-linejoin=\"round\"");
        all.push_back(std::move(t));
    }
    for (Trace& t : cut_traces(frame, b)) {
        doc.path(t.points, t.closed,
                 std::string("class=\"compare-second\" fill=\"none\" stroke=\"") + second_colour +
                     "\" stroke-width=\"2\" stroke-dasharray=\"" + second_dash +
                     "\" stroke-linejoin=\"round\"");
        all.push_back(std::move(t));
    }
    draw_ring_labels(doc, frame, all);
    draw_legend(doc, {.x = legend_x, .y = legend_top, .row = legend_row},
                {{first_name, first_colour, swatch_width, ""},
                 {second_name, second_colour, swatch_width, second_dash}});
    doc.text(frame.cx, 668,
             "0\u00B0 at the top, angle clockwise; rings every 10 dB, centre " +
                 short_decimal(floor_db) + " dB",
             R"(text-anchor="middle" font-size="12" fill="#555555")");
    return doc.finish();
}

namespace {

// The angles where both have data, as a cut of the first file's values
// where the second has data too, so that neighbours follow the rule of
// every other plot; and the difference of the levels at each of its points.
struct Difference {
    kolva_pattern::Cut cut;
    std::vector<double> db; // by cut index
};

Difference difference_of(const Comparison& c, std::size_t j) {
    const std::size_t n = c.first.series_count();
    // A zero stands for no data here, so an angle that only the first file has drops out of the
    // cut and is counted among its missing ones.
    std::vector<std::complex<double>> both(n);
    for (std::size_t k = 0; k < n; ++k) {
        const bool second_has = kolva_pattern::has_data(c.second.amplitudes[j][k]);
        both[k] = second_has ? c.first.amplitudes[j][k] : std::complex<double>(0, 0);
    }
    Difference d{kolva_pattern::make_cut(c.first.angles_deg, both), {}};
    d.db.resize(d.cut.size());
    for (std::size_t i = 0; i < d.cut.size(); ++i) {
        // The cut may have its own order, so the series is found again by its normalised angle.
        // The equality is exact and relies on make_cut storing the very result of normal_angle; k
        // must end below n for the access that follows.
        std::size_t k = 0;
        while (k < n && kolva_pattern::normal_angle(c.first.angles_deg[k]) != d.cut.angle_deg[i])
            ++k;
        d.db[i] = kolva_pattern::level_db(d.cut.value[i]) -
                  kolva_pattern::level_db(c.second.amplitudes[j][k]);
    }
    return d;
}

// The differences with 0 dB among them over at least 2 dB; the full turn,
// or a sector from its first angle along its gaps, over at least 30
// degrees, in steps of 30 degrees from 90 degrees on.
Chart difference_chart(const Difference& d) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const double v : d.db) lo = std::min(lo, v), hi = std::max(hi, v);
    // Taking 0 into the range also settles the empty case: plus and minus infinity both become 0,
    // and widen then opens the range.
    lo = std::min(lo, 0.0), hi = std::max(hi, 0.0);
    widen(lo, hi, 2);
    const kolva_pattern::Cut& cut = d.cut;
    double x_lo = 0, x_hi = 360;
    if (!cut.full_circle() && !cut.empty()) {
        // Adding gaps instead of reading angles keeps a sector across 0 degrees in one piece: 350,
        // 0, 10 runs from 350 to 370. The gap after the last point leads out of the sector and is
        // not added.
        x_lo = cut.angle_deg[cut.start];
        x_hi = x_lo;
        for (std::size_t s = 0; s + 1 < cut.size(); ++s) {
            x_hi += cut.gap_after_deg[(cut.start + s) % cut.size()];
        }
        widen(x_lo, x_hi, 30);
    }
    Chart ch{78, 690, 80, 340, nice_scale(x_lo, x_hi, 12, false), nice_scale(lo, hi, 8, true)};
    if (x_hi - x_lo >= 90) {
        // Rounds outward to multiples of 30: 350 to 460 becomes 330 to 480. The 1e-9 keeps a limit
        // that misses a multiple by rounding error from gaining an extra step.
        ch.xs = Scale{30 * std::floor(x_lo / 30 + 1e-9), 30 * std::ceil(x_hi / 30 - 1e-9), 30, 0};
    }
    return ch;
}

// The line between neighbours and a point at each angle, along the scan.
void draw_difference(svg::Document& doc, const Chart& ch, const Difference& d) {
    const kolva_pattern::Cut& cut = d.cut;
    svg::Points run;
    const auto flush = [&] {
        if (!run.empty()) {
            doc.path(run, false,
                     R"(class="difference" fill="none" stroke="#6a3d9a" stroke-width="2" )"
                     R"(stroke-linejoin="round")");
        }
        run.clear();
    };
    // x has to start where difference_chart starts a sector's axis and grow by the same gaps, or
    // points past 0 degrees would fall outside the frame. data-angle still carries the angle of
    // the cut, such as 0 where x is 360.
    double x = cut.empty() ? 0 : cut.angle_deg[cut.start];
    if (cut.full_circle()) x = cut.angle_deg[0];
    const std::size_t first_point = cut.full_circle() ? 0 : cut.start;
    for (std::size_t s = 0; s < cut.size(); ++s) {
        const std::size_t i = (first_point + s) % cut.size();
        const double px = ch.px(x), py = ch.py(d.db[i]);
        run.push_back({px, py});
        doc.circle(px, py, 2.5,
                   "class=\"difference-point\" data-angle=\"" + short_decimal(cut.angle_deg[i]) +
                       "\" data-db=\"" + fixed(d.db[i], 6) + "\" fill=\"#6a3d9a\"");
        // Ending the run here keeps the line from crossing a gap in the data; the circle is
        // already drawn, so even a lone point shows.
        if (!cut.linked_after[i]) flush();
        x += cut.gap_after_deg[i];
    }
    flush();
}

} // namespace

std::string difference_svg(const Comparison& c, std::size_t j, const std::string& first_name,
                           const std::string& second_name) {
    const Difference d = difference_of(c, j);
    const Chart ch = difference_chart(d);
    const std::string title = short_decimal(c.first.frequencies_mhz[j]) + " MHz: difference";
    svg::Document doc(720, 430, title);
    const double middle = (ch.left + ch.right) / 2;
    doc.text(middle, 32, title, svg::title_attributes(title, middle, 720));
    doc.text(middle, 54,
             "Level of " + first_name + " less level of " + second_name +
                 (c.absolute ? ", received levels, dB" : ", each relative to its own peak, dB"),
             R"(text-anchor="middle" font-size="13" fill="#333333")");
    draw_frame(doc, ch, "turntable angle", "difference, dB", TickText::angle);
    doc.line(ch.left, ch.py(0), ch.right, ch.py(0), R"(stroke="#555555" stroke-width="1")");
    draw_difference(doc, ch, d);
    if (d.cut.missing > 0) {
        doc.text(middle, 410,
                 std::to_string(d.cut.missing) + (d.cut.missing == 1 ? " angle" : " angles") +
                     " without data on one side: left out",
                 R"(text-anchor="middle" font-size="12" fill="#555555")");
    }
    return doc.finish();
}

} // namespace kolva_plot
