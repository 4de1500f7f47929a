// The phase centre: where on the turntable the antenna's waves seem to come
// from, found from the phase of the main lobe.
//
// A point radiator r metres from the turntable axis, in the direction that
// faces the transmitter when the turntable stands at angle alpha, comes
// r cos(theta - alpha) metres nearer the transmitter at turntable angle
// theta. kolva's phases grow as the path shortens (its path-length
// correction adds 2 pi PATHLEN / wavelength to move the reference towards
// the transmitter), so the phase is
//     phi(theta) = phi0 + k r cos(theta - alpha),   k = 2 pi f / 299.8 per m,
// largest at theta = alpha.
//
// Direction convention: alpha is a turntable angle on the same scale as the
// pattern's angles (peak_deg): the phase centre lies off the axis on the
// side of the antenna that faces the transmitter when the turntable stands
// at alpha. An antenna whose peak is at 0 degrees and whose centre is at 0
// degrees has its phase centre in front of the axis, towards its beam; at
// 180 degrees, behind it.
//
// The fit: the main lobe is the run of neighbouring angles on both sides of
// the peak whose level stays within 10 dB of it (so that the phase jump of
// a null never enters); its phase is unwrapped along the run and fitted,
// weighted by power |value|^2, by least squares to
//     phi0 + a cos(theta) + b sin(theta),   a = k r cos(alpha), b = k r sin(alpha),
// a linear problem in (phi0, a, b) solved directly. Fewer than four points
// (three would fit any phases exactly) give no phase centre.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pattern/cut.hpp"

namespace kolva_pattern {

struct PhaseCentre {
    double distance_m;    // r, 0 or more
    double direction_deg; // alpha, in [0, 360); meaningful only when has_direction
    double rms_deg;       // power-weighted RMS of the phase the fit leaves
    // The standard errors of r and alpha from the fit's residual and its
    // normal matrix. A distance no larger than its standard error could lie
    // on either side of the axis: it has no direction.
    double distance_se_m = 0;
    double direction_se_deg = 0;
    bool has_direction = true;
    // The fitted phase phi0 + a cos + b sin, in radians, on the branch of
    // the main lobe's unwrapped phase.
    double phi0_rad, a_rad, b_rad;
    std::vector<std::size_t> lobe; // the points of the fit (cut indices), along the run
};

// The fitted phase at a turntable angle, in degrees.
double fitted_phase_deg(const PhaseCentre& centre, double angle_deg);

// The main lobe: the indices of the run of neighbours within 10 dB of the
// peak, from its first point in ascending angle to its last.
std::vector<std::size_t> main_lobe(const Cut& cut);

// The phase centre of the cut at the given frequency (MHz), or nothing
// when the main lobe has fewer than four points or the fit has no single
// answer.
// When there is none and `why` is given, it is set to why, in words for the
// table, the page and stderr: the main lobe's phase steps by more than a
// quarter turn between neighbours (too coarse a step for the antenna's
// distance from the axis: the unwrapping cannot follow it), too few angles,
// or no single answer.
std::optional<PhaseCentre> phase_centre(const Cut& cut, double frequency_mhz,
                                        std::string* why = nullptr);

} // namespace kolva_pattern
