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
        for (std::int32_t k = 1; k <= s.NANG; ++k) {
            const std::complex<double> c = s.CAMP[f][k];
            p = (p + c.real() * c.real()) + c.imag() * c.imag();
        }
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

void calibrate_heights(Run& run) {
    Store& s = run.store;
    std::int32_t h = 0, r = 0;
    for (std::int32_t i = s.NANG + 1; i <= s.NSER && h == 0; ++i) {
        for (std::int32_t k = 1; k <= s.NANG; ++k) {
            if (s.ANG[i] == s.ANG[k] && s.HGT[i] == s.HGT[k]) {
                h = i;
                r = k;
                break;
            }
        }
    }
    if (h == 0) {
        // The search passed over every height series without designating
        // one: the slot behind the last series holds zeros.
        write_free(run.console, {"No reference for angle", 0.0, " height", 0.0},
                   statement::no_reference);
        throw Stop{};
    }

    double ph = 0, pr = 0;
    for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
        const std::complex<double> ch = s.CAMP[f][h];
        const std::complex<double> cr = s.CAMP[f][r];
        ph = (ph + ch.real() * ch.real()) + ch.imag() * ch.imag();
        pr = (pr + cr.real() * cr.real()) + cr.imag() * cr.imag();
    }
    finite(ph, statement::height_power);
    finite(pr, statement::reference_power);
    const double level = std::sqrt(divided(pr, ph, statement::level));
    for (std::int32_t k = s.NANG + 1; k <= s.NSER; ++k) {
        for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
            const std::complex<double> c = s.CAMP[f][k];
            s.CAMP[f][k] = {finite(c.real() * level, statement::levelled),
                            finite(c.imag() * level, statement::levelled)};
        }
    }

    // The phase offset, weighted by the running power totals: frequencies
    // where the two phases do not lie within a quarter turn are not trusted.
    double wh = 0, wr = 0, sw = 0, sd = 0;
    std::int32_t jumps = 0;
    for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
        const std::complex<double> ch = s.CAMP[f][h];
        const std::complex<double> cr = s.CAMP[f][r];
        wh = finite((wh + ch.real() * ch.real()) + ch.imag() * ch.imag(), statement::height_weight);
        double phase_h = std::atan2(ch.imag(), ch.real());
        wr = finite((wr + cr.real() * cr.real()) + cr.imag() * cr.imag(),
                    statement::reference_weight);
        const double phase_r = std::atan2(cr.imag(), cr.real());
        double reference = phase_r;
        fixpi(phase_h, reference, jumps);
        if (jumps == 0) {
            sw = finite((sw + wh) + wr, statement::weight_sum);
            sd = finite(sd + finite(wh + wr, statement::weighted_difference) * (phase_h - phase_r),
                        statement::weighted_difference);
        }
    }
    const double offset = divided(sd, sw, statement::offset);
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
