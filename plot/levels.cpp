/*
 * Turns the complex amplitudes of a file into decibels and degrees for the plots and the CSV
 * table. A row holds one frequency, the angle series first and the height series behind them, with
 * angle_series_count() as the border. The relative levels of a frequency share one reference,
 * which is finite and above zero, so that it can be divided by and its logarithm taken.
 */
#include "plot/levels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "pattern/cut.hpp"
#include "pattern/has_data.hpp"
#include "pattern/phase.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

double magnitude_db(std::complex<double> value) {
    return kolva_pattern::level_db(value);
}

double phase_deg(std::complex<double> value) {
    return kolva_pattern::phase_deg(value);
}

double reference_magnitude(const ComplexAmplitudeFile& file, std::size_t j) {
    const auto& row = file.amplitudes[j];
    // The largest magnitude among the first n values of the row; 0 when n is 0 or those values are
    // all zero or NaN.
    const auto largest = [&](std::size_t n) {
        double m = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double a = kolva_pattern::magnitude(row[k]);
            if (a > m) m = a; // NaN never wins
        }
        return m;
    };
    double m = largest(angle_series_count(file));
    // An infinite value in the angle series also leads here; the wider search meets it again, so
    // the result is then 1.
    if (m == 0 || !std::isfinite(m)) m = largest(row.size());
    if (m == 0 || !std::isfinite(m)) m = 1;
    return m;
}

namespace {

// ref must not be 0, which reference_magnitude() sees to.
SeriesPoint point(const ComplexAmplitudeFile& file, std::size_t j, std::size_t k, double ref) {
    return {k, file.angles_deg[k], file.heights_m[k], magnitude_db(file.amplitudes[j][k] / ref)};
}

} // namespace

std::vector<HeightCurve> height_curves(const ComplexAmplitudeFile& file, std::size_t j) {
    const double ref = reference_magnitude(file, j);
    std::map<double, std::vector<SeriesPoint>> by_angle;
    for (std::size_t k = angle_series_count(file); k < file.series_count(); ++k) {
        // NaN compares false with everything, so as a key it would break the map's ordering.
        if (std::isnan(file.angles_deg[k])) continue;
        by_angle[file.angles_deg[k]].push_back(point(file, j, k, ref));
    }
    std::vector<HeightCurve> curves;
    for (auto& [angle, points] : by_angle) {
        // Stable, so that points of equal height stay in file order.
        std::stable_sort(
            points.begin(), points.end(),
            [](const SeriesPoint& a, const SeriesPoint& b) { return a.height_m < b.height_m; });
        curves.push_back({angle, std::move(points)});
    }
    return curves;
}

std::string csv_table(const ComplexAmplitudeFile& file) {
    std::string s = "frequency_mhz,series,kind,angle_deg,height_m,magnitude_db,phase_deg,"
                    "level_db,missing\n";
    const std::size_t angles = angle_series_count(file);
    // The columns of a series are the same at every frequency.
    std::vector<std::string> series;
    for (std::size_t k = 0; k < file.series_count(); ++k) {
        series.push_back(',' + std::to_string(k + 1) + (k < angles ? ",angle," : ",height,") +
                         short_decimal(file.angles_deg[k]) + ',' +
                         short_decimal(file.heights_m[k]));
    }
    // 64 bytes a line is an estimate that saves regrowing; the string still grows if lines run
    // longer.
    s.reserve(file.frequency_count() * file.series_count() * 64);
    for (std::size_t j = 0; j < file.frequency_count(); ++j) {
        const std::string frequency = short_decimal(file.frequencies_mhz[j]);
        const double ref_db = magnitude_db(reference_magnitude(file, j));
        for (std::size_t k = 0; k < file.series_count(); ++k) {
            const std::complex<double> v = file.amplitudes[j][k];
            s += frequency;
            s += series[k];
            if (!kolva_pattern::has_data(v)) {
                // Four commas: three empty fields, then the 1 of the missing column.
                s += ",,,,1\n";
                continue;
            }
            const double db = magnitude_db(v);
            s += ',';
            s += fixed(db, 6);
            s += ',';
            s += fixed(phase_deg(v), 6);
            s += ',';
            // A difference of decibels is a ratio of magnitudes: half the reference gives
            // -6.020600.
            s += fixed(db - ref_db, 6);
            s += ",0\n";
        }
    }
    return s;
}

} // namespace kolva_plot
