// The measurement data store: what one run learns from the measurement files
// of one antenna directory. One column of complex amplitudes per series (an
// angle of the turntable, or an angle at another height), one row per
// frequency of the list that all series share.
//
// Indices count from 1, as the series and frequency numbers that the
// operator sees in the console echo and in CMPLXAMP.TXT; element 0 is unused.
#pragma once

#include <complex>
#include <cstdint>

namespace kolva {

inline constexpr std::int32_t MAXAZ = 100;  // series: angle and height files together
inline constexpr std::int32_t MAXFRQ = 100; // frequencies of the common list

struct Store {
    std::int32_t NSER = 0; // series loaded so far
    std::int32_t NANG = 0; // of which angle series (1..NANG)
    std::int32_t NFRQ = 0; // frequencies in FRQ

    double FRQ[MAXFRQ + 1] = {}; // MHz
    double ANG[MAXAZ + 1] = {};  // degrees
    double HGT[MAXAZ + 1] = {};  // metres
    // CAMP[j][k]: series k at frequency index j; zero where no record filled it.
    std::complex<double> CAMP[MAXFRQ + 1][MAXAZ + 1] = {};
};

} // namespace kolva
