// Levels and phases of the series of a complex amplitude file, as the plots
// and the CSV table show them.
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "plot/cmplxamp_file.hpp"

namespace kolva_plot {

// 20 log10 |value|; minus infinity for a zero value.
double magnitude_db(std::complex<double> value);

// The phase in degrees, from -180 to 180; 0 for a zero value.
double phase_deg(std::complex<double> value);

// The magnitude that is 0 dB in the plots of frequency j (from 0): the
// largest magnitude among the angle series there. When the angle series hold
// nothing but zeros, the largest of all series; 1 when every value is zero.
double reference_magnitude(const ComplexAmplitudeFile& file, std::size_t j);

// One point of a series at one frequency.
struct SeriesPoint {
    std::size_t series; // from 0, as in the file
    double angle_deg;
    double height_m;
    double level_db; // relative to reference_magnitude(); minus infinity for a zero value
};

// The height series at frequency j, grouped by angle (ascending), each group
// in ascending height.
struct HeightCurve {
    double angle_deg;
    std::vector<SeriesPoint> points;
};
std::vector<HeightCurve> height_curves(const ComplexAmplitudeFile& file, std::size_t j);

// All values of the file as one table: a header line, then one line per
// frequency and series, frequency by frequency in file order. Columns:
// frequency_mhz, series (from 1), kind (angle or height), angle_deg,
// height_m, magnitude_db (20 log10 of the stored magnitude, six decimals),
// phase_deg (six decimals), level_db (relative to reference_magnitude() of
// its frequency, the 0 dB of the plots, six decimals), missing (1 for a
// series without data at that frequency, see pattern/has_data.hpp, whose
// three level and phase fields are then empty; else 0).
std::string csv_table(const ComplexAmplitudeFile& file);

} // namespace kolva_plot
