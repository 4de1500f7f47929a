// The plots of one frequency of a complex amplitude file, as SVG documents,
// and their file names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pattern/figures.hpp"
#include "plot/cmplxamp_file.hpp"

namespace kolva_plot {

inline constexpr double default_floor_db = -40.0;

// Polar plot of the angle series at frequency j (from 0) with its figures:
// level in dB against the angle of rotation, 0 degrees at the top and
// angles growing clockwise, 0 dB (the peak of the figures) on the outer
// ring and floor_db (below 0) at the centre; levels below the floor are
// drawn at the centre. Rings every 10 dB, spokes every 30 degrees.
//
// The curve (class "pattern", data-method "modes" or "samples") is the
// reconstructed pattern where it holds, a polygon through the whole turn;
// else it joins the measured angles (a polygon when they go round the full
// circle, else a polyline per run of neighbours), and a line of class
// "not-reconstructed" says why. The measured angles are dots of class
// "sample", suspect readings ringed (class "suspect"); the peak is a ring
// of class "peak-mark" and the half-power edges dashed spokes of class
// "beam-edge", each with its data-angle. The rings are circles of class
// "ring" whose data-db attribute gives their level (polar_picture.hpp).
std::string polar_svg(const ComplexAmplitudeFile& file, std::size_t j, double floor_db,
                      const kolva_pattern::Figures& figures);

// Height-gain plot of the height series at frequency j: level in dB
// (relative to the same 0 dB as the polar plot) against height, one line
// per angle, with a legend; levels below floor_db are drawn at floor_db.
// Each line is a polyline of class "height-curve" whose data-angle
// attribute gives its angle.
std::string height_gain_svg(const ComplexAmplitudeFile& file, std::size_t j, double floor_db);

// The title of the plots of frequency j: the directory name and the
// frequency, such as "DIPOLE — 140 MHz".
std::string plot_title(const ComplexAmplitudeFile& file, std::size_t j);

// True when the file holds height series, so that there are height-gain plots.
bool has_height_series(const ComplexAmplitudeFile& file);

// File names of the plots of frequency j: "polar-001-140MHz.svg" and
// "height-gain-001-140MHz.svg".
std::string polar_file_name(const ComplexAmplitudeFile& file, std::size_t j);
std::string height_gain_file_name(const ComplexAmplitudeFile& file, std::size_t j);

} // namespace kolva_plot
