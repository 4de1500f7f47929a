/*
 * Turns a command line into one batch and an exit status. run_command parses, answers help and
 * version, and otherwise calls run_batch, turning what it throws into a message and a status.
 * run_batch reads the limits, checks the output places and reads the gain reference before the
 * pool starts, so that a mistake there costs no unit's run. It then judges each result as it
 * arrives, fills in the units that never started, writes the summary before the report, and last
 * of all raises the signal that stopped the pool.
 */
#include "batch/cli.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "batch/batch_page.hpp"
#include "batch/before_the_run.hpp"
#include "batch/limits.hpp"
#include "batch/pool.hpp"
#include "batch/unit.hpp"
#include "batch/verdict.hpp"
#include "plot/options.hpp"
#include "plot/output_folder.hpp"
#include "plot/plot_error.hpp"

namespace kolva_batch {

namespace {

namespace fs = std::filesystem;

constexpr char usage_text[] =
    "Usage: kolva-batch [OPTIONS] DIR...\n"
    "\n"
    "Runs kolva on every antenna directory DIR, as if its name were typed at\n"
    "kolva's prompt in the folder that holds it, computes the figures of what\n"
    "each run wrote and judges every unit against the limits.\n"
    "Each DIR gets its CMPLXAMP.TXT and, with kolva's console text, kolva.log.\n"
    "\n"
    "Options:\n"
    "  --limits FILE     the limits, CSV: figure,min,max[,frequency_min_mhz,\n"
    "                    frequency_max_mhz], a column of kolva-plot --figures\n"
    "                    each; an empty bound is open\n"
    "  --summary FILE    the summary, CSV, one row per unit and frequency\n"
    "                    (default: standard output; - for it)\n"
    "  --report FILE     also write the batch report page (HTML) to FILE\n"
    "  -j, --jobs N      run N units at once (default: the processors)\n"
    "  --gain-reference REFDIR  with --reference-gain TABLE.csv: each unit's\n"
    "                    gain by substitution against the reference antenna\n"
    "                    measured in REFDIR (the figures gain_dbi and gain_dbd)\n"
    "  --reference-gain TABLE.csv  the reference's gain, frequency_mhz,gain_dbi\n"
    "  -h, --help        show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when every unit passes, 1 when a unit fails its limits or\n"
    "its run, 2 for a wrong command line or limits file. SIGINT, SIGTERM or\n"
    "SIGHUP stops the batch: the summary lists the units that did not run, and\n"
    "kolva-batch ends by that signal.\n";

// An absent optional means that the option was not given, which differs from an empty value; jobs
// at 0 means the same, since parse_jobs accepts nothing below 1.
struct Options {
    std::optional<std::string> limits, summary, report, gain_reference, reference_gain;
    int jobs = 0;
    std::vector<std::string> dirs;
    bool help = false, version = false;
};

using kolva_plot::UsageError;

int parse_jobs(const std::string& text) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops at the first character it cannot use, so the end is compared too: "4x"
    // parses as 4 but is refused. Empty text and a number too large for int come back in ec.
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 1024)
        throw UsageError{"-j: expected a number of units from 1 to 1024: '" + text + "'"};
    return n;
}

// Every option of kolva-batch, and what giving it does.
std::vector<kolva_plot::Option> option_table(Options& o) {
    using kolva_plot::OptionValue;
    // The handlers keep references into o, so the table must not outlive the Options it was built
    // from. Each call overwrites the place, so the last value stands.
    const auto keep = [](std::optional<std::string>& place) {
        return [&place](const std::string& value) { place = value; };
    };
    return {
        {{"-h", "--help"}, OptionValue::none, [&o](const std::string&) { o.help = true; }},
        {{"--version"}, OptionValue::none, [&o](const std::string&) { o.version = true; }},
        {{"--limits"}, OptionValue::required, keep(o.limits)},
        {{"--summary"}, OptionValue::required, keep(o.summary)},
        {{"--report"}, OptionValue::required, keep(o.report)},
        {{"--gain-reference"}, OptionValue::required, keep(o.gain_reference)},
        {{"--reference-gain"}, OptionValue::required, keep(o.reference_gain)},
        {{"-j", "--jobs"},
         OptionValue::joinable,
         [&o](const std::string& value) { o.jobs = parse_jobs(value); }},
    };
}

Options parse(const std::vector<std::string>& args) {
    Options o;
    o.dirs = kolva_plot::read_options(args, option_table(o));
    // Leaves before the checks, so that --help and --version need no directory.
    if (o.help || o.version) return o;
    if (o.dirs.empty()) throw UsageError{"no antenna directory given"};
    for (const auto* name : {&o.limits, &o.summary, &o.report}) {
        if (*name && (*name)->empty()) throw UsageError{"an option's file name is empty"};
    }
    if (o.report && *o.report == "-") throw UsageError{"--report: the page needs a file name"};
    // run_batch tests only gain_reference and then dereferences both, so one without the other
    // must not get past here.
    if (o.gain_reference.has_value() != o.reference_gain.has_value())
        throw UsageError{"--gain-reference and --reference-gain go together"};
    return o;
}

