// Loading a measurement file into the next column of the store: every record is echoed, checked
// against the frequency list all series share, and turned from dB and degrees into an amplitude.
#include <cmath>

#include "kolva/checked.hpp"
#include "kolva/readdat.hpp"
#include "kolva/run.hpp"
#include "textio/compiled_layout.hpp"

namespace kolva {

// The statements of this unit that a run-time error report can name.
namespace statement {
constexpr const char* unit = "load.cpp";
constexpr textio::Statement read_record{unit, 32};
constexpr textio::Statement close_series{unit, 34};
constexpr textio::Statement error_in_file{unit, 36};
constexpr textio::Statement line_number{unit, 37};
constexpr textio::Statement echo{unit, 42};
constexpr textio::Statement frequencies_differ{unit, 48};
constexpr textio::Statement too_many_frequencies{unit, 55};
constexpr textio::Statement linear_amplitude{unit, 60};
} // namespace statement

namespace {

using namespace textio;

// J, frequency, amplitude, phase, then height before angle: the series' own, on every echo line.
constexpr Item echo_record[] = {I(4), F(10, 3), F(15, 8), F(15, 8)};
constexpr Item echo_series[] = {F(10, 2), F(10, 2)};
// The measured phases are turned into radians with the single-precision value
// of pi that the data sets on file were computed with, not the double one.
constexpr double single_pi = 3.141592025756836;

} // namespace

void load_series(Run& run) {
    Store& s = run.store;
    const std::int32_t k = s.NSER;
    const FormedColumns<echo_series> series({s.HGT[k], s.ANG[k]});
    for (std::int32_t j = 1;; j = j + 1) {
        std::int32_t status = 0;
        double frequency = 0, amplitude = 0, phase = 0;
        readdat(run.input, run.console, status, frequency, amplitude, phase,
                statement::read_record);
        if (status <= 0) {
            run.input.close(statement::close_series);
            if (status == -1) {
                write_free(run.console, {"ERROR IN FILE ", run.DIRBUF.first(60)},
                           statement::error_in_file);
                write_free(run.console, {"LINE NUMBER IS ", j}, statement::line_number);
                throw Stop{};
            }
            return;
        }
        write_formatted<echo_record, echo_series>(run.console, {j, frequency, amplitude, phase},
                                                  series, statement::echo);
        if (j <= s.NFRQ) {
            // No tolerance: series measured at other frequencies cannot be
            // combined.
            if (frequency != s.FRQ[j]) {
                write_free(run.console,
                           {"List of frequencies differs in: ", run.DIRBUF.shown_field()},
                           statement::frequencies_differ);
                throw Stop{};
            }
        } else {
            s.NFRQ = s.NFRQ + 1;
            if (s.NFRQ > MAXFRQ) {
                write_free(run.console, {"Too many frequencies MAXFRQ=", MAXFRQ},
                           statement::too_many_frequencies);
                throw Stop{};
            }
            s.FRQ[s.NFRQ] = frequency;
        }
        const double linear = finite(std::pow(10.0, amplitude / 20.0), statement::linear_amplitude);
        const double radians = (phase * single_pi) / 180.0;
        s.CAMP[j][k] = {std::cos(radians) * linear, std::sin(radians) * linear};
    }
}

} // namespace kolva
