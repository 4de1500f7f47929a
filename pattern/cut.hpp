// One frequency's angle series, ready for the figures: the turntable angles
// that hold data, their values and their levels relative to the peak, and
// which of them are neighbours.
//
// Angles are turntable angles in degrees, as the measurement files name
// them, brought into [0, 360). Points are kept in ascending angle.
//
// Neighbours. Two measured angles that follow each other round the circle
// are neighbours when the gap between them is at most twice the median gap
// of the scan (the median over all angles, those without data included;
// for an even count of gaps, the mean of the two middle ones, so that a
// turn alternating 5 and 15 degree gaps has a median of 10 and links all).
// A turntable steps evenly, so this links every step of a full turn, also
// across one angle without data, and the last angle back to the first; the
// wide gap at the ends of a sector scan, or two missing angles in a row,
// is no link. Whatever the figures interpolate, they interpolate between
// neighbours only: across a gap nothing is known.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace kolva_pattern {

struct Cut {
    std::vector<double> angle_deg;           // in [0, 360), ascending
    std::vector<std::complex<double>> value; // as stored
    std::vector<double> level_db;            // 20 log10 |value / value at the peak|
    std::vector<double> gap_after_deg;       // to the next point round the circle
    std::vector<bool> linked_after;          // that next point is a neighbour
    std::size_t peak = 0;                    // the largest magnitude, first in angle order
    std::size_t start = 0;                   // the first point of the scan: 0 when
                                             // all are linked, else one behind a gap
    std::size_t missing = 0;                 // series without data

    std::size_t size() const { return angle_deg.size(); }
    bool empty() const { return angle_deg.empty(); }
    // Every point has its neighbour on both sides: the scan went round.
    bool full_circle() const;
    std::size_t next(std::size_t i) const { return i + 1 == size() ? 0 : i + 1; }
    std::size_t previous(std::size_t i) const { return i == 0 ? size() - 1 : i - 1; }
};

// The cut of series with the given angles and values (one per series, in
// any order). Series without data (see has_data.hpp) or without a finite
// angle take no part and are counted in `missing`.
Cut make_cut(std::span<const double> angles_deg, std::span<const std::complex<double>> values);

// The magnitude sqrt(re re + im im), as kolva computes it from the
// received field (the same rounding in the last bit, so that the same peak
// wins a tie), and the level 20 log10 of it; minus infinity for zero.
double magnitude(std::complex<double> value);
double level_db(std::complex<double> value);

// A ratio of powers in dB, 10 log10 ratio, and back.
double power_db(double ratio);
double power_ratio(double db);

// The angle brought into [0, 360).
double normal_angle(double angle_deg);

} // namespace kolva_pattern
