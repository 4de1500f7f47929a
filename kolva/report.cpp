// The per-frequency summary on the console after reference processing: the
// magnitude and phase of the first series and the phase of the second, a
// screenful of twenty lines at a time.
#include "kolva/amplitude.hpp"
#include "kolva/run.hpp"
#include "textio/compiled_layout.hpp"

namespace kolva {

// The statements of this unit that a run-time error report can name.
namespace statement {
constexpr const char* unit = "report.cpp";
constexpr textio::Statement magnitude{unit, 27};
constexpr textio::Statement report_line{unit, 29};
} // namespace statement

namespace {

using namespace textio;

constexpr Item report_line[] = {I(5), F(7, 2), F(9, 2), F(9, 2)};
constexpr std::int32_t page_lines = 20;

} // namespace

void report_frequencies(Run& run) {
    const Store& s = run.store;
    for (std::int32_t j = 1; j <= s.NFRQ; ++j) {
        // With fewer than two series, series 2 holds zeros and shows phase 0.
        const std::complex<double> c2 = s.CAMP[j][2];
        const double p2 = floored_phase(power(c2), c2);
        const std::complex<double> c1 = s.CAMP[j][1];
        const double a1 = magnitude(c1, statement::magnitude);
        const double p1 = floored_phase(a1, c1);
        write_formatted<report_line>(run.console, {j, a1, p1, p2}, statement::report_line);
        if (j % page_lines == 0) run.console.pause("Press enter to continue");
    }
}

} // namespace kolva
