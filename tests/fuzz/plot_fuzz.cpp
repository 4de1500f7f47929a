// kolva-plot on any bytes: the CMPLXAMP.TXT reader, the plots and the page,
// and the output folder, run in-process on a file written from the input.
//
// An input that begins with "G" is not the file itself but the makings of a
// well-formed one (so that most inputs reach the plots): after the "G", one
// byte each for the number of series (0 to 40), of frequencies (0 to 6, none
// without series), of name characters (0 to 68) and for the floor, then the
// name's bytes, as they come, then two bytes per number for the frequencies,
// the complex amplitudes, the angles and the heights, in the file's order
// (missing bytes are zeros). Any other input is the file.
//
// Each run has a folder of its own holding the file, a folder "outside" with
// a file that nothing may change, and the output folder, in which links to
// that file are planted under the names of the page and the first plot.
// After the run:
//   - the status is 0, or 1 with one short line of message;
//   - on 0, the output folder holds exactly the page, the plots the file
//     asks for and the two tables, regular files all, the page and the plots
//     each well-formed XML (by libxml2); the messages are notes only;
//   - no temporary file is left, and nothing outside the output folder has
//     changed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../plot/well_formed.hpp"
#include "fuzz_support.hpp"
#include "plot/analysis.hpp"
#include "plot/cli.hpp"
#include "plot/cmplxamp_file.hpp"
#include "plot/plots.hpp"
#include "plot/report_plots.hpp"

namespace {

namespace fs = std::filesystem;

class Bytes {
public:
    explicit Bytes(std::string_view s) : s_(s) {}
    unsigned byte() {
        if (s_.empty()) return 0;
        const auto b = static_cast<unsigned char>(s_.front());
        s_.remove_prefix(1);
        return b;
    }
    std::string take(std::size_t n) {
        std::string t(s_.substr(0, n));
        s_.remove_prefix(t.size());
        t.resize(n, 'N');
        return t;
    }
    // A number of the file: -512 to 512 in steps of 1/64, so that all ten
    // decimals are exact.
    double number() {
        const unsigned hi = byte();
        const unsigned lo = byte();
        return static_cast<double>(static_cast<std::int16_t>(hi << 8 | lo)) / 64.0;
    }

private:
    std::string_view s_;
};

std::string number_field(double v) {
    char field[32];
    std::snprintf(field, sizeof field, "%15.10f", v);
    return field;
}

std::string count_field(std::size_t v) {
    char field[16];
    std::snprintf(field, sizeof field, "%5zu", v);
    return field;
}

struct Made {
    std::string file;
    std::string floor = "-40";
};

Made make_file(std::string_view input) {
    Made m;
    if (input.empty() || input.front() != 'G') {
        m.file = std::string(input);
        return m;
    }
    Bytes in(input.substr(1));
    const std::size_t series = in.byte() % 41;
    const std::size_t frequencies = series == 0 ? 0 : in.byte() % 7;
    const std::size_t name_length = in.byte() % 69;
    m.floor = std::to_string(-1 - static_cast<int>(in.byte() % 100));
    const std::string name = in.take(name_length);
    std::vector<std::string> records{
        count_field(series) + count_field(frequencies) + count_field(name_length), name};
    const auto five_per_record = [&](std::size_t count, bool empty_when_none, double offset) {
        if (count == 0 && empty_when_none) records.emplace_back();
        for (std::size_t i = 0; i < count; ++i) {
            if (i % 5 == 0) records.emplace_back();
            records.back() += number_field(offset + in.number());
        }
    };
    for (std::size_t j = 0; j < frequencies; ++j) {
        records.push_back(number_field(600 + in.number()) + "  MHz");
        five_per_record(2 * series, false, 0);
    }
    records.emplace_back("ANGLE VALUES:");
    five_per_record(series, true, 0);
    records.emplace_back("HEIGHT VALUES:");
    five_per_record(series, true, 0);
    for (const std::string& r : records) m.file += r + "\r\n";
    return m;
}

std::string read_file(const fs::path& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// The entries below a folder: kind and bytes (the target of a link).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_symlink()) {
            m[name] = "link " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            m[name] = "folder";
        } else {
            m[name] = "file " + read_file(e.path());
        }
    }
    return m;
}

// A snapshot less the output folder.
std::map<std::string, std::string> outside(std::map<std::string, std::string> m) {
    std::erase_if(m, [](const auto& e) { return e.first == "out" || e.first.starts_with("out/"); });
    return m;
}

struct Setup {
    fs::path base; // the file, "outside" and the output folder
};

