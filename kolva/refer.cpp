// Reference and phase-centre processing.
//
// Stage 1 normalises every series per frequency by a level taken from the
// angle series and moves the phase reference point PLEN metres towards the
// transmitter. Stage 2 calibrates the height series, which come from a
// measurement of their own, against the angle series: the first height
// series measured at the angle and height of an angle series yields a level
// factor and a phase offset for all of them.
//
// The order of every addition and multiplication is kept as written: the
// output carries ten decimals, and stored data sets are compared exactly.
#include <cmath>

#include "fixpi/fixpi.hpp"
#include "fixpi/pi.hpp"
#include "kolva/amplitude.hpp"
#include "kolva/checked.hpp"
#include "kolva/run.hpp"
#include "textio/layout.hpp"

namespace kolva {

// The statements of this unit that a run-time error report can name.
namespace statement {
constexpr const char* unit = "refer.cpp";
constexpr textio::Statement sum_of_powers{unit, 35};
constexpr textio::Statement norm{unit, 37};
constexpr textio::Statement path_phase{unit, 38};
constexpr textio::Statement magnitude{unit, 41};
constexpr textio::Statement normalised{unit, 43};
constexpr textio::Statement no_reference{unit, 65};
constexpr textio::Statement height_power{unit, 76};
constexpr textio::Statement reference_power{unit, 77};
constexpr textio::Statement level{unit, 78};
constexpr textio::Statement levelled{unit, 82};
constexpr textio::Statement height_weight{unit, 93};
constexpr textio::Statement reference_weight{unit, 95};
constexpr textio::Statement weight_sum{unit, 100};
constexpr textio::Statement weighted_difference{unit, 101};
constexpr textio::Statement offset{unit, 104};
constexpr textio::Statement calibrated_magnitude{unit, 108};
} // namespace statement

namespace {

using namespace textio;

void normalise(Run& run) {
    Store& s = run.store;
    for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
        double p = 0;
        for (std::int32_t k = 1; k <= s.NANG; ++k) p = add_power(p, s.CAMP[f][k]);
        finite(p, statement::sum_of_powers);
        // The root of the sum divided by the number of angle series.
        const double norm = divided(std::sqrt(p), static_cast<double>(s.NANG), statement::norm);
        const double path_phase =
            finite((((pi * 2.0) * run.PLEN) * s.FRQ[f]) / 299.8, statement::path_phase);
        for (std::int32_t k = 1; k <= s.NSER; ++k) {
            const std::complex<double> c = s.CAMP[f][k];
            double a = magnitude(c, statement::magnitude);
            double phase = floored_phase(a, c);
            a = divided(a, norm, statement::normalised);
            phase = path_phase + phase;
            s.CAMP[f][k] = {a * std::cos(phase), a * std::sin(phase)};
        }
    }
}

// The height series that calibrates the others, and the angle series
// measured at its angle and height; 0 for none.
struct Reference {
    std::int32_t height_series = 0;
    std::int32_t angle_series = 0;
};

// The first height series that has the angle and height of an angle series.
Reference find_reference(const Store& s) {
    for (std::int32_t i = s.NANG + 1; i <= s.NSER; ++i) {
        for (std::int32_t k = 1; k <= s.NANG; ++k) {
            if (s.ANG[i] == s.ANG[k] && s.HGT[i] == s.HGT[k]) return {i, k};
        }
    }
    return {};
}

// The level factor of the height series: the root of the angle series'
// power over the height series' power, each summed over the frequencies.
double level_factor(const Store& s, Reference ref) {
    double height_power = 0, reference_power = 0;
    for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
        height_power = add_power(height_power, s.CAMP[f][ref.height_series]);
        reference_power = add_power(reference_power, s.CAMP[f][ref.angle_series]);
    }
    finite(height_power, statement::height_power);
    finite(reference_power, statement::reference_power);
    return std::sqrt(divided(reference_power, height_power, statement::level));
}

// The phase offset of the levelled height series, weighted by the running
// power totals: frequencies where the two phases do not lie within a quarter
// turn are not trusted.
double phase_offset(const Store& s, Reference ref) {
    double height_weight = 0, reference_weight = 0, weight_sum = 0, weighted_difference = 0;
    std::int32_t jumps = 0;
    for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
        const std::complex<double> ch = s.CAMP[f][ref.height_series];
        const std::complex<double> cr = s.CAMP[f][ref.angle_series];
        height_weight = finite(add_power(height_weight, ch), statement::height_weight);
        double phase_h = std::atan2(ch.imag(), ch.real());
        reference_weight = finite(add_power(reference_weight, cr), statement::reference_weight);
        const double phase_r = std::atan2(cr.imag(), cr.real());
        double reference = phase_r;
        fixpi(phase_h, reference, jumps);
        if (jumps == 0) {
            weight_sum =
                finite((weight_sum + height_weight) + reference_weight, statement::weight_sum);
            weighted_difference =
                finite(weighted_difference + finite(height_weight + reference_weight,
                                                    statement::weighted_difference) *
                                                 (phase_h - phase_r),
                       statement::weighted_difference);
        }
    }
    return divided(weighted_difference, weight_sum, statement::offset);
}

void calibrate_heights(Run& run) {
    Store& s = run.store;
    const Reference ref = find_reference(s);
    if (ref.height_series == 0) {
        // The search passed over every height series without designating
        // one: the slot behind the last series holds zeros.
        write_free(run.console, {"No reference for angle", 0.0, " height", 0.0},
                   statement::no_reference);
        throw Stop{};
    }
    const double level = level_factor(s, ref);
    for (std::int32_t k = s.NANG + 1; k <= s.NSER; ++k) {
        for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
            const std::complex<double> c = s.CAMP[f][k];
            s.CAMP[f][k] = {finite(c.real() * level, statement::levelled),
                            finite(c.imag() * level, statement::levelled)};
        }
    }
    const double offset = phase_offset(s, ref);
    for (std::int32_t k = s.NANG + 1; k <= s.NSER; ++k) {
        for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
            const std::complex<double> c = s.CAMP[f][k];
            const double a = magnitude(c, statement::calibrated_magnitude);
            const double phase = std::atan2(c.imag(), c.real()) - offset;
            s.CAMP[f][k] = {a * std::cos(phase), a * std::sin(phase)};
        }
    }
}

} // namespace

void refer(Run& run) {
    normalise(run);
    if (run.store.NSER == run.store.NANG) return;
    calibrate_heights(run);
}

} // namespace kolva
