// The parameter file ANTPAR.TXT: records of keyword, control number and value
// in fixed columns, as typed by hand at the antenna range. The run needs two
// of them: PATHLEN (the distance to move the phase reference towards the
// transmitter) and HEIGHT (the height of the angle files, and the step of
// the height-file search).
#include <string_view>

#include "kolva/run.hpp"
#include "str/upcase.hpp"
#include "textio/layout.hpp"
#include "textio/text.hpp"

namespace kolva {

// The statements of this unit that a run-time error report can name.
namespace statement {
constexpr const char* unit = "antpar.cpp";
constexpr textio::Statement read_record{unit, 31};
constexpr textio::Statement open_parameters{unit, 46};
constexpr textio::Statement not_found{unit, 47};
constexpr textio::Statement no_pathlen{unit, 52};
constexpr textio::Statement rewind_parameters{unit, 56};
constexpr textio::Statement no_height{unit, 58};
constexpr textio::Statement negative_step{unit, 66};
} // namespace statement

namespace {

using namespace textio;

constexpr Item parameter_record[] = {A(11), I(4), F(15, 10)};

struct Parameter {
    char keyword[11];
    std::int32_t control = 0;
    double value = 0;
};

// Reads records from the first one on until one carries the keyword. A
// record that cannot be read ends the search as the end of the file does.
bool find_parameter(Run& run, std::string_view keyword, Parameter& p) {
    for (;;) {
        if (read_formatted(run.input, parameter_record,
                           {Target(p.keyword, 11), Target(p.control), Target(p.value)},
                           statement::read_record) != ReadError::none) {
            return false;
        }
        upcase(p.keyword, 11);
        if (text_equal({p.keyword, 11}, keyword)) return true;
    }
}

} // namespace

void read_parameters(Run& run) {
    run.DIRBUF.put(run.NDIR + 1, "\\ANTPAR.TXT");
    const std::string_view path = run.DIRBUF.first(run.NDIR + 11);
    if (!run.input.open_old(path, statement::open_parameters)) {
        write_free(run.console, {"COULD NOT FIND FILE:", path}, statement::not_found);
        throw Stop{};
    }
    Parameter p;
    if (!find_parameter(run, "PATHLEN", p)) {
        write_free(run.console, {"PATHLEN parameter missing in ", path}, statement::no_pathlen);
        throw Stop{};
    }
    run.PLEN = p.value;
    run.input.rewind(statement::rewind_parameters);
    if (!find_parameter(run, "HEIGHT", p)) {
        write_free(run.console, {"HEIGHT parameter missing in ", path}, statement::no_height);
        throw Stop{};
    }
    run.HSTEP = p.control;
    run.HPAR = p.value;
    // A negative step would search heights downwards without end and form
    // file names of characters below "0": refuse it before any file is read.
    if (run.HSTEP < 0) {
        write_free(run.console, {"HEIGHT step is negative in ", path}, statement::negative_step);
        throw Stop{};
    }
    // The parameter file stays connected until the first measurement file
    // name is opened on the same channel.
}

} // namespace kolva
