/*
 * Turns a cut's mode fit into a Reconstruction: either coefficients that give the field at any
 * angle, or a reason why the samples have to be read instead. A cut that fails the check may be
 * fitted a second time without one reading, to see whether that reading alone spoils it. The
 * result stands apart from the cut: evaluate works from its flag, mode count and coefficients, and
 * the power and level functions build on evaluate.
 */
#include "pattern/reconstruction.hpp"
#include "pattern/product.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "pattern/cut.hpp"
#include "pattern/mode_fit.hpp"

namespace kolva_pattern {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

std::string angle_words(double angle_deg) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", angle_deg);
    return text;
}

// The reason the check gives for a cut that fails it.
std::string failing_reason(const ModeFit& fit, const Cut& cut) {
    // These tests run in the same order as the choice of r.why in reconstruct, so words and code
    // agree; change both together.
    if (!cut.full_circle()) {
        return "the scan does not go round the turn (a sector or a wide gap): read from the "
               "samples";
    }
    // The orders are at most (samples - 1) / 2, so 6 angles give 2 and stop here, while 7 can give
    // 3 and go on.
    if (fit.fit_orders < fewest_orders) {
        return "too few angles to tell the pattern's band: read from the samples";
    }
    return "under-sampled: the highest of the " + std::to_string(fit.fit_orders) +
           " mode orders that " + std::to_string(cut.size()) +
           " angles can fit still carry energy (the antenna needs a finer step at this "
           "frequency, or the noise is too high to tell): read from the samples";
}

// The cut without point j.
Cut without(const Cut& cut, std::size_t j) {
    std::vector<double> angles;
    std::vector<std::complex<double>> values;
    for (std::size_t i = 0; i < cut.size(); ++i) {
        if (i == j) continue;
        angles.push_back(cut.angle_deg[i]);
        values.push_back(cut.value[i]);
    }
    // The point left out still counts as a measured angle of the scan, so
    // that its place is no gap.
    angles.push_back(cut.angle_deg[j]);
    values.push_back({0, 0});
    return make_cut(angles, values);
}

// The one reading that stands out from a fit the others could pass, if
// leaving it out makes the rest band-limited.
std::optional<Suspect> lone_suspect(const Cut& cut, const ModeFit& fit) {
    const std::optional<std::size_t> j = lone_outlier(cut, fit);
    if (!j) return std::nullopt;
    // The second fit sees the other readings only, so the suspect cannot pull the pattern it is
    // then measured against.
    const Cut rest = without(cut, *j);
    const ModeFit rest_fit = fit_modes(rest);
    if (!rest_fit.band_limited || !rest.full_circle()) return std::nullopt;
    Reconstruction r;
    // evaluate returns 0 unless holds is set, and the ratio below would then divide by zero. This
    // Reconstruction serves only that one evaluation.
    r.holds = true;
    r.modes = rest_fit.modes;
    r.coefficients = rest_fit.coefficients;
    const double there = power_at(r, cut.angle_deg[*j]);
    const std::complex<double> v = cut.value[*j];
    const double measured = std::norm(v);
    // A ratio of powers, so a reading with half the power the others give there comes out at about
    // -3 dB; negative means below the pattern.
    return Suspect{*j, cut.angle_deg[*j], power_db(measured / there)};
}

} // namespace

Reconstruction reconstruct(const Cut& cut, double /*frequency_mhz*/) {
    Reconstruction r;
    const ModeFit fit = fit_modes(cut);
    if (fit.band_limited && cut.full_circle()) {
        r.holds = true;
        r.modes = fit.modes;
        r.coefficients = fit.coefficients;
        return r;
    }
    r.reason = failing_reason(fit, cut);
    r.why = !cut.full_circle()               ? NotReconstructed::not_round
            : fit.fit_orders < fewest_orders ? NotReconstructed::too_few_angles
                                             : NotReconstructed::under_sampled;
    // A suspect is sought only where the sampling check itself failed; if one is found, it
    // replaces the reason and the code set just above.
    if (cut.full_circle() && fit.fit_orders >= fewest_orders) {
        if (const std::optional<Suspect> s = lone_suspect(cut, fit)) {
            r.suspects.push_back(*s);
            r.why = NotReconstructed::suspect;
            r.reason = "the reading at " + angle_words(s->angle_deg) + " deg is " +
                       angle_words(std::abs(s->excess_db)) + " dB " +
                       (s->excess_db < 0 ? "below" : "above") +
                       " the pattern the other readings give, which alone are band-limited: "
                       "a suspect reading, not repaired; read from the samples";
        }
    }
    return r;
}

std::complex<double> evaluate(const Reconstruction& r, double angle_deg) {
    if (!r.holds || r.coefficients.empty()) return {0, 0};
    const double phi = angle_deg * degree;
    const std::complex<double> step = std::polar(1.0, phi);
    // Up from c_0 and down from it together: e^{i n phi} by repeated turns.
    const auto n_max = static_cast<std::size_t>(r.modes);
    // c_n sits at n + N, so the vector must hold 2N + 1 entries. With N = 2, c_0 is entry 2, n = 1
    // reads entries 3 and 1, and n = 2 reads 4 and 0.
    std::complex<double> sum = r.coefficients[n_max];
    std::complex<double> up = 1.0;
    for (std::size_t n = 1; n <= n_max; ++n) {
        up *= step;
        // up has length one, so its conjugate is e^{-i n phi} and one running product serves both
        // signs of n.
        sum +=
            times(r.coefficients[n_max + n], up) + times(r.coefficients[n_max - n], std::conj(up));
    }
    return sum;
}

double power_at(const Reconstruction& r, double angle_deg) {
    return std::norm(evaluate(r, angle_deg));
}

double level_db_at(const Reconstruction& r, double angle_deg, double peak_power) {
    // peak_power is a linear power on the scale of |E|^2, not in dB, and must be above zero.
    return power_db(power_at(r, angle_deg) / peak_power);
}

} // namespace kolva_pattern
