// What a polar plot of one frequency shows, as positions on its frame: the
// pattern, the measured angles, the peak and the half-power beam edges. A
// pure computation from the cut and its figures, so that the drawing only
// draws and a test can check every position against the frame's constants.
//
// Where the reconstruction holds, the curve is the continuous pattern
// between the measured angles and 0 dB is its peak; the measured angles sit
// on it as dots. Where it does not, the curve joins the measured angles
// between neighbours (polar_frame.hpp) and 0 dB is the largest of them.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "pattern/cut.hpp"
#include "pattern/figures.hpp"
#include "plot/polar_frame.hpp"

namespace kolva_plot {

struct PolarDot {
    double angle_deg = 0; // in [0, 360)
    double level_db = 0;  // relative to the plot's 0 dB
    std::pair<double, double> at;
    bool below_floor = false; // drawn at the centre
};

// A spoke from the centre to the rim at a direction.
struct PolarSpoke {
    double angle_deg = 0;
    std::pair<double, double> from, to;
};

struct PolarPicture {
    bool reconstructed = false;
    double reference_db = 0; // the stored level (dB) that the plot's 0 dB stands for
    std::vector<Trace> curve;
    std::vector<PolarDot> samples; // in the cut's order
    std::vector<PolarDot> suspects;
    std::optional<PolarDot> peak;
    std::vector<PolarSpoke> half_power; // the two edges of the beam, or none
};

// The angles at which a reconstruction is drawn, ascending in [0, 360): a
// degree apart or closer, and 16 to a period of its highest mode, so that
// the straight pieces between them stay within a tenth of a pixel of the
// curve on the frame; with the peak, the half-power edges, the first nulls
// and the deepest null among them, so that the curve reaches them exactly.
std::vector<double> curve_angles(const kolva_pattern::Figures& f);

PolarPicture polar_picture(const PolarFrame& frame, const kolva_pattern::Cut& cut,
                           const kolva_pattern::Figures& f);

} // namespace kolva_plot
