// CMPLXAMP.TXT, the result of a run: the counts, the directory name, one
// block of complex amplitudes per frequency, then the angle and the height of
// every series. Downstream programs find every number by record and column.
#include <string_view>

#include "kolva/run.hpp"
#include "textio/compiled_layout.hpp"

namespace kolva {

namespace {

using namespace textio;

constexpr Item counts_record[] = {I(5), I(5), I(5)};
constexpr Item name_record[] = {rep(80, A())};
constexpr Item frequency_record[] = {F(15, 10), lit("  MHz")};
constexpr Item five_numbers[] = {rep(5, F(15, 10))};
constexpr Item saving_line[] = {lit(" SAVING"), I(4), lit(" SERIES MEASURED AT"), I(4),
                                lit(" FREQUENCIES")};

} // namespace

void write_cmplxamp(Run& run) {
    const Store& s = run.store;
    run.DIRBUF.put(run.NDIR + 2, "CMPLXAMP.TXT");
    run.output.open(run.DIRBUF.whole());

    const std::string_view name = run.DIRBUF.first(run.NDIR);
    write_formatted(run.output, counts_record, {s.NSER, s.NFRQ, run.NDIR});
    write_formatted(run.output, name_record, {name});

    write_free(run.console, {" "});
    write_free(run.console, {name});
    write_formatted(run.console, saving_line, {s.NSER, s.NFRQ});

    // The amplitudes, angles and heights of series 1 to NSER, five to a record.
    const auto series = static_cast<std::size_t>(s.NSER);
    for (std::int32_t j = 1; j <= s.NFRQ; ++j) {
        write_formatted<frequency_record>(run.output, {s.FRQ[j]});
        const std::span<const std::complex<double>> amplitudes(&s.CAMP[j][1], series);
        write_formatted<five_numbers>(run.output, amplitudes);
    }

    write_free(run.output, {"ANGLE VALUES:"});
    const std::span<const double> angles(s.ANG + 1, series);
    write_formatted<five_numbers>(run.output, angles);
    write_free(run.output, {"HEIGHT VALUES:"});
    const std::span<const double> heights(s.HGT + 1, series);
    write_formatted<five_numbers>(run.output, heights);

    run.output.close();
}

} // namespace kolva
