/*
 * Walks a command line once, running the action of an option as soon as it is read and collecting
 * the operands. An argument is first looked up as a complete name and only then as a name with its
 * value joined, so an exact spelling wins.
 */
#include "plot/options.hpp"

#include <cstddef>
#include <optional>

namespace kolva_plot {

namespace {

// Points into the table, so the table must outlive the result. If two entries share a name, the
// first is found.
const Option* named(const std::vector<Option>& table, std::string_view name) {
    for (const Option& o : table) {
        for (const std::string_view n : o.names) {
            if (n == name) return &o;
        }
    }
    return nullptr;
}

// An option with its value in the same argument: "--output=DIR", or a
// joinable short name with its value behind it, "-j4".
struct Joined {
    const Option* option;
    std::string value;
};

std::optional<Joined> joined(const std::vector<Option>& table, const std::string& arg) {
    if (arg.starts_with("--")) {
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) return std::nullopt;
        // Only the first '=' divides: "--output=a=b" gives the value "a=b", and "--output=" an
        // empty one.
        const Option* o = named(table, std::string_view(arg).substr(0, eq));
        if (o == nullptr || o->value == OptionValue::none) return std::nullopt;
        return Joined{o, arg.substr(eq + 1)};
    }
    // A short name is a dash and one letter.
    const Option* o = arg.size() > 2 ? named(table, std::string_view(arg).substr(0, 2)) : nullptr;
    // An option that is merely required is refused here, so "-oDIR" ends as an unknown option.
    if (o == nullptr || o->value != OptionValue::joinable) return std::nullopt;
    return Joined{o, arg.substr(2)};
}

} // namespace

std::vector<std::string> read_options(const std::vector<std::string>& args,
                                      const std::vector<Option>& table) {
    std::vector<std::string> operands;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Checked before the test for "--", so a second "--" is an operand.
        if (options_end || arg == "-" || !arg.starts_with("-")) {
            operands.push_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (const Option* o = named(table, arg)) {
            if (o->value == OptionValue::none) {
                o->given(std::string());
            } else if (i + 1 < args.size()) {
                // Steps over the value, so that a "--" taken as a value does not end the options.
                o->given(args[++i]);
            } else {
                throw UsageError{arg + ": needs a value"};
            }
        } else if (const std::optional<Joined> j = joined(table, arg)) {
            j->option->given(j->value);
        } else {
            throw UsageError{"unknown option '" + arg + "'"};
        }
    }
    return operands;
}

} // namespace kolva_plot
