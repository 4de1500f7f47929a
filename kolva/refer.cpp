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
        finite(p);
        // The root of the sum divided by the number of angle series.
        const double norm = divided(std::sqrt(p), static_cast<double>(s.NANG));
        const double path_phase = finite((((pi * 2.0) * run.PLEN) * s.FRQ[f]) / 299.8);
        for (std::int32_t k = 1; k <= s.NSER; ++k) {
            const std::complex<double> c = s.CAMP[f][k];
            double a = magnitude(c);
            double phase = floored_phase(a, c);
            a = divided(a, norm);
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
        write_free(run.console, {"No reference for angle", 0.0, " height", 0.0});
        throw Stop{};
    }

    double ph = 0, pr = 0;
    for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
        const std::complex<double> ch = s.CAMP[f][h];
        const std::complex<double> cr = s.CAMP[f][r];
        ph = (ph + ch.real() * ch.real()) + ch.imag() * ch.imag();
        pr = (pr + cr.real() * cr.real()) + cr.imag() * cr.imag();
    }
    finite(ph);
    finite(pr);
    const double level = std::sqrt(divided(pr, ph));
    for (std::int32_t k = s.NANG + 1; k <= s.NSER; ++k) {
        for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
            const std::complex<double> c = s.CAMP[f][k];
            s.CAMP[f][k] = {finite(c.real() * level), finite(c.imag() * level)};
        }
    }

    // The phase offset, weighted by the running power totals: frequencies
    // where the two phases do not lie within a quarter turn are not trusted.
    double wh = 0, wr = 0, sw = 0, sd = 0;
    std::int32_t jumps = 0;
    for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
        const std::complex<double> ch = s.CAMP[f][h];
        const std::complex<double> cr = s.CAMP[f][r];
        wh = finite((wh + ch.real() * ch.real()) + ch.imag() * ch.imag());
        double phase_h = std::atan2(ch.imag(), ch.real());
        wr = finite((wr + cr.real() * cr.real()) + cr.imag() * cr.imag());
        const double phase_r = std::atan2(cr.imag(), cr.real());
        double reference = phase_r;
        fixpi(phase_h, reference, jumps);
        if (jumps == 0) {
            sw = finite((sw + wh) + wr);
            sd = finite(sd + finite(wh + wr) * (phase_h - phase_r));
        }
    }
    const double offset = divided(sd, sw);
    for (std::int32_t k = s.NANG + 1; k <= s.NSER; ++k) {
        for (std::int32_t f = 1; f <= s.NFRQ; ++f) {
            const std::complex<double> c = s.CAMP[f][k];
            const double a = magnitude(c);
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
