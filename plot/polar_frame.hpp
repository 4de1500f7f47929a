// The frame of the polar plots: 0 degrees at the top and angles growing
// clockwise, the relative level in dB as the radius from floor_db at the
// centre to 0 dB on the outer ring, spokes every 30 degrees and rings every
// 10 dB; and the ring labels, placed where no trace passes.
#pragma once

#include <utility>
#include <vector>

#include "pattern/cut.hpp"
#include "plot/svg.hpp"

namespace kolva_plot {

struct PolarFrame {
    double cx = 300, cy = 348; // the centre
    double outer = 220;        // radius of the 0 dB ring
    double floor_db = -40;     // the level at the centre, below 0

    // The point at the given angle (degrees, clockwise from the top) and radius.
    std::pair<double, double> at(double angle_deg, double r) const;
    // The radius of a level; levels at or below the floor (and a zero
    // value, minus infinity) at the centre.
    double radius(double level_db) const;
    std::pair<double, double> point(double angle_deg, double level_db) const {
        return at(angle_deg, radius(level_db));
    }
    // The ring levels: 0, -10, ... above the floor.
    std::vector<int> rings() const;
};

// Spokes with their angles outside the rim, and the rings (circles of class
// "ring" whose data-db attribute gives their level).
void draw_polar_grid(svg::Document& doc, const PolarFrame& frame);

// A curve drawn on the plot, for the placement of labels: its points and
// whether the last joins the first.
struct Trace {
    svg::Points points;
    bool closed = false;
};

// The curve of a cut on the frame, levels relative to its peak: one closed
// trace when the scan goes round, else one open trace per run of
// neighbouring angles (cut.hpp), so that no line crosses a gap.
std::vector<Trace> cut_traces(const PolarFrame& frame, const kolva_pattern::Cut& cut);

// The ring labels ("0 dB", "-10", ...; text elements of class
// "ring-label"), each on its ring, in a gap between two spokes, and only
// where no trace and no point of a trace comes within reach of its text:
// along one direction for all rings when one is free for all, else ring by
// ring; a ring with no free place keeps no label (the caption of the plot
// gives the step of the rings).
void draw_ring_labels(svg::Document& doc, const PolarFrame& frame,
                      const std::vector<Trace>& traces);

// The box that a label of `characters` characters of the given size takes
// around (x, y), its middle: half its width and half its height.
std::pair<double, double> label_half_size(std::size_t characters, double font_size);

// Whether the segment from a to b passes through the box of half sizes
// (hw, hh) about (x, y).
bool segment_meets_box(std::pair<double, double> a, std::pair<double, double> b, double x, double y,
                       double hw, double hh);

} // namespace kolva_plot
