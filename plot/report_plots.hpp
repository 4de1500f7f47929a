// The plots of the measurement report beside the pattern of each frequency:
// the phase against angle with the fitted phase centre, all patterns on one
// polar plot, and the figures against frequency.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pattern/figures.hpp"
#include "plot/cmplxamp_file.hpp"

namespace kolva_plot {

// Phase of the angle series at frequency j against the turntable angle,
// unwrapped along the scan, in degrees (points joined by a polyline of class
// "phase" between neighbouring angles), with the phase-centre fit over the
// main lobe (a polyline of class "phase-fit") and its figures in the
// caption. Angles without data are marked at the foot of the plot.
std::string phase_svg(const ComplexAmplitudeFile& file, std::size_t j,
                      const kolva_pattern::Figures& figures);

// Every frequency's pattern on one polar plot, as its own polar plot draws
// it (polar_picture.hpp): polylines or polygons of class "overlay" with
// data-mhz and data-method attributes, a colour, a width and a dash pattern
// per frequency (colours.hpp) so that curves that coincide still read
// apart, and a legend; levels relative to each frequency's own peak.
std::string overlay_svg(const ComplexAmplitudeFile& file, double floor_db,
                        const std::vector<kolva_pattern::Figures>& figures);

// The figures against frequency: "beamwidths" (half-power and -10 dB),
// "front-to-back", "peak-direction" and "centre-distance". A frequency
// without the figure leaves a gap in the line. Each line is a polyline of
// class "figure-line" whose data-figure attribute names its column of the
// figures table.
struct FigurePlot {
    std::string name; // for the file name: "figures-<name>.svg"
    std::string svg;
};
std::vector<FigurePlot> figure_plots(const ComplexAmplitudeFile& file,
                                     const std::vector<kolva_pattern::Figures>& figures);

// "phase-001-140MHz.svg", "overlay.svg", "figures-beamwidths.svg".
std::string phase_file_name(const ComplexAmplitudeFile& file, std::size_t j);
inline constexpr char overlay_file_name[] = "overlay.svg";
std::string figure_plot_file_name(const FigurePlot& plot);

} // namespace kolva_plot
