// The figures of one frequency's angle series: what a lab wants to know of
// a pattern. Each is absent (std::nullopt) where the data cannot give it;
// none is ever estimated beyond what the measured angles show.
//
// Where the cut passes the sampling check (reconstruction.hpp) the figures
// are read from the continuous pattern |E(phi)|^2 (method "modes"):
//   peak       the maximum of |E|^2 round the turn, refined between the
//              samples; its level in dB as stored and its turntable angle;
//   widths     between the crossings of -3.0103 dB and of -10 dB nearest
//              the peak on either side, within half a turn, by root finding;
//   null       the deepest minimum of the pattern and its angle; ripple is
//              the peak less it;
//   first-null width   between the first nulls on either side of the
//              peak, within half a turn, where a null is a minimum that the
//              pattern climbs at least 0.5 dB out of on both sides;
//   sidelobe   the highest maximum outside the main lobe (between the first
//              nulls): its level relative to the peak and its angle;
//   front-to-back      the peak level less the level exactly 180 degrees
//              from the peak, and, over the window, less the highest level
//              within 180 +- 30 degrees of it.
// Accuracy, on band-limited patterns: directions to 0.05 degrees, levels
// to 0.01 dB, widths to 0.05 degrees, front-to-back and sidelobes to
// 0.05 dB (in practice a few thousandths); a level far below the mean
// sample power (a deep null, a back lobe 40 dB down) is only as good as the
// readings there, since every mode's error adds to it.
//
// Otherwise (method "samples") the peak and the null are the measured
// angles of the largest and the smallest magnitude, widths and the level
// behind the peak are interpolated linearly in dB between neighbours
// (beam.hpp gives the bound of that error: of the order of the step
// squared times the curvature of the level), front-to-back over the window
// is the highest measured level within it, and there is no first-null
// width and no sidelobe: a step coarse enough to fail the check is coarse
// enough to miss a lobe.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "pattern/beam.hpp"
#include "pattern/cut.hpp"
#include "pattern/phase_centre.hpp"
#include "pattern/reconstruction.hpp"

namespace kolva_pattern {

// Where the figures come from: the continuous pattern reconstructed from
// the complex samples (reconstruction.hpp), or the samples themselves when
// the cut does not pass the sampling check.
enum class Method { samples, modes };

struct Figures {
    std::size_t measured = 0; // series with data
    std::size_t missing = 0;  // series without data (has_data.hpp)

    // The largest magnitude in dB as stored, and its angle; all levels
    // below are relative to it.
    std::optional<double> peak_db, peak_deg;
    // Widths of the main lobe between the half-power and the -10 dB
    // crossings on either side of the peak.
    std::optional<Beam> half_power, tenth_power;
    // The peak level less the level at the peak's angle plus 180 degrees.
    std::optional<double> front_to_back_db;
    // The lowest measured level and its angle; ripple is the peak less it.
    std::optional<double> null_deg, null_db, ripple_db;
    std::optional<PhaseCentre> centre;
    std::string no_centre; // why there is no centre, when there is none

    Method method = Method::samples;
    int modes = 0; // N of the reconstruction when method is modes
    // The first nulls on either side of the peak, within half a turn.
    std::optional<Beam> first_null;
    // The highest sidelobe outside the main lobe (between the first
    // nulls): its level relative to the peak (negative) and its angle.
    std::optional<double> sidelobe_db, sidelobe_deg;
    // The peak level less the highest level within 180 +- 30 degrees of
    // the peak.
    std::optional<double> front_to_back_30_db;
    // The continuous pattern, its reason when it does not hold, and the
    // suspect readings.
    Reconstruction reconstruction;
};

Figures figures(const Cut& cut, double frequency_mhz);

// The figures read off the samples alone, as when the cut does not pass
// the sampling check: peak and null at measured angles, widths and the back
// interpolated between neighbours (beam.hpp), front-to-back over the window
// from the measured angles within it; no first-null width and no sidelobe.
Figures sample_figures(const Cut& cut, double frequency_mhz);

// The figures of series with the given angles (degrees) and values, at the
// given frequency (MHz).
Figures figures(std::span<const double> angles_deg, std::span<const std::complex<double>> values,
                double frequency_mhz);

} // namespace kolva_pattern
