// Every option that kolva-plot's and kolva-batch's help lists is read in each
// of its spellings by the program itself: an operator types what the help
// shows. The spellings and whether an option takes a value come from the
// help text, not from the programs' tables of options.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch_binary.hpp"
#include "plot/cli.hpp"
#include "support/e2e.hpp"

namespace {

struct Said {
    int status = -1;
    std::string out, err;
};

// One program: its name in messages, and a run of it on a command line.
struct Program {
    std::string name;
    std::function<Said(const std::vector<std::string>&)> run;
    std::string operand; // an input that does not exist
};

// An option line of the help: "  -o, --output DIR  folder ...".
struct Listed {
    std::vector<std::string> spellings;
    bool takes_value = false;
};

std::vector<Listed> listed_options(const std::string& help) {
    std::vector<Listed> options;
    std::istringstream lines(help.substr(help.find("\nOptions:\n")));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -")) continue;
        std::istringstream head(line.substr(2, line.find("  ", 2) - 2));
        Listed o;
        for (std::string word; head >> word;) {
            if (word.starts_with("-")) {
                if (word.ends_with(",")) word.pop_back();
                o.spellings.push_back(word);
            } else {
                o.takes_value = true; // the value's placeholder: DIR, FILE, N
            }
        }
        options.push_back(o);
    }
    return options;
}

std::string usage_error(const Program& p, const std::string& text) {
    return p.name + ": " + text + "\nTry '" + p.name + " --help' for more information.\n";
}

void expect_read(const Program& p, const std::vector<std::string>& args) {
    const Said s = p.run(args);
    EXPECT_EQ(s.err.find("unknown option"), std::string::npos) << args[0] << ": " << s.err;
    EXPECT_EQ(s.err.find("needs a value"), std::string::npos) << args[0] << ": " << s.err;
}

void expect_listed_options_read(const Program& p) {
    const std::vector<Listed> options = listed_options(p.run({"--help"}).out);
    ASSERT_GE(options.size(), 6u) << p.name;
    for (const Listed& o : options) {
        for (const std::string& s : o.spellings) {
            if (!o.takes_value) {
                expect_read(p, {s, p.operand});
                if (s.starts_with("--")) {
                    EXPECT_EQ(p.run({s + "=x", p.operand}).err,
                              usage_error(p, "unknown option '" + s + "=x'"));
                }
                continue;
            }
            expect_read(p, {s, "V", p.operand});
            if (s.starts_with("--")) expect_read(p, {s + "=V", p.operand});
            const Said missing = p.run({p.operand, s});
            EXPECT_EQ(missing.status, 2) << s;
            EXPECT_EQ(missing.err, usage_error(p, s + ": needs a value"));
        }
    }
}

Said plot(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = kolva_plot::run_command(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(HelpOptions, KolvaPlotReadsEveryListedSpelling) {
    expect_listed_options_read({"kolva-plot", plot, "NO-SUCH-ANTENNA"});
    // Its short names take no joined value.
    EXPECT_EQ(plot({"-oV", "NO-SUCH-ANTENNA"}).err,
              "kolva-plot: unknown option '-oV'\nTry 'kolva-plot --help' for more information.\n");
}

// kolva-batch runs in a folder of its own: a summary or page named V is
// written there.
TEST(HelpOptions, KolvaBatchReadsEveryListedSpelling) {
    e2e::TempDir dir;
    const auto batch = [&dir](const std::vector<std::string>& args) {
        const batch_test::Outcome o = batch_test::run_batch(dir.path(), args);
        return Said{o.status, o.out, o.err};
    };
    expect_listed_options_read({"kolva-batch", batch, "NO-SUCH-UNIT"});
    // The number of units at once also joined to its short name.
    const Said joined = batch({"-j4", "NO-SUCH-UNIT"});
    EXPECT_EQ(joined.status, 1) << joined.err;
    EXPECT_EQ(joined.err.find("unknown option"), std::string::npos) << joined.err;
    EXPECT_EQ(batch({"-j0", "NO-SUCH-UNIT"}).err,
              "kolva-batch: -j: expected a number of units from 1 to 1024: '0'\n"
              "Try 'kolva-batch --help' for more information.\n");
}

// After "--" a name that begins with a dash is an antenna directory, and "-"
// alone is one wherever it stands.
TEST(HelpOptions, DoubleDashAndDashAreOperands) {
    EXPECT_EQ(plot({"--", "--help"}).err, "kolva-plot: --help: no such file or directory\n");
    EXPECT_EQ(plot({"--no-plots", "-"}).err, "kolva-plot: -: no such file or directory\n");
    e2e::TempDir dir;
    const batch_test::Outcome o = batch_test::run_batch(dir.path(), {"-", "--", "-x"});
    EXPECT_EQ(o.status, 1) << o.err;
    const auto rows = batch_test::summary_rows(o.out);
    ASSERT_EQ(rows.size(), 2u) << o.out;
    EXPECT_EQ(rows[0].at("directory"), "-");
    EXPECT_EQ(rows[1].at("directory"), "-x");
}

} // namespace
