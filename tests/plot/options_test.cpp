// The option reader that kolva-plot and kolva-batch share, on a table of
// its own: a switch, an option with a value, one whose short name takes its
// value joined, and one whose action refuses a value. Every case says what
// the reader must report, worked out from the spellings alone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/options.hpp"

namespace {

using kolva_plot::Option;
using kolva_plot::OptionValue;
using kolva_plot::UsageError;

// What a command line did: each option given, in order, as "name=value"
// (its first spelling), then the operands.
struct Reading {
    std::vector<std::string> given;
    std::vector<std::string> operands;
    std::string error; // the usage error, if the reader threw one
};

Reading read(const std::vector<std::string>& args) {
    Reading r;
    const auto log = [&r](std::string name) {
        return [&r, name](const std::string& value) { r.given.push_back(name + "=" + value); };
    };
    const std::vector<Option> table = {
        {{"-v", "--verbose"}, OptionValue::none, log("-v")},
        {{"-o", "--output"}, OptionValue::required, log("-o")},
        {{"-j", "--jobs"}, OptionValue::joinable, log("-j")},
        {{"--level"},
         OptionValue::required,
         [&r](const std::string& value) {
             if (value != "low") throw UsageError{"--level: not a level: '" + value + "'"};
             r.given.push_back("--level=" + value);
         }},
    };
    try {
        r.operands = kolva_plot::read_options(args, table);
    } catch (const UsageError& e) {
        r.error = e.text;
    }
    return r;
}

struct Case {
    std::vector<std::string> args;
    std::vector<std::string> given, operands;
    std::string error;
};

void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " [" + a + "]";
        const Reading r = read(c.args);
        EXPECT_EQ(r.error, c.error) << line;
        EXPECT_EQ(r.given, c.given) << line;
        // The operands only matter for a command line that was read.
        if (c.error.empty()) {
            EXPECT_EQ(r.operands, c.operands) << line;
        }
    }
}

TEST(OptionReader, EverySpellingOfAValue) {
    expect_cases({
        {{"-o", "D"}, {"-o=D"}, {}, ""},
        {{"--output", "D"}, {"-o=D"}, {}, ""},
        {{"--output=D"}, {"-o=D"}, {}, ""},
        // Split at the first '=': a value may hold one.
        {{"--output=a=b"}, {"-o=a=b"}, {}, ""},
        {{"--output="}, {"-o="}, {}, ""},
        {{"--output", ""}, {"-o="}, {}, ""},
        // A short name takes '=' or a joined value only where its entry says so.
        {{"-o=D"}, {}, {}, "unknown option '-o=D'"},
        {{"-oD"}, {}, {}, "unknown option '-oD'"},
        {{"-j4"}, {"-j=4"}, {}, ""},
        {{"-j", "4"}, {"-j=4"}, {}, ""},
        {{"--jobs", "4"}, {"-j=4"}, {}, ""},
        {{"--jobs=4"}, {"-j=4"}, {}, ""},
        {{"-j=4"}, {"-j==4"}, {}, ""},
        {{"-jobs"}, {"-j=obs"}, {}, ""},
        {{"--jobs4"}, {}, {}, "unknown option '--jobs4'"},
        // The value in the next argument is taken whatever it looks like.
        {{"-o", "-v"}, {"-o=-v"}, {}, ""},
        {{"--output", "--bogus"}, {"-o=--bogus"}, {}, ""},
        {{"-j", "-o"}, {"-j=-o"}, {}, ""},
    });
}

TEST(OptionReader, Switches) {
    expect_cases({
        {{"-v"}, {"-v="}, {}, ""},
        {{"--verbose"}, {"-v="}, {}, ""},
        {{"--verbose", "A"}, {"-v="}, {"A"}, ""},
        {{"--verbose=1"}, {}, {}, "unknown option '--verbose=1'"},
        {{"--verbose="}, {}, {}, "unknown option '--verbose='"},
        {{"-vx"}, {}, {}, "unknown option '-vx'"},
    });
}

// "--" ends the options; "-" is standard input or output, an operand or a
// value like any other name.
TEST(OptionReader, OperandsDashAndDoubleDash) {
    expect_cases({
        {{}, {}, {}, ""},
        {{"A", "-v", "B"}, {"-v="}, {"A", "B"}, ""},
        {{"-"}, {}, {"-"}, ""},
        {{"-o", "-"}, {"-o=-"}, {}, ""},
        {{"--output=-", "-"}, {"-o=-"}, {"-"}, ""},
        {{"", "x"}, {}, {"", "x"}, ""},
        {{"--"}, {}, {}, ""},
        {{"--", "-v", "--output", "--", "-x"}, {}, {"-v", "--output", "--", "-x"}, ""},
        {{"A", "--", "B"}, {}, {"A", "B"}, ""},
        {{"-v", "--", "-v"}, {"-v="}, {"-v"}, ""},
        // A "--" taken as a value does not end the options.
        {{"-o", "--", "-v"}, {"-o=--", "-v="}, {}, ""},
        {{"--", "-o"}, {}, {"-o"}, ""},
    });
}

// A value missing at the end is named in the spelling typed.
TEST(OptionReader, ValueMissingAtTheEnd) {
    expect_cases({
        {{"-o"}, {}, {}, "-o: needs a value"},
        {{"--output"}, {}, {}, "--output: needs a value"},
        {{"A", "-j"}, {}, {}, "-j: needs a value"},
        {{"-v", "--jobs"}, {"-v="}, {}, "--jobs: needs a value"},
        {{"--level"}, {}, {}, "--level: needs a value"},
        // Not missing: "--" and "-" are values.
        {{"-o", "--"}, {"-o=--"}, {}, ""},
        {{"-o", "-"}, {"-o=-"}, {}, ""},
    });
}

// An option given twice runs twice, in order: the program's last one counts.
TEST(OptionReader, OptionGivenTwice) {
    expect_cases({
        {{"-o", "A", "--output=B"}, {"-o=A", "-o=B"}, {}, ""},
        {{"-j2", "--jobs", "3", "-j", "4"}, {"-j=2", "-j=3", "-j=4"}, {}, ""},
        {{"-v", "--verbose"}, {"-v=", "-v="}, {}, ""},
        {{"--level", "low", "--level=high"}, {"--level=low"}, {}, "--level: not a level: 'high'"},
    });
}

TEST(OptionReader, UnknownOptions) {
    expect_cases({
        {{"--bogus"}, {}, {}, "unknown option '--bogus'"},
        {{"-x", "A"}, {}, {}, "unknown option '-x'"},
        // No abbreviations, no longer names, no third dash.
        {{"--out", "D"}, {}, {}, "unknown option '--out'"},
        {{"--output-dir", "D"}, {}, {}, "unknown option '--output-dir'"},
        {{"---output", "D"}, {}, {}, "unknown option '---output'"},
        {{"--=x"}, {}, {}, "unknown option '--=x'"},
        {{"--bogus=--output"}, {}, {}, "unknown option '--bogus=--output'"},
        {{"---"}, {}, {}, "unknown option '---'"},
    });
}

// The first fault in the order typed is the one reported, and the options
// before it have run.
TEST(OptionReader, FirstFaultInOrder) {
    expect_cases({
        {{"--level", "high", "--bogus"}, {}, {}, "--level: not a level: 'high'"},
        {{"--bogus", "--level", "high"}, {}, {}, "unknown option '--bogus'"},
        {{"-v", "--level=high", "-o"}, {"-v="}, {}, "--level: not a level: 'high'"},
        {{"-o", "A", "-x", "-v"}, {"-o=A"}, {}, "unknown option '-x'"},
    });
}

} // namespace