// The limits file's bytes. Only a regular file: a FIFO named by mistake
// would hold the batch waiting for a writer before any unit ran.
std::string limits_text(const std::string& name) {
    const auto fault = [&name](const std::string& why) {
        return LimitsError{name + ": cannot read the limits file: " + why};
    };
    // O_NONBLOCK lets the open of a FIFO without a writer return at once. The type is then checked
    // on the descriptor and not on the name, so the file checked is the file read.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw fault(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw fault("not a regular file");
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal that interrupts the read is no fault; the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may change errno, so the cause of the failed read is saved first.
            const int e = errno;
            ::close(fd);
            throw fault(std::strerror(e));
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::vector<Limit> read_limits(const std::string& name, const std::vector<std::string>& columns) {
    return parse_limits(limits_text(name), name, columns);
}

// A file of the batch's own, written whole through a temporary beside it.
void write_whole(const std::string& name, const std::string& bytes) {
    kolva_plot::StagedFiles files;
    files.add_file(fs::path(name), bytes);
    files.commit();
}

// A counter on standard error, redrawn in place with a carriage return and only when that is a
// terminal, so a redirected log gets none of it. finish ends the line before other messages
// follow.
class Progress {
public:
    explicit Progress(std::size_t units) : units_(units), shown_(::isatty(2) == 1) {}
    void unit_done(bool pass) {
        ++done_;
        failed_ += pass ? 0 : 1;
        if (shown_) {
            std::cerr << "\rkolva-batch: " << done_ << " of " << units_ << " units, " << failed_
                      << " failed" << std::flush;
        }
    }
    void finish() {
        if (shown_ && done_ > 0) std::cerr << "\n";
    }

private:
    std::size_t units_, done_ = 0, failed_ = 0;
    bool shown_;
};

int run_batch(Options o) {
    // The columns depend on whether a gain reference was given, and they serve as the list of
    // figures a limit may name, so they come before the limits.
    const std::vector<std::string> columns = figure_columns(o.gain_reference.has_value());
    const std::vector<Limit> limits =
        o.limits ? read_limits(*o.limits, columns) : std::vector<Limit>{};
    // A summary of "-" goes to standard output and has no folder to check.
    for (const auto* name : {&o.summary, &o.report})
        if (*name && **name != "-") check_output_place(**name);
    // Must come before verdicts and progress are sized: o.dirs, verdicts and pool.results share
    // one index, that of the shortened list.
    o.dirs = distinct_units(o.dirs, std::cerr);
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    const int jobs = o.jobs > 0 ? o.jobs : std::max(1, int(std::thread::hardware_concurrency()));
    std::vector<UnitVerdict> verdicts(o.dirs.size());
    Progress progress(o.dirs.size());
    // The reference is read once, here, before any unit changes its folder.
    std::optional<kolva_plot::GainReference> reference;
    if (o.gain_reference)
        reference = kolva_plot::read_gain_reference(*o.gain_reference, *o.reference_gain);
    // Points into the local optional, which outlives the run; null means that no reference was
    // given.
    const kolva_plot::GainReference* ref = reference ? &*reference : nullptr;
    const auto work = [ref](const std::string& dir) { return run_unit(dir, ref); };
    // run_units calls this in the batch's own process, one unit at a time from its waiting loop,
    // so the verdicts and the counter need no lock. Units finish in any order, and the index puts
    // each verdict in its place.
    const PoolRun pool = run_units(o.dirs, jobs, work, [&](std::size_t i, const UnitResult& r) {
        verdicts[i] = judge(o.dirs[i], r, limits, columns);
        progress.unit_done(verdicts[i].pass);
    });
    progress.finish();
    bool all_pass = true;
    for (std::size_t i = 0; i < o.dirs.size(); ++i) {
        // A verdict without rows has not been set: after a stop, units that never started get no
        // callback, and their preset not-run result is judged here. If the stop comes with unit 0
        // done and two still waiting, indexes 1 and 2 are filled in by this loop.
        if (verdicts[i].rows.empty())
            verdicts[i] = judge(o.dirs[i], pool.results[i], limits, columns);
        all_pass = all_pass && verdicts[i].pass;
    }
    const std::string summary = summary_csv(verdicts, columns);
    if (!o.summary || *o.summary == "-") {
        std::cout << summary << std::flush;
    } else {
        // The summary goes out before the report is built, so a failure in writing the page does
        // not lose it.
        write_whole(*o.summary, summary);
    }
    if (o.report) write_whole(*o.report, batch_page(verdicts, columns, limits));
    std::size_t passed = 0;
    for (const UnitVerdict& v : verdicts) passed += v.pass ? 1 : 0;
    // The closing line goes to standard error, so that standard output holds nothing but the CSV
    // when the summary goes there.
    std::cerr << "kolva-batch: " << passed << " of " << verdicts.size() << " units passed"
              << (pool.stopped_by ? "; stopped by a signal before the rest ran" : "") << "\n";
    if (pool.stopped_by) {
        // run_units leaves its handler installed, and that only notes a signal. The default action
        // must be back before the raise, or the process would go on to return a status instead of
        // ending by the signal.
        std::signal(pool.stopped_by, SIG_DFL);
        std::raise(pool.stopped_by);
    }
    return all_pass ? 0 : 1;
}

} // namespace

int run_command(const std::vector<std::string>& args) {
    Options o;
    try {
        o = parse(args);
    } catch (const UsageError& e) {
        std::cerr << "kolva-batch: " << e.text
                  << "\nTry 'kolva-batch --help' for more information.\n";
        return 2;
    }
    // Help wins when both help and version are given.
    if (o.help) {
        std::cout << usage_text;
        return 0;
    }
    if (o.version) {
        std::cout << "kolva-batch " << KOLVA_VERSION << "\n";
        return 0;
    }
    try {
        return run_batch(o);
    } catch (const LimitsError& e) {
        std::cerr << "kolva-batch: " << e.text << "\n";
        return 2;
    } catch (const OutputPlaceError& e) {
        std::cerr << "kolva-batch: " << e.text << "\n";
        return 2;
    } catch (const kolva_plot::PlotError& e) {
        std::cerr << "kolva-batch: " << e.text << "\n";
    } catch (const std::exception& e) {
        std::cerr << "kolva-batch: " << e.what() << "\n";
    }
    // The last two handlers print and fall through to here; the two before them return 2
    // themselves.
    return 1;
}

} // namespace kolva_batch
