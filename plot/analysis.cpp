/*
 * Joins a measurement file to the pattern figures and puts the outcome into words and CSV. Each
 * frequency's angle series become a cut, the cuts are worked out in parallel, and the notes and
 * the table are then written from the finished figures. Entry j of the figures belongs to
 * frequency j of the file throughout, so the vector handed to the writers must come from the same
 * file, in its order. Readings without data are reported from the file itself, separately from the
 * figures.
 */
#include "plot/analysis.hpp"

#include <optional>

#include "pattern/has_data.hpp"
#include "plot/text.hpp"
#include "plot/worker_threads.hpp"

namespace kolva_plot {

// Amplitudes are indexed by frequency first, then series. Only the first n series enter the cut;
// those from n on are told apart by height, not only by angle.
kolva_pattern::Cut angle_cut(const ComplexAmplitudeFile& file, std::size_t j) {
    const std::size_t n = angle_series_count(file);
    return kolva_pattern::make_cut(std::span(file.angles_deg.data(), n),
                                   std::span(file.amplitudes[j].data(), n));
}

std::vector<kolva_pattern::Figures> file_figures(const ComplexAmplitudeFile& file) {
    // Each frequency's figures on their own, several at a time.
    std::vector<kolva_pattern::Figures> all(file.frequency_count());
    parallel_for(all.size(), [&](std::size_t j) {
        // The vector has its full size beforehand and each call writes only its own entry, so the
        // threads need no lock and the results stay in file order whichever finishes first. The
        // captures are by reference, so the calls must be over before this function returns.
        all[j] = kolva_pattern::figures(angle_cut(file, j), file.frequencies_mhz[j]);
    });
    return all;
}

bool no_data(const ComplexAmplitudeFile& file, std::size_t j, std::size_t k) {
    return !kolva_pattern::has_data(file.amplitudes[j][k]);
}

std::string no_data_line(const ComplexAmplitudeFile& file) {
    const std::size_t angles = angle_series_count(file);
    std::string line;
    for (std::size_t k = 0; k < file.series_count(); ++k) {
        std::string at;
        // The loop has no step of its own: a frequency with data moves j on by one, a run without
        // data moves it past the run's end. With data missing at the first, second and fourth of
        // 100, 200, 300 and 400 MHz, the list reads 100-200, 400.
        for (std::size_t j = 0; j < file.frequency_count();) {
            if (!no_data(file, j, k)) {
                ++j;
                continue;
            }
            // A run of frequencies in file order, written as first-last.
            std::size_t last = j;
            while (last + 1 < file.frequency_count() && no_data(file, last + 1, k)) ++last;
            if (!at.empty()) at += ", ";
            at += short_decimal(file.frequencies_mhz[j]);
            if (last > j) {
                at += '-';
                at += short_decimal(file.frequencies_mhz[last]);
            }
            j = last + 1;
        }
        // A series with data at every frequency adds nothing, so a complete file gives an empty
        // line, without the closing words either.
        if (at.empty()) continue;
        line += line.empty() ? "no data in series " : ", series ";
        // Series are counted from 1 in the text, from 0 in the code.
        line += std::to_string(k + 1) + " (angle " + short_decimal(file.angles_deg[k]);
        if (k >= angles) line += ", height " + short_decimal(file.heights_m[k]) + " m";
        line += ") at " + at + " MHz";
    }
    if (!line.empty()) line += ": left out of the figures and marked in the plots";
    return line;
}

namespace {

// The angle series at the cut's angle (the first that holds data there).
std::size_t series_at(const ComplexAmplitudeFile& file, std::size_t j, double angle_deg) {
    const std::size_t n = angle_series_count(file);
    for (std::size_t k = 0; k < n; ++k) {
        // The comparison is exact, so angle_deg must itself be a result of normal_angle on the
        // file's angle. Two series can share one angle, such as 0 and 360 degrees; the test for
        // data then passes over an empty one.
        if (kolva_pattern::normal_angle(file.angles_deg[k]) == angle_deg && !no_data(file, j, k)) {
            return k;
        }
    }
    return 0;
}

std::string suspect_line(const ComplexAmplitudeFile& file, std::size_t j,
                         const kolva_pattern::Suspect& s) {
    // The suspect's own index counts points of the cut, not series of the file, so the series is
    // looked up by angle. The text then shows the angle as the file writes it.
    const std::size_t k = series_at(file, j, s.angle_deg);
    return "suspect reading in " + file.directory + ": series " + std::to_string(k + 1) +
           " (angle " + short_decimal(file.angles_deg[k]) + ") at " +
           short_decimal(file.frequencies_mhz[j]) + " MHz is " + fixed(std::abs(s.excess_db), 2) +
           " dB " + (s.excess_db < 0 ? "below" : "above") +
           " the pattern the other readings give, which alone are band-limited; not repaired";
}

} // namespace

std::vector<std::string> figures_notes(const ComplexAmplitudeFile& file,
                                       const std::vector<kolva_pattern::Figures>& figures) {
    // A handful of angles is no measurement to reconstruct: the table's
    // method column says so, stderr does not.
    const auto told = [&](std::size_t j) {
        const kolva_pattern::NotReconstructed why = figures[j].reconstruction.why;
        return why != kolva_pattern::NotReconstructed::no &&
               why != kolva_pattern::NotReconstructed::too_few_angles;
    };
    std::vector<std::string> lines;
    for (std::size_t j = 0; j < figures.size();) {
        const kolva_pattern::Figures& f = figures[j];
        if (!told(j)) {
            ++j;
            continue;
        }
        // A run of frequencies in file order with the same reason.
        std::size_t last = j;
        // The reasons are compared as whole texts, numbers included, so two under-sampled
        // frequencies with different numbers of orders get separate lines. A frequency that is not
        // told also ends the run.
        while (last + 1 < figures.size() && told(last + 1) &&
               figures[last + 1].reconstruction.reason == f.reconstruction.reason) {
            ++last;
        }
        std::string at = short_decimal(file.frequencies_mhz[j]);
        if (last > j) {
            at += '-';
            at += short_decimal(file.frequencies_mhz[last]);
        }
        lines.push_back("figures from the samples at " + at + " MHz: " + f.reconstruction.reason);
        j = last + 1;
    }
    // Suspects follow after all the reasons, one line each and never merged into runs, because
    // each names its own series, frequency and departure.
    for (std::size_t j = 0; j < figures.size(); ++j) {
        for (const kolva_pattern::Suspect& s : figures[j].reconstruction.suspects) {
            lines.push_back(suspect_line(file, j, s));
        }
    }
    return lines;
}

namespace {

// The comma goes in front and is written even without a value, so a missing figure leaves an empty
// cell and the later columns keep their places.
void field(std::string& s, const std::optional<double>& v, int decimals) {
    s += ',';
    if (v) s += fixed(*v, decimals);
}

void angle_field(std::string& s, const std::optional<double>& v) {
    s += ',';
    if (v) s += angle_text(*v, 2);
}

} // namespace

std::string figures_csv(const ComplexAmplitudeFile& file,
                        const std::vector<kolva_pattern::Figures>& figures) {
    // The order of names here must match the order of the writes in the loop below; a new column
    // needs both, at the same place.
    std::string s = "frequency_mhz,peak_db,peak_deg,hpbw_deg,bw10_deg,front_to_back_db,null_deg,"
                    "null_db,ripple_db,centre_m,centre_deg,centre_rms_deg,missing,method,modes,"
                    "fnbw_deg,sidelobe_db,sidelobe_deg,front_to_back_30_db,centre_se_m,"
                    "centre_se_deg\n";
    // An absent beam becomes an absent width, and so an empty cell rather than a zero.
    const auto width = [](const std::optional<kolva_pattern::Beam>& b) {
        return b ? std::optional<double>(b->width_deg) : std::nullopt;
    };
    for (std::size_t j = 0; j < figures.size(); ++j) {
        const kolva_pattern::Figures& f = figures[j];
        s += short_decimal(file.frequencies_mhz[j]);
        field(s, f.peak_db, 3);
        angle_field(s, f.peak_deg);
        field(s, width(f.half_power), 2);
        field(s, width(f.tenth_power), 2);
        field(s, f.front_to_back_db, 3);
        angle_field(s, f.null_deg);
        field(s, f.null_db, 3);
        field(s, f.ripple_db, 3);
        const auto& c = f.centre;
        // A centre no farther from the axis than its standard error has no direction. Its
        // distance, RMS and distance error are still written; only the two direction cells stay
        // empty.
        const bool direction = c && c->has_direction;
        field(s, c ? std::optional(c->distance_m) : std::nullopt, 4);
        angle_field(s, direction ? std::optional(c->direction_deg) : std::nullopt);
        field(s, c ? std::optional(c->rms_deg) : std::nullopt, 3);
        s += ',';
        s += std::to_string(f.missing);
        const bool modes = f.method == kolva_pattern::Method::modes;
        // Fills two columns at once, method and modes: ",modes,12" for a reconstructed pattern of
        // 12 modes, or ",samples," whose last comma leaves the modes cell empty.
        s += modes ? ",modes," + std::to_string(f.modes) : ",samples,";
        field(s, width(f.first_null), 2);
        field(s, f.sidelobe_db, 3);
        angle_field(s, f.sidelobe_deg);
        field(s, f.front_to_back_30_db, 3);
        field(s, c ? std::optional(c->distance_se_m) : std::nullopt, 4);
        field(s, direction ? std::optional(c->direction_se_deg) : std::nullopt, 2);
        s += '\n';
    }
    return s;
}

} // namespace kolva_plot
