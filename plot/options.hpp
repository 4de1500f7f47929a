// The one reading of an option command line, for kolva-plot and kolva-batch:
// each program gives its table of options and what each one does, and the
// reader walks the arguments by one rule, so that an operator who typed a
// spelling for one program can type it for the other.
//
// The spellings of an option with a value:
//   -o DIR, --output DIR     the value in the next argument, whatever it is
//                            ("-", which a program may take for standard
//                            output, or a name that begins with a dash);
//   --output=DIR             a long name, its value after the first '=';
//   -j4                      a short name whose table entry allows it, its
//                            value joined.
// "--" ends the options: every argument after it is an operand. "-" alone,
// and every argument that does not begin with '-', is an operand. An option
// given twice is given twice: its action runs each time, in order, so the
// last one counts unless the action itself objects.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kolva_plot {

// A wrong command line, in the words the program shows after its own name.
struct UsageError {
    std::string text;
};

// What an option takes after its name.
enum class OptionValue {
    none,     // a switch: --no-plots (--no-plots=x is an unknown option)
    required, // -o DIR, --output DIR, --output=DIR
    joinable, // as required, and its short name with the value joined: -j4
};

// One entry of a program's table of options.
struct Option {
    std::vector<std::string_view> names; // every spelling: "-o", "--output"
    OptionValue value = OptionValue::none;
    // Runs when the option is given, with its value (empty for a switch);
    // it may throw UsageError for a value it cannot take.
    std::function<void(const std::string& value)> given;
};

// Walks the arguments (without the program's name) against the table, runs
// the action of every option given, in the order given, and returns the
// operands in their order. Throws UsageError for an unknown option
// ("unknown option '-x'") and for a value missing at the end ("-o: needs a
// value", in the spelling typed), at the argument where it is found, so that
// an earlier option's own objection comes first.
std::vector<std::string> read_options(const std::vector<std::string>& args,
                                      const std::vector<Option>& table);

} // namespace kolva_plot
