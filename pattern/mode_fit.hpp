// The least-squares fit of a cut's complex samples by the modes e^{i n phi}
// and the sampling check on it (the rules are in reconstruction.hpp).
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

#include "pattern/cut.hpp"

namespace kolva_pattern {

// The check looks at the top orders the cut can fit; it needs at least
// this many orders to tell decayed ones from the band.
inline constexpr int fewest_orders = 3;
// An order whose energy in the samples stays below this fraction of the
// mean sample power has decayed.
inline constexpr double decayed_fraction = 1e-4;

struct ModeFit {
    int fit_orders = 0;        // the highest order the angles can tell apart
    int checked_orders = 0;    // how many of the top orders the check looked at
    bool band_limited = false; // those top orders (and the misfit) have decayed
    int modes = 0;             // N chosen from the data
    std::vector<std::complex<double>> coefficients; // c_n at n + N
    // The energy of each order 0 .. fit_orders in the samples (the squared
    // length of its part orthogonal to the lower orders), and the misfit
    // left beyond them; the mean sample power.
    std::vector<double> order_energy;
    double misfit = 0;
    double mean_power = 0;
    // For an even turn, c_n for every order it can fit (at n + fit_orders).
    std::vector<std::complex<double>> all_coefficients;
};

ModeFit fit_modes(const Cut& cut);

// The point whose reading departs most, for its leverage, from the fit at
// the highest order that a cut of one reading fewer could still pass, when
// that one departure alone accounts for the misfit there; none otherwise.
std::optional<std::size_t> lone_outlier(const Cut& cut, const ModeFit& fit);

} // namespace kolva_pattern
