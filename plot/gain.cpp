/*
 * Works out an antenna's gain by setting its peak level against a reference's at the same
 * frequency. read_gain_reference gathers what is needed of the reference: levels, their peaks and
 * the parsed table. gain_at_each_frequency then gives each frequency of the antenna under test a
 * gain or a fault; substitution_gain turns the first fault into a PlotError, and with_gain_columns
 * joins gains to CSV lines by position. Vectors are matched by index throughout, so their order
 * must be kept. A missing peak is no fault: it travels on as NaN and ends as empty cells.
 */
#include "plot/gain.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "pattern/figures.hpp"
#include "plot/input_file.hpp"
#include "plot/number_field.hpp"
#include "plot/plot_error.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

GainTable parse_gain_table(std::string_view text, const std::string& name) {
    GainTable t;
    int line_number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed_field(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank and comment lines are skipped, so that a message gives the line's
        // place in the file.
        ++line_number;
        if (line.empty() || line.starts_with('#')) continue;
        // A header is skipped on the very first line only; below a comment it is taken for a row.
        if (line_number == 1 && line.starts_with("frequency_mhz")) continue;
        const std::string where = name + " line " + std::to_string(line_number) + ": ";
        const std::size_t comma = line.find(',');
        const bool two = comma != std::string_view::npos;
        const std::optional<double> f = two ? number_field(line.substr(0, comma)) : std::nullopt;
        const std::optional<double> g = two ? number_field(line.substr(comma + 1)) : std::nullopt;
        if (!f || !g) {
            throw PlotError{where + "expected frequency_mhz,gain_dbi: '" + std::string(line) + "'"};
        }
        // Equal frequencies are refused too, which keeps the divisor in table_gain above zero.
        if (!t.frequency_mhz.empty() && *f <= t.frequency_mhz.back())
            throw PlotError{where + "the frequencies must ascend"};
        t.frequency_mhz.push_back(*f);
        t.gain_dbi.push_back(*g);
    }
    if (t.frequency_mhz.empty()) throw PlotError{name + ": no rows of frequency_mhz,gain_dbi"};
    return t;
}

// The table must hold at least one row, as parse_gain_table ensures: front() and back() are read
// at once.
double table_gain(const GainTable& t, double f, const std::string& name) {
    const auto& x = t.frequency_mhz;
    if (f < x.front() || f > x.back()) {
        throw PlotError{short_decimal(f) + " MHz is outside the reference's gain table " + name +
                        " (" + short_decimal(x.front()) + " to " + short_decimal(x.back()) +
                        " MHz)"};
    }
    // Stops at the last row below f, or at row 0. With rows of 100 MHz, 5 dBi and 200 MHz, 7 dBi,
    // f = 150 gives i = 0, w = 0.5 and 6 dBi; f = 200 also stays at i = 0, with w = 1 and 7 dBi.
    std::size_t i = 0;
    while (i + 1 < x.size() && x[i + 1] < f) ++i;
    // A table of one row returns here, before x[i + 1] would be read past its end.
    if (x[i] == f || i + 1 == x.size()) return t.gain_dbi[i];
    const double w = (f - x[i]) / (x[i + 1] - x[i]);
    return t.gain_dbi[i] + w * (t.gain_dbi[i + 1] - t.gain_dbi[i]);
}

std::vector<double> peak_levels(const kolva::MeasuredLevels& m) {
    std::vector<double> peaks;
    // Both spans end after the first angle_series values, so whatever follows them has no part in
    // the peak.
    const std::span<const double> angles(m.angle_deg.data(), m.angle_series);
    for (std::size_t j = 0; j < m.frequency_mhz.size(); ++j) {
        const kolva_pattern::Figures f = kolva_pattern::figures(
            angles, std::span(m.received[j].data(), m.angle_series), m.frequency_mhz[j]);
        // NaN holds the place of a frequency without a peak, so that peaks[j] still belongs to
        // frequency_mhz[j].
        peaks.push_back(f.peak_db ? *f.peak_db : NAN);
    }
    return peaks;
}

