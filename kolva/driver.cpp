#include "kolva/driver.hpp"

#include <cstring>
#include <memory>

#include "kolva/run.hpp"
#include "kolva/run_ending.hpp"
#include "textio/console_host.hpp"
#include "textio/layout.hpp"
#include "textio/termination.hpp"

namespace kolva {

// The statements of this unit that a run-time error report can name.
namespace statement {
constexpr const char* unit = "driver.cpp";
constexpr textio::Statement help{unit, 68};
constexpr textio::Statement read_directory{unit, 69};
constexpr textio::Statement name_too_long{unit, 79};
constexpr textio::Statement ok{unit, 94};
} // namespace statement

namespace {

using namespace textio;

// The greeting: what the program expects in an antenna directory. Records 1
// and 2 are empty; every text begins with a blank, which shows on screen.
constexpr Item help_text[] = {
    record_break(),
    record_break(),
    lit(" This program reads all the measured data for one"),
    record_break(),
    lit(" antenna and produces the file CMPLXAMP.TXT"),
    record_break(),
    record_break(),
    lit(" The antenna is specified by a directory name, and all data"),
    record_break(),
    lit(" has to be placed as files under this directory under names"),
    record_break(),
    lit(" XXXX.DAT where XXXX is angle of measurement in tenths of"),
    record_break(),
    lit(" a degree (0000 to 3600 are permitted values for XXXX)"),
    record_break(),
    record_break(),
    lit(" All XXX.DAT files are assumed to be measured at the height"),
    record_break(),
    lit(" specified by the HEIGHT parameter in ANTPAR.TXT"),
    record_break(),
    record_break(),
    lit(" Additional data files of the format XXXHYYYM.DAT where XXX"),
    record_break(),
    lit(" is the angle in degrees and YYY is the height above ground"),
    record_break(),
    lit(" in decimeters (same reference point as for the TOWER"),
    record_break(),
    lit(" parameter) are also processed if control number for the"),
    record_break(),
    lit(" HEIGHT parameter is not 0. (control number is step size in"),
    record_break(),
    lit(" decimeters in the stepping of YYY when looking for files)"),
    record_break(),
    record_break(),
    lit(" The PATHLEN parameter in ANTPAR.TXT is used to move the"),
    record_break(),
    lit(" phase reference point towards the transmitter."),
    record_break(),
    lit(" Each directory/antenna has its own ANTPAR.TXT file "),
    record_break(),
    record_break(),
    lit(" ENTER NAME OF DIRECTORY TO PROCESS:"),
};

constexpr Item directory_line[] = {A(80)};

// The directory name ends at the first blank of the typed line; a name has
// at most 68 characters, so that its paths fit the path field.
void ask_directory(Run& run) {
    write_formatted(run.console, help_text, {}, statement::help);
    read_formatted_or_report(run.console, directory_line,
                             {Target(run.DIRBUF.text, PathField::shown)},
                             statement::read_directory);
    int blank = 0;
    // The blank that ends a name of the longest length stands right behind it.
    for (int p = 1; p <= PathField::max_name + 1; ++p) {
        if (run.DIRBUF.text[p - 1] == ' ') {
            blank = p;
            break;
        }
    }
    if (blank == 0) {
        write_free(run.console, {"Directory name too long"}, statement::name_too_long);
        throw Stop{};
    }
    run.NDIR = blank - 1;
    // Whatever follows the first blank plays no part in any path.
    std::memset(run.DIRBUF.text + run.NDIR, ' ', PathField::capacity - run.NDIR);
}

// The antenna directory is opened once, before anything is read from it,
// and held for the run: CMPLXAMP.TXT is made in the directory the
// measurements came from, even if its name is given to another while the
// operator reads the report.
void hold_antenna_directory(Run& run) {
    run.DIRBUF.put(run.NDIR + 1, "\\CMPLXAMP.TXT");
    run.output.hold_directory(run.DIRBUF.whole());
}

void main_line(Run& run) {
    ask_directory(run);
    hold_antenna_directory(run);
    read_parameters(run);
    discover(run);
    refer(run);
    report_frequencies(run);
    write_cmplxamp(run);
    write_free(run.console, {"OK"}, statement::ok);
}

} // namespace

RunEnding run_dialogue(Console& console) {
    RunEnding ending;
    const auto run = std::make_unique<Run>(console);
    try {
        main_line(*run);
    } catch (const Stop&) {
        ending.kind = RunEnding::Kind::stopped;
    } catch (const RunReport& report) {
        console.write_report(report);
        ending.kind = RunEnding::Kind::reported;
        ending.report = report;
    }
    run->input.close_quietly();
    run->output.close_quietly();
    console.flush_quietly();
    return ending;
}

int run_on(Console& console) {
    run_dialogue(console);
    return 0;
}

int run_program() {
    prepare_standard_streams();
    install_interrupt_handler();
    remove_temporaries_on_termination();
    static Console console(0, 1);
    return run_on(console);
}

} // namespace kolva