const Setup& setup() {
    static const Setup* s = [] {
        auto* n = new Setup;
        n->base = fuzz::make_work_folder("kolva-fuzz-plot");
        fs::create_directory(n->base / "outside");
        std::FILE* f = std::fopen((n->base / "outside" / "victim").c_str(), "wb");
        if (!f || std::fputs("not to be changed\n", f) < 0 || std::fclose(f) != 0) {
            fuzz::fail("cannot write the victim file");
        }
        return n;
    }();
    return *s;
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        fuzz::fail("cannot write the input file");
    }
}

// A fresh output folder with links to the file outside planted under the
// names of the page and the first plot.
void plant_output(const Setup& s, const fs::path& out) {
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directory(out);
    const std::string victim = (s.base / "outside" / "victim").string();
    if (::symlink("../outside/victim", (out / "index.html").c_str()) != 0 ||
        ::symlink(victim.c_str(), (out / "polar-001-600MHz.svg").c_str()) != 0) {
        fuzz::fail("cannot plant the links");
    }
}

void check_messages(int status, const std::string& err) {
    fuzz::require(status == 0 || status == 1, "the status is 0 or 1", err);
    if (status == 1) {
        fuzz::require(err.starts_with("kolva-plot: ") && err.size() < 600 &&
                          err.find('\n') == err.size() - 1,
                      "a refusal is one short line", err);
        return;
    }
    // A good run may say which series hold no data, that the line ends are
    // LF alone, which frequencies' figures come from the samples and which
    // readings are suspect, one line each, and nothing else.
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        fuzz::require(line.starts_with("kolva-plot: no data in series ") ||
                          line.starts_with("kolva-plot: figures from the samples at ") ||
                          line.starts_with("kolva-plot: suspect reading in ") ||
                          line.find(": the records end by a line feed alone") != std::string::npos,
                      "a good run writes no message but its notes", err);
    }
}

// What the file asks for, from the reader alone.
std::set<std::string> expected_files(const std::string& bytes, int status, const std::string& err) {
    std::set<std::string> expected{"index.html", "figures.csv", "values.csv"};
    std::string error;
    const auto file = kolva_plot::read_cmplxamp(bytes, error);
    fuzz::require(file.has_value() == (status == 0), "the run succeeds when the file reads", err);
    if (!file) return expected;
    if (file->frequency_count() > 0) {
        expected.insert(kolva_plot::overlay_file_name);
        for (const auto& p : kolva_plot::figure_plots(*file, kolva_plot::file_figures(*file))) {
            expected.insert(kolva_plot::figure_plot_file_name(p));
        }
    }
    for (std::size_t j = 0; j < file->frequency_count(); ++j) {
        expected.insert(kolva_plot::polar_file_name(*file, j));
        expected.insert(kolva_plot::phase_file_name(*file, j));
        if (kolva_plot::has_height_series(*file)) {
            expected.insert(kolva_plot::height_gain_file_name(*file, j));
        }
    }
    return expected;
}

// The output folder: links left only where no plot replaced them.
void check_output_folder(const fs::path& out, int status, std::set<std::string> expected) {
    for (const auto& e : fs::directory_iterator(out)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink()) {
            fuzz::require(status == 1 || !expected.contains(name),
                          "a planted link is replaced by its plot", name);
            continue;
        }
        fuzz::require(status == 0 && expected.contains(name) && e.is_regular_file(),
                      "the output folder holds the page and the plots only", name);
        const std::string bytes = read_file(e.path());
        if (name.ends_with(".csv")) {
            fuzz::require(bytes.starts_with("frequency_mhz,") && bytes.ends_with("\n"),
                          "a table is a header and its lines", name);
        } else {
            const std::string why = plot_test::xml_error(bytes);
            fuzz::require(why.empty(), "every plot and the page are well-formed XML",
                          name + ": " + why);
        }
        expected.erase(name);
    }
    fuzz::require(status == 1 || expected.empty(), "every plot is written",
                  expected.empty() ? "" : *expected.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Setup& s = setup();
    const Made made = make_file(std::string_view(reinterpret_cast<const char*>(data), size));
    const fs::path out = s.base / "out";
    plant_output(s, out);
    write_file(s.base / "in.txt", made.file);
    const auto before = snapshot(s.base);

    std::ostringstream report, messages;
    const int status = kolva_plot::run_command(
        {"--floor", made.floor, "-o", out.string(), (s.base / "in.txt").string()}, report,
        messages);
    const std::string err = messages.str();
    check_messages(status, err);
    check_output_folder(out, status, expected_files(made.file, status, err));

    // Nothing outside the output folder changed.
    fuzz::require(outside(snapshot(s.base)) == outside(before),
                  "nothing outside the output folder changes");
    return 0;
}