kolva::MeasuredLevels measured_levels(const std::filesystem::path& dir) {
    kolva::MeasuredReading r = kolva::read_measured(dir);
    if (!r.levels) throw PlotError{dir.string() + ": " + r.message};
    if (r.levels->angle_series == 0) throw PlotError{dir.string() + ": no angle file"};
    // The levels sit inside the optional, so a plain return would copy them.
    return std::move(*r.levels);
}

GainReference read_gain_reference(const std::string& directory, const std::string& table) {
    GainReference g;
    g.directory = directory;
    g.table_name = table;
    // Its levels come from its measurement files: a CMPLXAMP.TXT has them
    // divided out.
    std::error_code ec;
    // With an error_code this does not throw: a path that cannot be examined gets the same message
    // as one that is no directory.
    if (!std::filesystem::is_directory(directory, ec)) {
        throw PlotError{"--gain-reference: " + directory +
                        " is not an antenna directory; the gain needs the reference's directory, "
                        "whose measurement files hold the received level"};
    }
    g.levels = measured_levels(directory);
    g.peak_db = peak_levels(g.levels);
    // Read as CMPLXAMP.TXT is: a FIFO or a device is refused, never waited
    // on or read without end. A gain table of a few hundred rows is far below
    // the limit.
    constexpr std::size_t table_limit = 1 << 20;
    // One byte more than allowed is asked for: a file of exactly 1,048,576 bytes passes, and a
    // longer one shows itself by its 1,048,577th byte without being read whole.
    const std::string text = read_input_file(table, table_limit + 1);
    if (text.size() > table_limit) {
        throw PlotError{table + ": larger than 1 MiB: not a reference's gain table"};
    }
    g.table = parse_gain_table(text, table);
    return g;
}

std::vector<FrequencyGain> gain_at_each_frequency(const kolva::MeasuredLevels& aut,
                                                  const GainReference& ref) {
    const std::vector<double> aut_peak = peak_levels(aut);
    std::vector<FrequencyGain> gain(aut.frequency_mhz.size());
    for (std::size_t j = 0; j < aut.frequency_mhz.size(); ++j) {
        const double f = aut.frequency_mhz[j];
        // The frequencies must be equal as doubles, with no tolerance; r then serves as the index
        // into peak_db as well.
        std::size_t r = 0;
        while (r < ref.levels.frequency_mhz.size() && ref.levels.frequency_mhz[r] != f) ++r;
        if (r == ref.levels.frequency_mhz.size()) {
            gain[j].fault = short_decimal(f) + " MHz is not a frequency of the reference " +
                            ref.directory + ": both must be measured at the same frequencies";
            continue;
        }
        // Caught here, a frequency outside the table spoils its own entry only, and the loop goes
        // on.
        try {
            // A table gain of 6 dBi with peaks of -40 dB and -43 dB gives 6 - 40 + 43 = 9 dBi.
            gain[j].dbi = table_gain(ref.table, f, ref.table_name) + aut_peak[j] - ref.peak_db[r];
        } catch (const PlotError& e) {
            gain[j].fault = e.text;
        }
    }
    return gain;
}

std::vector<double> substitution_gain(const kolva::MeasuredLevels& aut, const GainReference& ref) {
    std::vector<double> gain;
    for (const FrequencyGain& g : gain_at_each_frequency(aut, ref)) {
        if (!g.fault.empty()) throw PlotError{g.fault};
        gain.push_back(g.dbi);
    }
    return gain;
}

std::string with_gain_columns(std::string_view figures_csv, const std::vector<double>& gain) {
    std::string s;
    std::size_t row = 0;
    while (!figures_csv.empty()) {
        const std::size_t end = figures_csv.find('\n');
        s += figures_csv.substr(0, end);
        figures_csv.remove_prefix(end == std::string_view::npos ? figures_csv.size() : end + 1);
        if (row == 0) {
            s += ",gain_dbi,gain_dbd";
        } else if (row - 1 < gain.size() && std::isfinite(gain[row - 1])) {
            s += ',';
            append_fixed(s, gain[row - 1], 3);
            s += ',';
            append_fixed(s, gain[row - 1] - dipole_dbi, 3);
        } else {
            // Two empty cells keep the columns aligned where the gain is not finite or the vector
            // has run out.
            s += ",,";
        }
        s += '\n';
        ++row;
    }
    return s;
}

} // namespace kolva_plot
