#include "plot/cli.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <system_error>

#include "plot/analysis.hpp"
#include "plot/cmplxamp_file.hpp"
#include "plot/cmplxamp_lookup.hpp"
#include "plot/compare.hpp"
#include "plot/drawn_files.hpp"
#include "plot/gain.hpp"
#include "plot/input_file.hpp"
#include "plot/levels.hpp"
#include "plot/options.hpp"
#include "plot/output_folder.hpp"
#include "plot/plot_error.hpp"
#include "plot/plots.hpp"
#include "plot/report_page.hpp"
#include "plot/report_plots.hpp"

namespace kolva_plot {

namespace {

namespace fs = std::filesystem;

constexpr char usage_text[] =
    "Usage: kolva-plot [OPTIONS] DIR-or-FILE\n"
    "\n"
    "Writes the measurement report of CMPLXAMP.TXT, the complex amplitude file\n"
    "that kolva writes into an antenna directory: the figures of every frequency\n"
    "(peak, beamwidths, front-to-back ratio, null, ripple, phase centre), and as\n"
    "SVG plots the pattern and the phase of every frequency, all patterns on one\n"
    "plot, the figures against frequency and, when the file holds height\n"
    "series, the height gain; index.html shows them all, with the figures\n"
    "table, beside figures.csv and values.csv.\n"
    "\n"
    "  DIR-or-FILE       an antenna directory, whose CMPLXAMP.TXT is read (the\n"
    "                    name in any letter case), or the file itself\n"
    "\n"
    "Options:\n"
    "  -o, --output DIR  folder for the plots and index.html, made if missing\n"
    "                    (default: DIR/plots for a directory, ./kolva-plots for\n"
    "                    a file)\n"
    "  --floor DB        lowest level shown, in dB relative to the maximum of\n"
    "                    the pattern: below 0, down to -100 (default -40)\n"
    "  --figures FILE    also write the figures as one CSV table to FILE, or to\n"
    "                    standard output for -\n"
    "  --csv FILE        also write every value as one CSV table to FILE, or to\n"
    "                    standard output for -\n"
    "  --compare OTHER   compare with a second measurement (a directory or its\n"
    "                    CMPLXAMP.TXT): the frequencies and angles both hold; the\n"
    "                    received levels when both are directories, else each\n"
    "                    relative to its own peak; differences are this\n"
    "                    measurement less OTHER\n"
    "  --gain-reference REFDIR  with --reference-gain TABLE.csv: the gain by\n"
    "                    substitution against the reference antenna measured\n"
    "                    in REFDIR, whose gain TABLE.csv gives (frequency_mhz,\n"
    "                    gain_dbi); adds gain_dbi and gain_dbd to the figures\n"
    "  --reference-gain TABLE.csv  the reference antenna's gain table\n"
    "  --no-plots        write no plots and no index.html; with --csv or\n"
    "                    --figures, only the tables, without them, only check\n"
    "                    the file\n"
    "  -h, --help        show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when done, 1 when the input cannot be read or is malformed,\n"
    "the two measurements have nothing in common or the output cannot be\n"
    "written, 2 for a wrong command line.\n";

struct Options {
    std::string input;
    std::optional<std::string> output;
    std::optional<std::string> csv;
    std::optional<std::string> figures;
    std::optional<std::string> compare;
    std::optional<std::string> gain_reference, reference_gain;
    double floor_db = default_floor_db;
    bool plots = true;
};

double parse_floor(const std::string& text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character that does not fit, so the end is checked too:
    // "-40dB" is refused. It also reads "nan" and "inf". A NaN would pass both range comparisons,
    // which is why isfinite is needed.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v >= 0 ||
        v < -100) {
        throw UsageError{"--floor: expected a level below 0 dB, down to -100, such as -40: '" +
                         text + "'"};
    }
    return v;
}

// Every option of kolva-plot, and what giving it does.
std::vector<Option> option_table(Options& o, bool& help, bool& version) {
    const auto keep = [](std::optional<std::string>& place) {
        return [&place](const std::string& value) { place = value; };
    };
    return {
        {{"-h", "--help"}, OptionValue::none, [&help](const std::string&) { help = true; }},
        {{"--version"}, OptionValue::none, [&version](const std::string&) { version = true; }},
        {{"--no-plots"}, OptionValue::none, [&o](const std::string&) { o.plots = false; }},
        {{"-o", "--output"}, OptionValue::required, keep(o.output)},
        {{"--csv"}, OptionValue::required, keep(o.csv)},
        {{"--figures"}, OptionValue::required, keep(o.figures)},
        {{"--compare"}, OptionValue::required, keep(o.compare)},
        {{"--gain-reference"}, OptionValue::required, keep(o.gain_reference)},
        {{"--reference-gain"}, OptionValue::required, keep(o.reference_gain)},
        {{"--floor"},
         OptionValue::required,
         [&o](const std::string& value) { o.floor_db = parse_floor(value); }},
    };
}

Options parse(const std::vector<std::string>& args, bool& help, bool& version) {
    Options o;
    const std::vector<std::string> inputs = read_options(args, option_table(o, help, version));
    if (help || version) return o;
    if (inputs.empty()) throw UsageError{"no antenna directory or CMPLXAMP.TXT given"};
    if (inputs.size() > 1) throw UsageError{"more than one input given: '" + inputs[1] + "'"};
    o.input = inputs[0];
    if (o.output && o.output->empty()) throw UsageError{"--output: empty folder name"};
    if (o.csv && o.csv->empty()) throw UsageError{"--csv: empty file name"};
    if (o.figures && o.figures->empty()) throw UsageError{"--figures: empty file name"};
    if (o.compare && o.compare->empty()) throw UsageError{"--compare: empty name"};
    if (o.gain_reference.has_value() != o.reference_gain.has_value())
        throw UsageError{"--gain-reference and --reference-gain go together"};
    if (o.csv && o.figures && *o.csv == "-" && *o.figures == "-") {
        throw UsageError{"--csv - and --figures -: only one table can go to standard output"};
    }
    return o;
}

// A path as the messages show it: with the host's own separator throughout
// (a path typed with '/' on Windows, where the program joins with '\\').
std::string shown_path(const std::string& typed) {
    fs::path p(typed);
    p.make_preferred();
    return p.string();
}

// A measurement named on the command line: a directory, whose CMPLXAMP.TXT
// is read, or the file itself.
struct Measurement {
    fs::path path; // of the file read
    bool is_dir = false;
    ComplexAmplitudeFile file;
};

Measurement read_measurement(const std::string& name, std::ostream& err) {
    const fs::path input = name;
    std::error_code ec;
    const fs::file_status status = fs::status(input, ec);
    if (!fs::exists(status)) throw PlotError{name + ": no such file or directory"};
    Measurement m;
    m.is_dir = fs::is_directory(status);
    m.path = m.is_dir ? cmplxamp_in(input) : input;
    m.path.make_preferred();

    std::string error;
    std::optional<ComplexAmplitudeFile> file =
        read_cmplxamp(read_input_file(m.path.string()), error);
    if (!file) {
        // "CMPLXAMP.TXT record 7, ..." names the file by its path.
        const std::string prefix = "CMPLXAMP.TXT ";
        if (error.starts_with(prefix)) error = m.path.string() + " " + error.substr(prefix.size());
        throw PlotError{error};
    }
    if (file->lf_line_ends) {
        err << "kolva-plot: " << m.path.string()
            << ": the records end by a line feed alone, not by CR LF as kolva writes them; "
               "read all the same\n";
    }
    m.file = std::move(*file);
    return m;
}

// The gain by substitution when asked for, added to the figures table;
// settled before anything is written.
std::vector<double> gain_of(const Options& o, const Measurement& m, std::string& figures_table,
                            std::ostream& report) {
    if (!o.gain_reference) return {};
    if (!m.is_dir) {
        throw PlotError{"--gain-reference: " + o.input +
                        " is a file; the gain needs the antenna directory, whose measurement "
                        "files hold the received level"};
    }
    const GainReference ref = read_gain_reference(*o.gain_reference, *o.reference_gain);
    std::vector<double> gain = substitution_gain(measured_levels(o.input), ref);
    figures_table = with_gain_columns(figures_table, gain);
    report << "Gain by substitution against " << *o.gain_reference << " (" << *o.reference_gain
           << ")\n";
    return gain;
}

// Two antenna directories are compared at their received levels, so that a
// change of level shows; with a file on either side, or measurement files
// that cannot be read, each side relative to its own peak.
Comparison compare_levels(const Measurement& first, const std::string& first_name,
                          const Measurement& second, const std::string& second_name,
                          std::ostream& err) {
    if (first.is_dir && second.is_dir) {
        const kolva::MeasuredReading a = kolva::read_measured(first_name);
        const kolva::MeasuredReading b = kolva::read_measured(second_name);
        if (a.levels && b.levels) {
            Comparison c = compare(at_received_level(first.file, *a.levels, first_name),
                                   at_received_level(second.file, *b.levels, second_name));
            c.absolute = true;
            return c;
        }
        err << "kolva-plot: "
            << (a.levels ? second_name + ": " + b.message : first_name + ": " + a.message)
            << ": compared relative to each side's peak\n";
    }
    Comparison c = compare(first.file, second.file);
    each_to_its_peak(c);
    return c;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What a run settles before it writes anything: the figures, the tables it
// writes, the gain and the comparison.
struct Settled {
    std::vector<kolva_pattern::Figures> figures;
    std::string values_table, figures_table;
    std::vector<double> gain;
    std::optional<Comparison> comparison;
    std::vector<kolva_pattern::Figures> first_figures, second_figures;
};

// The comparison is settled before anything is written: with nothing in
// common there is no report to write.
void settle_comparison(const Options& o, const Measurement& m, Settled& s, std::ostream& report,
                       std::ostream& err) {
    const Measurement other = read_measurement(*o.compare, err);
    s.comparison = compare_levels(m, o.input, other, *o.compare, err);
    const Comparison& c = *s.comparison;
    if (const std::string line = one_sided_line(c, o.input, *o.compare); !line.empty()) {
        err << "kolva-plot: " << line << "\n";
    }
    if (c.empty()) {
        throw PlotError{"nothing in common with " + *o.compare +
                        ": no frequency or no angle of the angle series is in both"};
    }
    s.first_figures = file_figures(c.first);
    s.second_figures = file_figures(c.second);
    report << "Compared with " << other.path.string() << ": "
           << plural(c.first.frequency_count(), "frequency", "frequencies") << " at "
           << plural(c.first.series_count(), "angle", "angles") << "\n";
}

Settled settle(const Options& o, const Measurement& m, std::ostream& report, std::ostream& err) {
    const ComplexAmplitudeFile& file = m.file;
    const std::size_t angles = angle_series_count(file);
    report << "Read " << m.path.string() << ": " << file.series_count() << " series (" << angles
           << " angle, " << file.series_count() - angles << " height) at " << file.frequency_count()
           << " frequencies\n";
    if (const std::string line = no_data_line(file); !line.empty()) {
        err << "kolva-plot: " << line << "\n";
    }
    Settled s;
    s.figures = file_figures(file);
    for (const std::string& line : figures_notes(file, s.figures)) {
        err << "kolva-plot: " << line << "\n";
    }
    // Only the tables that are written: the values table of the largest
    // file costs more than its figures, and a run for the figures alone
    // never writes it. A report makes it beside its plots.
    if (o.csv && !o.plots) s.values_table = csv_table(file);
    if (o.plots || o.figures) s.figures_table = figures_csv(file, s.figures);
    s.gain = gain_of(o, m, s.figures_table, report);
    if (o.compare) settle_comparison(o, m, s, report, err);
    return s;
}

// The comparison's plots into the folder, and onto the page.
void add_comparison(const Options& o, const Settled& s, std::vector<Drawing>& drawings,
                    Report& page) {
    const Comparison& c = *s.comparison;
    for (std::size_t j = 0; j < c.first.frequency_count(); ++j) {
        drawings.push_back({compare_file_name(c, j), [&o, &c, j] {
                                return compare_polar_svg(c, j, o.floor_db, o.input, *o.compare);
                            }});
        drawings.push_back({difference_file_name(c, j),
                            [&o, &c, j] { return difference_svg(c, j, o.input, *o.compare); }});
    }
    page.comparison = &c;
    page.first_figures = &s.first_figures;
    page.second_figures = &s.second_figures;
    page.first_name = o.input;
    page.second_name = *o.compare;
}

// The report's page, with what it shows beside the plots.
Report page_of(const Options& o, const Measurement& m, const Settled& s) {
    Report page;
    // With forward slashes on every host, so that the page is the same
    // bytes from the same file.
    page.source = m.path.generic_string();
    if (m.is_dir) page.parameters = read_antenna_parameters(o.input);
    page.version = KOLVA_VERSION;
    page.file = &m.file;
    page.figures = &s.figures;
    if (o.gain_reference) {
        page.gain_dbi = &s.gain;
        page.gain_reference = *o.gain_reference;
    }
    page.figures_csv = "figures.csv";
    page.values_csv = "values.csv";
    return page;
}

// What the plots line of the report says was written.
std::string plots_written(const ComplexAmplitudeFile& file, const Settled& s) {
    const bool heights = has_height_series(file);
    const std::size_t f = file.frequency_count();
    std::string wrote = "Wrote " + std::to_string(f) + " polar" + (heights ? ", " : " and ") +
                        std::to_string(f) + " phase" +
                        (heights ? " and " + std::to_string(f) + " height-gain" : "") +
                        (f == 1 ? " plot" : " plots");
    if (f > 0) wrote += ", the overlay and 4 plots of the figures against frequency";
    if (s.comparison) {
        const std::size_t c = s.comparison->first.frequency_count();
        wrote += "; " + std::to_string(c) + " comparison and " + std::to_string(c) +
                 (c == 1 ? " difference plot" : " difference plots");
    }
    return wrote;
}

// Each frequency's plots, drawn when their turn comes.
void add_frequency_plots(const Options& o, const ComplexAmplitudeFile& file, const Settled& s,
                         std::vector<Drawing>& drawings) {
    const bool heights = has_height_series(file);
    for (std::size_t j = 0; j < file.frequency_count(); ++j) {
        const kolva_pattern::Figures* f = &s.figures[j];
        const double floor = o.floor_db;
        drawings.push_back({polar_file_name(file, j),
                            [&file, j, floor, f] { return polar_svg(file, j, floor, *f); }});
        drawings.push_back(
            {phase_file_name(file, j), [&file, j, f] { return phase_svg(file, j, *f); }});
        if (heights) {
            drawings.push_back({height_gain_file_name(file, j),
                                [&file, j, floor] { return height_gain_svg(file, j, floor); }});
        }
    }
}

// Every plot and the page into the folder; the path of the page.
std::string write_plots(const Options& o, const Measurement& m, Settled& s, StagedFiles& files) {
    const ComplexAmplitudeFile& file = m.file;
    // The default folder is a name in the antenna directory (or here): a
    // link planted under that name is not followed.
    const OutputFolder folder(o.output   ? fs::path(*o.output)
                              : m.is_dir ? fs::path(o.input) / "plots"
                                         : fs::path("kolva-plots"),
                              o.output.has_value(), files);
    Report page = page_of(o, m, s);
    // The longest drawings first, so that none is left to draw alone at
    // the end: the values table, then the overlay.
    std::vector<Drawing> drawings{{page.values_csv, [&file, &s] {
                                       s.values_table = csv_table(file);
                                       return s.values_table;
                                   }}};
    std::vector<FigurePlot> figure_lines;
    if (file.frequency_count() > 0) {
        drawings.push_back(
            {overlay_file_name, [&] { return overlay_svg(file, o.floor_db, s.figures); }});
        figure_lines = figure_plots(file, s.figures);
        for (const FigurePlot& p : figure_lines) {
            drawings.push_back({figure_plot_file_name(p), {}, p.svg});
            page.figure_plot_files.push_back(figure_plot_file_name(p));
        }
    }
    add_frequency_plots(o, file, s, drawings);
    if (s.comparison) add_comparison(o, s, drawings, page);
    drawings.push_back({page.figures_csv, {}, s.figures_table});
    // In a folder whose files are replaced one by one the page comes last,
    // so that a reader who sees the new page finds the new plots; a folder
    // that appears whole begins it with the longest.
    drawings.push_back({"index.html", [&page] { return report_html(page); }});
    if (folder.staged_whole())
        std::rotate(drawings.begin() + 1, drawings.end() - 1, drawings.end());
    write_drawings(folder, drawings);
    return folder.path_of("index.html").string();
}

int run(const Options& o, std::ostream& out, std::ostream& err) {
    const Measurement m = read_measurement(o.input, err);
    // The report goes where no table does.
    const bool table_out = (o.csv && *o.csv == "-") || (o.figures && *o.figures == "-");
    std::ostream& report = table_out ? err : out;
    Settled s = settle(o, m, report, err);

    // Every file of the run is staged, and put in place with the others
    // once all are written: a run that fails leaves no file it began.
    StagedFiles files;
    const std::string index = o.plots ? write_plots(o, m, s, files) : std::string();
    // The tables after the plots, so that they may go into the new folder.
    const auto stage = [&](const std::optional<std::string>& name, const std::string& bytes) {
        if (name && *name != "-") files.add_file(shown_path(*name), bytes);
    };
    stage(o.csv, s.values_table);
    stage(o.figures, s.figures_table);
    files.commit();

    if (o.plots) report << plots_written(m.file, s) << "\n";
    const auto table = [&](const std::optional<std::string>& name, const std::string& bytes,
                           const char* what) {
        if (!name) return;
        if (*name == "-") {
            out << bytes;
        } else {
            report << "Wrote " << what << " to " << shown_path(*name) << "\n";
        }
    };
    table(o.csv, s.values_table, "the table");
    table(o.figures, s.figures_table, "the figures");
    if (!index.empty()) report << "Index: " << index << "\n";
    return 0;
}

} // namespace

// The entry point of the command. It returns the exit status and turns the exceptions caught below
// into messages that begin with the program's name.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool help = false;
    bool version = false;
    Options options;
    try {
        options = parse(args, help, version);
    } catch (const UsageError& e) {
        err << "kolva-plot: " << e.text << "\nTry 'kolva-plot --help' for more information.\n";
        return 2;
    }
    // Help is tested first, so it wins when both --help and --version are given.
    if (help) {
        out << usage_text;
        return 0;
    }
    if (version) {
        out << "kolva-plot " << KOLVA_VERSION << "\n";
        return 0;
    }
    try {
        return run(options, out, err);
    } catch (const PlotError& e) {
        err << "kolva-plot: " << e.text << "\n";
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, from which bad_alloc derives; the other way round this
        // message would not be reached.
        err << "kolva-plot: out of memory\n";
    } catch (const std::exception& e) {
        err << "kolva-plot: " << e.what() << "\n";
    }
    // Reached only from the handlers above, since a run that succeeds has already returned.
    return 1;
}

} // namespace kolva_plot
