// Finding the measurement files. Every name a measurement file may have is
// formed in a fixed order and tried, so the series come in ascending angle,
// then by height and angle, whatever order the files were copied in. The
// directory's listing, taken once, only lets a name that is surely missing
// be passed over without an open (kolva/name_index.hpp).
//
// Angle files: NNNN.DAT, the angle in tenths of a degree, 0000 to 3599.
// Height files: AAAHYYYM.DAT, the angle in whole degrees, 000 to 359, and the
// height above ground in decimetres.

#include "kolva/name_index.hpp"
#include "kolva/run.hpp"
#include "textio/layout.hpp"

namespace kolva {

// The statements of this unit that a run-time error report can name.
namespace statement {
constexpr const char* unit = "discover.cpp";
constexpr textio::Statement close_before_missing{unit, 62};
constexpr textio::Statement open_series{unit, 65};
constexpr textio::Statement too_many_files{unit, 69};
constexpr textio::Statement next_angle{unit, 93};
constexpr textio::Statement next_sweep_angle{unit, 109};
constexpr textio::Statement next_height{unit, 113};
constexpr textio::Statement first_sweep_angle{unit, 114};
} // namespace statement

namespace {

using namespace textio;

// The character of code 48 + digit. Past code 255 there is no character: a
// height of 20800 decimetres or more cannot be named.
char digit_char(int digit, const Statement& where) {
    const int code = 48 + digit;
    if (code > 255)
        raise_report("LI", 5, "argument of CHAR must be in the range zero to 255", where);
    return static_cast<char>(code);
}

// Writes v into a field of width characters, the leading digit first, each
// digit the quotient by its place value and the rest carried to the next: a
// leading "digit" of 10 or more becomes ":" or a later character.
void put_field(char* field, int width, int v, const Statement& where) {
    int place = 1;
    for (int i = 1; i < width; ++i) place *= 10;
    for (int i = 0; i < width; ++i) {
        field[i] = digit_char(v / place, where);
        v = v % place;
        place /= 10;
    }
}

// Tries the name now in the path field; a file that opens becomes the next
// series and is loaded at once. A name the directory surely lacks is not
// handed to the file system; its open would fail, having closed the file
// connected to the input channel, which is all that is left to do.
void try_name(Run& run, bool may_exist, double angle, double height) {
    if (!may_exist) {
        if (run.input.connected()) run.input.close(statement::close_before_missing);
        return;
    }
    if (!run.input.open_old(run.DIRBUF.whole(), statement::open_series)) return;
    Store& s = run.store;
    s.NSER = s.NSER + 1;
    if (s.NSER > MAXAZ) {
        write_free(run.console, {"Too many files (angles) MAXAZ=", MAXAZ},
                   statement::too_many_files);
        throw Stop{};
    }
    s.ANG[s.NSER] = angle;
    s.HGT[s.NSER] = height;
    load_series(run);
}

} // namespace

void discover(Run& run) {
    Store& s = run.store;
    char* name = run.DIRBUF.text + run.NDIR + 1;

    s.NSER = 0;
    s.NFRQ = 0;
    run.DIRBUF.put(run.NDIR + 2, "0000.DAT");
    NameIndex index;
    index.build(run.host, trimmed_path(run.DIRBUF.whole()));
    int angle = 0;
    do {
        angle = field_value(name, 4);
        try_name(run, index.may_hold_angle(name), static_cast<double>(angle) / 10.0, run.HPAR);
        angle = angle + 1;
        put_field(name, 4, angle, statement::next_angle);
    } while (angle < 3600);
    s.NANG = s.NSER;
    if (run.HSTEP == 0) return;

    run.DIRBUF.put(run.NDIR + 2, "000H000M.DAT");
    for (;;) {
        int height = field_value(name + 4, 3);
        // A sweep at a height of which the directory holds no file tries
        // nothing; its angle field is written anew below either way.
        if (index.may_hold_sweep(name)) {
            do {
                angle = field_value(name, 3);
                try_name(run, index.may_hold_height(name), static_cast<double>(angle),
                         static_cast<double>(height) / 10.0);
                angle = angle + 1;
                put_field(name, 3, angle, statement::next_sweep_angle);
            } while (angle < 360);
        }
        height = height + run.HSTEP;
        put_field(name + 4, 3, height, statement::next_height);
        put_field(name, 3, 0, statement::first_sweep_angle);
        if (!(static_cast<double>(height) < run.HPAR * 12.0)) break;
    }
}

} // namespace kolva
