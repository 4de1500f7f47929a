// The figures of one frequency's angle series: what a lab wants to know of
// a pattern. Each is absent (std::nullopt) where the data cannot give it;
// none is ever estimated beyond what the measured angles show.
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
