// Two measurements side by side: the frequencies and angles both files
// hold, matched exactly, and the plots of one against the other.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kolva/measured.hpp"
#include "plot/cmplxamp_file.hpp"

namespace kolva_plot {

struct Comparison {
    // Both files cut down to what they have in common: the same frequencies
    // and the same angle series, in the order of the first file; no height
    // series.
    ComplexAmplitudeFile first, second;
    // What only one side has, left out.
    std::vector<double> only_first_mhz, only_second_mhz;
    std::vector<double> only_first_deg, only_second_deg;
    // True when both sides hold their received levels (both were antenna
    // directories, read with at_received_level), so that a change of level
    // shows; false when each side is relative to its own peak.
    bool absolute = false;

    bool empty() const { return first.frequency_count() == 0 || first.series_count() == 0; }
};

// Frequencies and angles are matched by exact equality, as kolva itself
// matches them; the angle series of each file take part (angle_series_count).
Comparison compare(const ComplexAmplitudeFile& first, const ComplexAmplitudeFile& second);

// The file with every frequency at the level its measurement files hold:
// the amplitudes times the norm that kolva divided them by, found from the
// received levels of the same directory. Throws PlotError when the file and
// the measurement files no longer hold the same frequencies and series.
ComplexAmplitudeFile at_received_level(const ComplexAmplitudeFile& file,
                                       const kolva::MeasuredLevels& levels,
                                       const std::string& name);

// Each side, at every frequency, relative to the peak of its own angle cut:
// the comparison of two patterns whose received levels are unknown.
void each_to_its_peak(Comparison& c);

// One line naming what only one side has, such as
//   left out of the comparison: 165 MHz, angle 5 only in A; 170 MHz only in B
// without the line end; empty when both hold the same.
std::string one_sided_line(const Comparison& c, const std::string& first_name,
                           const std::string& second_name);

// Frequency j of the comparison: both patterns on one polar plot, relative
// to the larger of the two peaks, so that a difference in level shows when
// the comparison is absolute (traces of class "compare-first" and
// "compare-second"); the subtitle says which levels are compared.
std::string compare_polar_svg(const Comparison& c, std::size_t j, double floor_db,
                              const std::string& first_name, const std::string& second_name);

// Frequency j: the level of the first (the measurement) less the level of
// the second (the one it is compared with), dB,
// against the turntable angle (a polyline of class "difference" between
// neighbouring angles where both have data; each point a circle of class
// "difference-point" whose data-angle and data-db attributes give its angle
// and its value with six decimals).
std::string difference_svg(const Comparison& c, std::size_t j, const std::string& first_name,
                           const std::string& second_name);

// "compare-001-140MHz.svg" and "difference-001-140MHz.svg".
std::string compare_file_name(const Comparison& c, std::size_t j);
std::string difference_file_name(const Comparison& c, std::size_t j);

} // namespace kolva_plot
