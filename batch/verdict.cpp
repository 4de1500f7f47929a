/*
 * Turns the result of a unit into rows of pass or fail, and the rows of a batch into CSV text. A
 * run that ended ok has its figures table split again and each row tested against the limits;
 * another run gets rows that carry its words in place of figures. Faults of the whole unit are
 * added last, on top of what the rows already say. The column list given to judge must be the one
 * given to summary_csv, since figures are matched to their headings by position alone.
 */
#include "batch/verdict.hpp"

#include <algorithm>
#include <charconv>

#include "batch/csv.hpp"
#include "plot/analysis.hpp"
#include "plot/gain.hpp"
#include "plot/text.hpp"

namespace kolva_batch {

namespace {

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

Table table_of(std::string_view csv) {
    Table t;
    for (const std::string_view line : csv_lines(csv)) {
        if (t.header.empty()) {
            t.header = csv_fields(line);
        } else if (!line.empty()) {
            t.rows.push_back(csv_fields(line));
        }
    }
    return t;
}

// A column the header lacks and a row too short to reach it both give an empty string, which
// judged_row reports as missing.
std::string field_named(const Table& t, const std::vector<std::string>& row,
                        const std::string& name) {
    const auto at = std::find(t.header.begin(), t.header.end(), name);
    const auto i = static_cast<std::size_t>(at - t.header.begin());
    return at == t.header.end() || i >= row.size() ? std::string() : row[i];
}

// Limits look up their figure in the table itself, so one on a figure outside `columns` still
// counts. A frequency that is no number is taken as 0 when choosing limits.
SummaryRow judged_row(const Table& t, const std::vector<std::string>& row,
                      const std::vector<Limit>& limits, const std::vector<std::string>& columns) {
    SummaryRow s;
    s.frequency_mhz = field_named(t, row, "frequency_mhz");
    for (const std::string& c : columns) s.figures.push_back(field_named(t, row, c));
    const double f = figure_value(s.frequency_mhz).value_or(0);
    for (const Limit& l : limits) {
        if (!l.applies_at(f)) continue;
        const std::string field = field_named(t, row, l.figure);
        if (l.holds(figure_value(field))) continue;
        if (!s.failed.empty()) s.failed += "; ";
        s.failed += l.text() + ": " + (field.empty() ? "missing" : field);
    }
    s.pass = s.failed.empty();
    return s;
}

} // namespace

// Writing an empty table yields just the header, so the names and their order follow the writer of
// the figures.
std::vector<std::string> figure_columns(bool gain) {
    std::string header = kolva_plot::figures_csv({}, {});
    if (gain) header = kolva_plot::with_gain_columns(header, {});
    std::vector<std::string> columns = csv_fields(csv_lines(header).front());
    columns.erase(columns.begin()); // frequency_mhz
    return columns;
}

std::optional<double> figure_value(const std::string& field) {
    if (field.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    // The whole field must be a number: "1.5x" stops at the x and counts as absent, as does a
    // value out of range.
    if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return v;
}

UnitVerdict judge(const std::string& directory, const UnitResult& result,
                  const std::vector<Limit>& limits, const std::vector<std::string>& columns) {
    UnitVerdict u;
    u.directory = directory;
    u.status = result.status;
    if (result.status == "ok") {
        const Table t = table_of(result.figures_csv);
        for (const auto& row : t.rows) {
            u.rows.push_back(judged_row(t, row, limits, columns));
            const std::size_t i = u.rows.size() - 1;
            // gain_faults runs parallel to the table's rows but may be shorter, or empty when no
            // gain was asked.
            if (i >= result.gain_faults.size() || result.gain_faults[i].empty()) continue;
            SummaryRow& s = u.rows.back();
            s.failed = result.gain_faults[i] + (s.failed.empty() ? "" : "; " + s.failed);
            s.pass = false;
        }
    } else {
        for (const double f : result.frequencies_mhz) {
            SummaryRow s;
            s.frequency_mhz = kolva_plot::short_decimal(f);
            u.rows.push_back(s);
        }
        // A run that read nothing still needs a row to carry its words.
        if (u.rows.empty()) u.rows.emplace_back();
        for (SummaryRow& s : u.rows) {
            s.figures.assign(columns.size(), "");
            s.failed = result.words;
        }
    }
    // An ok run whose figures could not be read has no rows; this one starts as a pass and takes
    // the fault below.
    if (u.rows.empty()) u.rows.push_back({"", std::vector<std::string>(columns.size()), true, ""});
    // What failed for the whole unit, besides its run and its limits.
    for (const std::string* fault : {&result.gain_error, &result.after_run_fault}) {
        if (fault->empty()) continue;
        for (SummaryRow& s : u.rows) {
            s.failed = s.failed.empty() ? *fault : s.failed + "; " + *fault;
            s.pass = false;
        }
    }
    u.pass = std::all_of(u.rows.begin(), u.rows.end(), [](const SummaryRow& s) { return s.pass; });
    return u;
}

std::string summary_csv(const std::vector<UnitVerdict>& units,
                        const std::vector<std::string>& columns) {
    std::string s = "directory,status,frequency_mhz";
    for (const std::string& c : columns) s += "," + c;
    s += ",verdict,failed\n";
    for (const UnitVerdict& u : units) {
        for (const SummaryRow& r : u.rows) {
            s += csv_field(u.directory) + "," + u.status + "," + r.frequency_mhz;
            for (const std::string& f : r.figures) s += "," + f;
            // The std::string is needed because two character pointers cannot be added.
            s += std::string(",") + (r.pass ? "pass" : "fail") + "," + csv_field(r.failed) + "\n";
        }
    }
    return s;
}

} // namespace kolva_batch
