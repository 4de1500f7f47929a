#include "batch/unit.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/csv.hpp"
#include "batch/memory_file.hpp"
#include "kolva/driver.hpp"
#include "kolva/measured.hpp"
#include "kolva/run_ending.hpp"
#include "plot/analysis.hpp"
#include "plot/cmplxamp_file.hpp"
#include "plot/cmplxamp_lookup.hpp"
#include "plot/input_file.hpp"
#include "plot/output_folder.hpp"
#include "plot/plot_error.hpp"
#include "plot/text.hpp"
#include "textio/console_host.hpp"
#include "textio/runctl.hpp"
#include "textio/termination.hpp"
#include "textio/write_all.hpp"

namespace kolva_batch {

namespace {

namespace fs = std::filesystem;

// Enter for every pause a run can make: one per twenty of at most a hundred
// frequencies. After them the input ends, which ends a wait as well.
constexpr int most_pauses = 5;

struct Dialogue {
    kolva::RunEnding ending;
    std::string console;
};

// The operator's line and Enters come from a pipe (they fit its buffer);
// the console text goes to a file in memory, however long the echo.
Dialogue run_dialogue_on(const std::string& typed) {
    int in[2];
    const int out = memory_file("kolva-console");
    if (out < 0 || ::pipe(in) != 0) throw std::string("no pipe or memory file for the console");
    const std::string lines = typed + "\n" + std::string(most_pauses, '\n');
    if (textio::write_all(in[1], lines) != 0) throw std::string("cannot feed the console");
    ::close(in[1]);
    Dialogue d;
    {
        const auto console = std::make_unique<textio::Console>(in[0], out);
        // kolva takes over Ctrl-C for its prompt; a caller that ignores it
        // (a unit started in the background) keeps it ignored.
        struct sigaction interrupt {};
        ::sigaction(SIGINT, nullptr, &interrupt);
        textio::install_interrupt_handler();
        textio::remove_temporaries_on_termination();
        if (interrupt.sa_handler == SIG_IGN) std::signal(SIGINT, SIG_IGN);
        d.ending = kolva::run_dialogue(*console);
    }
    ::close(in[0]);
    d.console = file_text(out);
    ::close(out);
    return d;
}

std::string figures_of(const fs::path& dir) {
    const fs::path path = kolva_plot::cmplxamp_in(dir);
    std::string error;
    const auto file = kolva_plot::read_cmplxamp(kolva_plot::read_input_file(path.string()), error);
    if (!file) throw kolva_plot::PlotError{path.string() + ": " + error};
    return kolva_plot::figures_csv(*file, kolva_plot::file_figures(*file));
}

// The figures with the unit's gain. A frequency where the unit and the
// reference do not fit keeps its gain columns empty and the reason; the
// others have their gain all the same.
std::string with_gain(UnitResult& r, const std::string& name,
                      const kolva_plot::GainReference& reference) {
    std::vector<double> gain;
    try {
        for (const auto& g :
             kolva_plot::gain_at_each_frequency(kolva_plot::measured_levels(name), reference)) {
            gain.push_back(g.fault.empty() ? g.dbi : NAN);
            r.gain_faults.push_back(g.fault.empty() ? "" : "no gain: " + g.fault);
        }
    } catch (const kolva_plot::PlotError& e) {
        r.gain_error = "no gain: " + e.text;
    }
    return kolva_plot::with_gain_columns(r.figures_csv, gain);
}

// A message about a path within the unit, naming it as the user did.
std::string as_named(const std::string& text, const std::string& name, const std::string& shown) {
    return text.starts_with(name) ? shown + text.substr(name.size()) : text;
}

// The figures of what an OK run wrote; a fault there leaves the run's
// status as it was and fails the unit.
void figures_after_ok(UnitResult& r, const std::string& name, const std::string& shown,
                      const kolva_plot::GainReference* reference) {
    try {
        r.figures_csv = figures_of(name);
        if (reference) r.figures_csv = with_gain(r, name, *reference);
    } catch (const kolva_plot::PlotError& e) {
        const std::string fault = "no figures: " + as_named(e.text, name, shown);
        r.after_run_fault += (r.after_run_fault.empty() ? "" : "; ") + fault;
    }
}

// The unit as the user named it, for the messages.
std::string shown_name(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// The console text to DIR/kolva.log, replaced whole. Whatever stops it, the
// run stays what it was; the reason comes back, naming the file by `shown`.
std::string write_log(const std::string& name, const std::string& shown,
                      const std::string& console) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    try {
        kolva_plot::StagedFiles files;
        kolva_plot::OutputFolder(name, true, files).write("kolva.log", console);
        files.commit();
    } catch (const kolva_plot::PlotError& e) {
        return "console text lost: " + as_named(e.text, name, shown);
    }
    return "";
}

void block_stopping_signals() {
    sigset_t s;
    sigemptyset(&s);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&s, sig);
    ::sigprocmask(SIG_BLOCK, &s, nullptr);
}

} // namespace

