// CMPLXAMP.TXT, the result of a run: the counts, the directory name, one
// block of complex amplitudes per frequency, then the angle and the height of
// every series. Downstream programs find every number by record and column.
#include <string_view>

#include "kolva/cmplxamp_format.hpp"
#include "kolva/run.hpp"
#include "textio/compiled_layout.hpp"

namespace kolva {

// The statements of this unit that a run-time error report can name.
namespace statement {
constexpr const char* unit = "cmplxamp.cpp";
constexpr textio::Statement open_output{unit, 27};
constexpr textio::Statement write_counts{unit, 30};
constexpr textio::Statement write_name{unit, 31};
constexpr textio::Statement blank_line{unit, 33};
constexpr textio::Statement show_name{unit, 34};
constexpr textio::Statement saving{unit, 35};
constexpr textio::Statement write_frequency{unit, 40};
constexpr textio::Statement write_amplitudes{unit, 42};
constexpr textio::Statement angle_caption{unit, 45};
constexpr textio::Statement write_angles{unit, 47};
constexpr textio::Statement height_caption{unit, 48};
constexpr textio::Statement write_heights{unit, 50};
constexpr textio::Statement close_output{unit, 52};
} // namespace statement

namespace {

using namespace textio;

using namespace cmplxamp_format;

constexpr Item counts_record[] = {I(count_width), I(count_width), I(count_width)};
constexpr Item name_record[] = {rep(80, A())};
constexpr Item frequency_record[] = {F(number_width, decimals), lit(frequency_unit)};
constexpr Item five_numbers[] = {rep(numbers_per_record, F(number_width, decimals))};
constexpr Item saving_line[] = {lit(" SAVING"), I(4), lit(" SERIES MEASURED AT"), I(4),
                                lit(" FREQUENCIES")};

} // namespace

void write_cmplxamp(Run& run) {
    const Store& s = run.store;
    run.DIRBUF.put(run.NDIR + 2, "CMPLXAMP.TXT");
    run.output.open(run.DIRBUF.whole(), statement::open_output);

    const std::string_view name = run.DIRBUF.first(run.NDIR);
    write_formatted(run.output, counts_record, {s.NSER, s.NFRQ, run.NDIR}, statement::write_counts);
    write_formatted(run.output, name_record, {name}, statement::write_name);

    write_free(run.console, {" "}, statement::blank_line);
    write_free(run.console, {name}, statement::show_name);
    write_formatted(run.console, saving_line, {s.NSER, s.NFRQ}, statement::saving);

    // The amplitudes, angles and heights of series 1 to NSER, five to a record.
    const auto series = static_cast<std::size_t>(s.NSER);
    for (std::int32_t j = 1; j <= s.NFRQ; ++j) {
        write_formatted<frequency_record>(run.output, {s.FRQ[j]}, statement::write_frequency);
        const std::span<const std::complex<double>> amplitudes(&s.CAMP[j][1], series);
        write_formatted<five_numbers>(run.output, amplitudes, statement::write_amplitudes);
    }

    write_free(run.output, {cmplxamp_format::angle_caption}, statement::angle_caption);
    const std::span<const double> angles(s.ANG + 1, series);
    write_formatted<five_numbers>(run.output, angles, statement::write_angles);
    write_free(run.output, {cmplxamp_format::height_caption}, statement::height_caption);
    const std::span<const double> heights(s.HGT + 1, series);
    write_formatted<five_numbers>(run.output, heights, statement::write_heights);

    run.output.close(statement::close_output);
}

} // namespace kolva
