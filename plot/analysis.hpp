// The figures of a complex amplitude file, frequency by frequency, from its
// angle series, and the series that hold no data.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pattern/cut.hpp"
#include "pattern/figures.hpp"
#include "plot/cmplxamp_file.hpp"

namespace kolva_plot {

// The angle series at frequency j (from 0) as a cut: their angles and
// values, those without data left out and counted.
kolva_pattern::Cut angle_cut(const ComplexAmplitudeFile& file, std::size_t j);

// The figures of every frequency, in file order.
std::vector<kolva_pattern::Figures> file_figures(const ComplexAmplitudeFile& file);

// True when series k (from 0) holds no data at frequency j.
bool no_data(const ComplexAmplitudeFile& file, std::size_t j, std::size_t k);

// One line that names every series without data and the frequencies where
// it has none, such as
//   no data in series 3 (angle 20) at 150-160 MHz, series 40 (angle 0,
//   height 1.5 m) at 160 MHz: left out of the figures and marked in the plots
// without the line end; empty when every series has data everywhere.
std::string no_data_line(const ComplexAmplitudeFile& file);

// The lines that tell where the figures come from the samples and why
// (save cuts of too few angles to tell: the table says so), one per run of
// frequencies with the same reason, such as
//   figures from the samples at 2900-3000 MHz: under-sampled: ...
// and one per suspect reading, naming its series, angle, frequency and the
// measurement's directory, such as
//   suspect reading in DIPOLE: series 5 (angle 40) at 150 MHz is 12.04 dB
//   below the pattern the other readings give, which alone are
//   band-limited; not repaired
// without the line ends; none when every cut was reconstructed.
std::vector<std::string> figures_notes(const ComplexAmplitudeFile& file,
                                       const std::vector<kolva_pattern::Figures>& figures);

// The figures as one CSV table: a header line and one line per frequency,
// with the columns
//   frequency_mhz, peak_db, peak_deg, hpbw_deg, bw10_deg, front_to_back_db,
//   null_deg, null_db, ripple_db, centre_m, centre_deg, centre_rms_deg,
//   missing, method, modes, fnbw_deg, sidelobe_db, sidelobe_deg,
//   front_to_back_30_db, centre_se_m, centre_se_deg
// Levels in dB with three decimals, angles and widths in degrees with two,
// the distances in metres with four, the residual in degrees with three;
// a figure the data cannot give is an empty field. `method` is `modes`
// where the figures come from the reconstructed continuous pattern (and
// `modes` is its N), `samples` where the cut failed the sampling check
// (and `modes` is empty); see pattern/figures.hpp for every figure. The
// centre's direction and its standard error are empty when the distance is
// not larger than its standard error.
std::string figures_csv(const ComplexAmplitudeFile& file,
                        const std::vector<kolva_pattern::Figures>& figures);

} // namespace kolva_plot