UnitResult run_unit(const std::string& dir, const kolva_plot::GainReference* reference) {
    UnitResult r;
    fs::path path = fs::path(dir).lexically_normal();
    if (path.filename().empty()) path = path.parent_path();
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string name = path.filename().string();
    r.status = "refused";
    if (name.empty() || name == "." || name == "..") {
        r.words = "not the name of an antenna directory: '" + dir + "'";
        return r;
    }
    if (name.find(' ') != std::string::npos) {
        r.words = "the name holds a blank, where kolva's prompt ends a name";
        return r;
    }
    if (::chdir(parent.c_str()) != 0) {
        r.words = "cannot enter " + parent.string() + ": " + std::strerror(errno);
        return r;
    }
    try {
        const Dialogue d = run_dialogue_on(name);
        // From here on the unit finishes whatever the batch is told: its log
        // and its figures are what the run left.
        block_stopping_signals();
        r.after_run_fault = write_log(name, shown_name(dir), d.console);
        r.words = kolva::ending_words(d.ending, d.console);
        if (d.ending.kind == kolva::RunEnding::Kind::ok) {
            r.status = "ok";
            figures_after_ok(r, name, shown_name(dir), reference);
        } else {
            r.status = d.ending.kind == kolva::RunEnding::Kind::stopped ? "stopped" : "reported";
            r.frequencies_mhz = kolva::read_measured(name).frequencies_seen;
        }
    } catch (const std::string& fault) {
        r.status = "refused";
        r.words = fault;
    } catch (const kolva_plot::PlotError& e) {
        r.status = "refused";
        r.words = e.text;
    }
    return r;
}

std::string result_text(const UnitResult& r) {
    std::string s =
        r.status + "\n" + r.words + "\n" + r.gain_error + "\n" + r.after_run_fault + "\n";
    for (const std::string& fault : r.gain_faults) s += fault + "\t";
    s += "\n";
    for (const double f : r.frequencies_mhz) s += kolva_plot::short_decimal(f) + " ";
    return s + "\n" + r.figures_csv;
}

UnitResult parse_result(std::string_view text) {
    UnitResult r;
    const auto line = [&text]() {
        const std::size_t end = text.find('\n');
        const std::string_view l = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        return std::string(l);
    };
    r.status = line();
    r.words = line();
    r.gain_error = line();
    r.after_run_fault = line();
    const std::string faults = line();
    for (std::size_t at = 0; at < faults.size();) {
        const std::size_t end = faults.find('\t', at);
        r.gain_faults.push_back(faults.substr(at, end - at));
        at = end + 1;
    }
    const std::string frequencies = line();
    for (std::size_t at = 0; at < frequencies.size();) {
        const std::size_t end = frequencies.find(' ', at);
        r.frequencies_mhz.push_back(std::stod(frequencies.substr(at, end - at)));
        at = end + 1;
    }
    r.figures_csv = std::string(text);
    if (r.status.empty()) {
        r.status = "crashed";
        r.words = "the unit's process ended without a result";
    }
    return r;
}

} // namespace kolva_batch
