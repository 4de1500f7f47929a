// The pattern between the measured angles.
//
// The far field of an antenna that fits inside a cylinder of radius r0
// about the turntable axis is, along the cut, a trigonometric series
//     E(phi) = sum of c_n e^{i n phi} over |n| <= N,
// N a little above k r0 (k = 2 pi f / 299.8 per metre, f in MHz). When the
// cut holds more than 2N + 1 angles round the whole turn, the complex
// samples determine the continuous pattern, and every figure can be read
// from it between the samples, whatever the step.
//
// The fit. The coefficients are fitted to the complex samples by least
// squares, the modes taken in the order 0, 1, -1, 2, -2, ... so that one
// orthogonal factorisation gives the fit of every mode count at once (for
// an even, complete turn this is the discrete Fourier transform). Missing
// angles and uneven steps enter the same fit; a mode order whose column the
// angles cannot tell from the lower ones (less than a tenth of its length
// left after them) ends the orders the cut can fit.
//
// The sampling check. Mode orders above the pattern's band carry only noise.
// The cut is band-limited when, of the orders it can fit (at most
// (samples - 1) / 2), the highest ones, at least two and at least an eighth
// of them, each carry less than 1e-4 of the mean sample power, and so does
// the misfit left over beyond them. Else the cut is under-sampled (aliased:
// a pattern whose phase turns by more than half a turn between neighbours
// spreads into every order) or too noisy to tell, and no reconstruction is
// claimed. A scan that does not go round (a sector, a gap wider than twice
// the step) is not reconstructed either. The mode count N used is the
// highest order that carries more than 1e-16 of the cut's energy (an
// amplitude of 1e-8 of its RMS, which changes no figure): the pattern
// between the samples then passes through the readings themselves.
//
// Suspect readings. When a cut fails the check and the single reading that
// stands out most from the fit of the others passes it once left out, that
// reading is named as suspect, with how far it lies from the pattern the
// others give. It is not repaired: the figures then come from the samples
// as measured.
//
// Accuracy. Where the check passes, the pattern between the samples is
// known to the size of the modes the cut cannot hold, each below -40 dB of
// the mean sample power, and in practice as well as the samples themselves:
// on band-limited patterns the figures read from it (figures.hpp) agree
// with the continuous pattern to a few thousandths of a degree and dB.
//
// Sampling rule for a lab: an antenna whose parts lie within r0 metres of
// the turntable axis (its offset plus its own half-size) has N = k r0 + 10
// modes; the check wants an eighth more orders than that to see them
// decay, so a full turn needs at least 2.25 (k r0 + 10) + 1 angles, a step
// of at most 360 / (2.25 (k r0 + 10) + 1) degrees. At 3 GHz with the
// antenna 0.5 m off the axis (k r0 = 31.4) that is 3.8 degrees: measure at
// least every 3 degrees. At 1 GHz and 0.5 m, every 7.5 degrees (7.6 by the
// rule); at 300 MHz and 0.3 m, every 12 degrees (13.0 by the rule).
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "pattern/cut.hpp"

namespace kolva_pattern {

// A reading that alone keeps its cut from being band-limited.
struct Suspect {
    std::size_t point; // cut index
    double angle_deg;  // its turntable angle, in [0, 360)
    double excess_db;  // its level less the level the other readings give there
};

// Why a cut is not reconstructed.
enum class NotReconstructed {
    no,             // it is
    too_few_angles, // fewer than the check needs (at most three mode orders)
    not_round,      // a sector scan, or a gap wider than twice the step
    under_sampled,  // the highest modes still carry energy
    suspect,        // one reading alone keeps it from being band-limited
};

struct Reconstruction {
    bool holds = false; // the sampling check passed
    NotReconstructed why = NotReconstructed::no;
    std::string reason; // why not, in words for the table, the page and stderr;
                        // empty when it holds
    int modes = 0;      // N: the coefficients c_-N .. c_N
    std::vector<std::complex<double>> coefficients; // c_n at index n + N
    std::vector<Suspect> suspects;
};

// The reconstruction of the cut's pattern at a frequency in MHz. The modes
// are counted from the samples alone, whatever the frequency: the antenna's
// size on the turntable is not known to the program.
Reconstruction reconstruct(const Cut& cut, double frequency_mhz);

// The reconstructed field E(phi) at a turntable angle in degrees; 0 when
// the reconstruction does not hold.
std::complex<double> evaluate(const Reconstruction& r, double angle_deg);

// |E(phi)|^2 at a turntable angle in degrees.
double power_at(const Reconstruction& r, double angle_deg);

// 10 log10 (|E(phi)|^2 / peak_power): the level relative to a peak power.
double level_db_at(const Reconstruction& r, double angle_deg, double peak_power);

} // namespace kolva_pattern
