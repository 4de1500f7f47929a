// Gain by substitution. A reference antenna of known gain is measured with
// the same set-up as the antenna under test; then at every frequency
//
//   G_aut = G_ref + L_aut - L_ref      (dBi)
//
// where L is the peak received level in dB of each directory's angle cut,
// read from its measurement files before any normalisation, and G_ref is
// the reference's gain from its table, interpolated linearly in frequency
// between the table's rows. The range, the transmitter, the cables and the
// receiver are the same for both, so everything but the antennas cancels.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kolva/measured.hpp"

namespace kolva_plot {

// The gain of a half-wave dipole over the isotropic radiator: dBd = dBi - 2.15.
inline constexpr double dipole_dbi = 2.15;

// The reference's gain table, rows of frequency_mhz,gain_dbi in ascending
// frequency (a header line that begins with "frequency_mhz" is allowed).
struct GainTable {
    std::vector<double> frequency_mhz, gain_dbi;
};

// Throws PlotError naming the table and the line.
GainTable parse_gain_table(std::string_view text, const std::string& name);

// The table's gain at f, linear between the rows around it; a frequency
// outside the table throws PlotError naming it.
double table_gain(const GainTable& table, double frequency_mhz, const std::string& name);

// The peak received level in dB of the angle cut at each frequency.
std::vector<double> peak_levels(const kolva::MeasuredLevels& levels);

// The levels of an antenna directory; throws PlotError with the run's words.
kolva::MeasuredLevels measured_levels(const std::filesystem::path& dir);

struct GainReference {
    kolva::MeasuredLevels levels; // of the reference directory
    std::vector<double> peak_db;
    GainTable table;
    std::string directory, table_name;
};

GainReference read_gain_reference(const std::string& directory, const std::string& table);

// G_aut in dBi at one frequency of the antenna under test, or why there is
// none there (a frequency that the reference lacks or that lies outside its
// table, named).
struct FrequencyGain {
    double dbi = 0;
    std::string fault;
};
std::vector<FrequencyGain> gain_at_each_frequency(const kolva::MeasuredLevels& aut,
                                                  const GainReference& reference);

// G_aut in dBi at every frequency of the antenna under test. A frequency
// that the reference lacks, or that lies outside its table, throws
// PlotError naming it.
std::vector<double> substitution_gain(const kolva::MeasuredLevels& aut,
                                      const GainReference& reference);

// The figures table with the columns gain_dbi and gain_dbd appended, one
// value each per line, three decimals.
std::string with_gain_columns(std::string_view figures_csv, const std::vector<double>& gain_dbi);

} // namespace kolva_plot
