// The received levels of an antenna directory as its measurement files hold
// them, before the run divides every series by its frequency's norm: what a
// lab needs for gain by substitution and for comparing two measurements
// whose level differs.
//
// The directory is read by the run's own phases (ANTPAR.TXT, discovery,
// loading), so it is read exactly as kolva reads it; there is no dialogue,
// nothing is shown and nothing is written.
#pragma once

#include <complex>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolva {

struct MeasuredLevels {
    std::vector<double> frequency_mhz; // the list every series shares
    std::vector<double> angle_deg;     // per series, as in CMPLXAMP.TXT
    std::vector<double> height_m;
    std::size_t angle_series = 0; // series 0 .. angle_series-1 are the angle files
    // received[j][k]: series k at frequency j, the amplitude from its dB and
    // the phase from its degrees, as loading turns them.
    std::vector<std::vector<std::complex<double>>> received;

    // The received level of series k at frequency j in dB, as measured.
    double level_db(std::size_t j, std::size_t k) const;
};

struct MeasuredReading {
    std::optional<MeasuredLevels> levels; // absent when the run would stop
    std::string message;                  // then the run's own words
    // The frequencies of the files read, also when the reading stopped: the
    // list the directory would have had, as far as it got.
    std::vector<double> frequencies_seen;
};

// Reads the antenna directory at `path` as kolva reads it when its name is
// typed at the prompt in the folder that holds it: the name (at most 68
// characters, no blank) is looked up in that folder, which is the current
// directory for the time of the call.
MeasuredReading read_measured(const std::filesystem::path& path);

} // namespace kolva
