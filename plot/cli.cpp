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

#include "plot/cmplxamp_file.hpp"
#include "plot/input_file.hpp"
#include "plot/levels.hpp"
#include "plot/output_folder.hpp"
#include "plot/plot_error.hpp"
#include "plot/plots.hpp"
#include "str/ascii.hpp"

namespace kolva_plot {

namespace {

namespace fs = std::filesystem;

constexpr char usage_text[] =
    "Usage: kolva-plot [OPTIONS] DIR-or-FILE\n"
    "\n"
    "Plots CMPLXAMP.TXT, the complex amplitude file that kolva writes into an\n"
    "antenna directory: per frequency an SVG polar plot of the pattern (the angle\n"
    "series) and, when the file holds height series, an SVG height-gain plot,\n"
    "with an index.html that shows them all.\n"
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
    "  --csv FILE        also write every value as one CSV table to FILE, or to\n"
    "                    standard output for -\n"
    "  --no-plots        write no plots and no index.html; with --csv, only the\n"
    "                    table, without it, only check the file\n"
    "  -h, --help        show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when done, 1 when the input cannot be read or is malformed\n"
    "or the output cannot be written, 2 for a wrong command line.\n";

struct Options {
    std::string input;
    std::optional<std::string> output;
    std::optional<std::string> csv;
    double floor_db = default_floor_db;
    bool plots = true;
};

struct UsageError {
    std::string text;
};

double parse_floor(const std::string& text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v >= 0 ||
        v < -100) {
        throw UsageError{"--floor: expected a level below 0 dB, down to -100, such as -40: '" +
                         text + "'"};
    }
    return v;
}

Options parse(const std::vector<std::string>& args, bool& help, bool& version) {
    Options o;
    std::vector<std::string> inputs;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_end || a == "-" || !a.starts_with("-")) {
            inputs.push_back(a);
            continue;
        }
        // An option with its value in the next argument, or after "=".
        const auto value = [&](std::string_view name) -> std::optional<std::string> {
            if (a == name) {
                if (i + 1 >= args.size()) throw UsageError{std::string(name) + ": needs a value"};
                return args[++i];
            }
            if (name.starts_with("--") && a.starts_with(std::string(name) + "=")) {
                return a.substr(name.size() + 1);
            }
            return std::nullopt;
        };
        if (a == "--") {
            options_end = true;
        } else if (a == "-h" || a == "--help") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--no-plots") {
            o.plots = false;
        } else if (auto out = value("-o"); out) {
            o.output = *out;
        } else if (auto output = value("--output"); output) {
            o.output = *output;
        } else if (auto csv = value("--csv"); csv) {
            o.csv = *csv;
        } else if (auto floor = value("--floor"); floor) {
            o.floor_db = parse_floor(*floor);
        } else {
            throw UsageError{"unknown option '" + a + "'"};
        }
    }
    if (help || version) return o;
    if (inputs.empty()) throw UsageError{"no antenna directory or CMPLXAMP.TXT given"};
    if (inputs.size() > 1) throw UsageError{"more than one input given: '" + inputs[1] + "'"};
    o.input = inputs[0];
    if (o.output && o.output->empty()) throw UsageError{"--output: empty folder name"};
    if (o.csv && o.csv->empty()) throw UsageError{"--csv: empty file name"};
    return o;
}

bool is_cmplxamp_name(std::string_view name) {
    constexpr std::string_view wanted = "CMPLXAMP.TXT";
    return name.size() == wanted.size() &&
           std::equal(name.begin(), name.end(), wanted.begin(),
                      [](char a, char b) { return kolva::upper_ascii(a) == b; });
}

// The CMPLXAMP.TXT of an antenna directory: the exact name, else the first
// in byte order of the names that differ from it in letter case only. A
// regular file wins over anything else of such a name; when there is none,
// the first name is taken all the same, so that the read says what it is.
fs::path find_in_directory(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_regular_file(dir / "CMPLXAMP.TXT", ec)) return dir / "CMPLXAMP.TXT";
    std::vector<std::string> files, others;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_cmplxamp_name(name)) continue;
        std::error_code file_ec;
        (fs::is_regular_file(it->path(), file_ec) ? files : others).push_back(name);
    }
    if (ec) throw PlotError{dir.string() + ": cannot list the directory: " + ec.message()};
    std::vector<std::string>& names = files.empty() ? others : files;
    if (names.empty()) {
        throw PlotError{dir.string() + ": no CMPLXAMP.TXT in this directory (kolva writes it " +
                        "there at the end of a successful run)"};
    }
    std::sort(names.begin(), names.end());
    return dir / names.front();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) throw PlotError{path.string() + ": cannot write: " + std::strerror(errno)};
}

int run(const Options& o, std::ostream& out, std::ostream& err) {
    const fs::path input = o.input;
    std::error_code ec;
    const fs::file_status status = fs::status(input, ec);
    if (!fs::exists(status)) throw PlotError{o.input + ": no such file or directory"};
    const bool is_dir = fs::is_directory(status);
    const fs::path path = is_dir ? find_in_directory(input) : input;

    std::string error;
    const std::optional<ComplexAmplitudeFile> file =
        read_cmplxamp(read_input_file(path.string()), error);
    if (!file) {
        // "CMPLXAMP.TXT record 7, ..." names the file by its path.
        const std::string prefix = "CMPLXAMP.TXT ";
        if (error.starts_with(prefix)) error = path.string() + " " + error.substr(prefix.size());
        throw PlotError{error};
    }

    // The report goes where the table does not.
    std::ostream& report = o.csv && *o.csv == "-" ? err : out;
    const std::size_t angles = angle_series_count(*file);
    report << "Read " << path.string() << ": " << file->series_count() << " series (" << angles
           << " angle, " << file->series_count() - angles << " height) at "
           << file->frequency_count() << " frequencies\n";

    std::string index;
    if (o.plots) {
        // The default folder is a name in the antenna directory (or here):
        // a link planted under that name is not followed.
        const OutputFolder folder(o.output ? fs::path(*o.output)
                                  : is_dir ? input / "plots"
                                           : fs::path("kolva-plots"),
                                  o.output.has_value());
        const bool heights = has_height_series(*file);
        for (std::size_t j = 0; j < file->frequency_count(); ++j) {
            folder.write(polar_file_name(*file, j), polar_svg(*file, j, o.floor_db));
            if (heights) {
                folder.write(height_gain_file_name(*file, j),
                             height_gain_svg(*file, j, o.floor_db));
            }
        }
        folder.write("index.html", index_html(*file));
        const std::size_t f = file->frequency_count();
        report << "Wrote " << f << (f == 1 ? " polar plot" : " polar plots");
        if (heights)
            report << " and " << f << (f == 1 ? " height-gain plot" : " height-gain plots");
        report << "\n";
        index = folder.path_of("index.html").string();
    }
    // The table last, so that it may go into the new folder.
    if (o.csv) {
        const std::string table = csv_table(*file);
        if (*o.csv == "-") {
            out << table;
        } else {
            write_bytes(*o.csv, table);
            report << "Wrote the table to " << *o.csv << "\n";
        }
    }
    if (!index.empty()) report << "Index: " << index << "\n";
    return 0;
}

} // namespace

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
        err << "kolva-plot: out of memory\n";
    } catch (const std::exception& e) {
        err << "kolva-plot: " << e.what() << "\n";
    }
    return 1;
}

} // namespace kolva_plot
