// The statement tables of the program's units: every statement a run-time
// error report can name has a number of its own, fixed for good. The
// numbers below are those the operators' reports have shown since the
// statements got them; code may move freely, but a statement that is
// renumbered, or two that share a number, would make a stored report name
// the wrong one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The defaulted comparison orders by unit, then name, then number, which is what std::set needs.
// All three count for equality, so a statement whose number changes becomes a different entry.
struct Entry {
    std::string unit;
    std::string name;
    int number;
    auto operator<=>(const Entry&) const = default;
};

// Numbers are unique within a unit, not across units: 31 stands under both antpar.cpp and
// cmplxamp.cpp. Statements found in the sources but absent here fail no test, so a new one is
// pinned once its row is added.
const std::set<Entry> fixed_numbers = {
    {"antpar.cpp", "read_record", 31},
    {"antpar.cpp", "open_parameters", 46},
    {"antpar.cpp", "not_found", 47},
    {"antpar.cpp", "no_pathlen", 52},
    {"antpar.cpp", "rewind_parameters", 56},
    {"antpar.cpp", "no_height", 58},
    {"antpar.cpp", "negative_step", 66},
    {"cmplxamp.cpp", "open_output", 27},
    {"cmplxamp.cpp", "write_counts", 30},
    {"cmplxamp.cpp", "write_name", 31},
    {"cmplxamp.cpp", "blank_line", 33},
    {"cmplxamp.cpp", "show_name", 34},
    {"cmplxamp.cpp", "saving", 35},
    {"cmplxamp.cpp", "write_frequency", 40},
    {"cmplxamp.cpp", "write_amplitudes", 42},
    {"cmplxamp.cpp", "angle_caption", 45},
    {"cmplxamp.cpp", "write_angles", 47},
    {"cmplxamp.cpp", "height_caption", 48},
    {"cmplxamp.cpp", "write_heights", 50},
    {"cmplxamp.cpp", "close_output", 52},
    {"discover.cpp", "close_before_missing", 62},
    {"discover.cpp", "open_series", 65},
    {"discover.cpp", "too_many_files", 69},
    {"discover.cpp", "next_angle", 93},
    {"discover.cpp", "next_sweep_angle", 109},
    {"discover.cpp", "next_height", 113},
    {"discover.cpp", "first_sweep_angle", 114},
    {"driver.cpp", "help", 68},
    {"driver.cpp", "read_directory", 69},
    {"driver.cpp", "name_too_long", 79},
    {"driver.cpp", "ok", 94},
    {"load.cpp", "read_record", 32},
    {"load.cpp", "close_series", 34},
    {"load.cpp", "error_in_file", 36},
    {"load.cpp", "line_number", 37},
    {"load.cpp", "echo", 42},
    {"load.cpp", "frequencies_differ", 48},
    {"load.cpp", "too_many_frequencies", 55},
    {"load.cpp", "linear_amplitude", 60},
    {"readdat.cpp", "echo_in_parser", 50},
    {"readdat.cpp", "signed_number", 167},
    {"readdat.cpp", "frequency", 181},
    {"readdat.cpp", "zero", 187},
    {"readdat.cpp", "read_line", 259},
    {"readdat.cpp", "echo_faulty", 281},
    {"refer.cpp", "sum_of_powers", 35},
    {"refer.cpp", "norm", 37},
    {"refer.cpp", "path_phase", 38},
    {"refer.cpp", "magnitude", 41},
    {"refer.cpp", "normalised", 43},
    {"refer.cpp", "no_reference", 65},
    {"refer.cpp", "height_power", 76},
    {"refer.cpp", "reference_power", 77},
    {"refer.cpp", "level", 78},
    {"refer.cpp", "levelled", 82},
    {"refer.cpp", "height_weight", 93},
    {"refer.cpp", "reference_weight", 95},
    {"refer.cpp", "weight_sum", 100},
    {"refer.cpp", "weighted_difference", 101},
    {"refer.cpp", "offset", 104},
    {"refer.cpp", "calibrated_magnitude", 108},
    {"report.cpp", "magnitude", 27},
    {"report.cpp", "report_line", 29},
};

// A file that cannot be opened gives an empty string, which tables() then skips because it finds
// no unit name in it.
std::string text_of(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tables of the units of kolva/, as written in their sources, and the
// names each unit uses at its calls.
struct Tables {
    // Being a set, it merges rows alike in unit, name and number; two names with one number stay
    // apart.
    std::set<Entry> entries;
    std::map<std::string, std::string> unit_of_file; // file -> unit its table gives
    // A key exists once a name has been seen, so its mere presence proves a use.
    std::map<std::string, int> uses;                 // "unit:name" -> calls naming it
};

// Works on the source text, without compiling it, so a declaration spaced or wrapped differently
// from these patterns goes unseen.
Tables tables() {
    Tables t;
    // The delimiter re is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string.
    const std::regex unit(R"re(constexpr const char\* unit = "([^"]+)";)re");
    const std::regex entry(R"re(constexpr textio::Statement (\w+)\{unit, (\d+)\};)re");
    // Declarations lack this qualifier, so they do not count as uses of themselves.
    const std::regex use(R"re(statement::(\w+))re");
    for (const auto& f : fs::directory_iterator(fs::path(KOLVA_SOURCE_DIR) / "kolva")) {
        if (f.path().extension() != ".cpp") continue;
        // Must stay a named variable: the match results and iterators below point into it.
        const std::string source = text_of(f.path());
        std::smatch m;
        if (!std::regex_search(source, m, unit)) continue;
        const std::string u = m[1];
        t.unit_of_file[f.path().filename().string()] = u;
        // In refer.cpp, "constexpr textio::Statement norm{unit, 37};" becomes {"refer.cpp",
        // "norm", 37}.
        for (std::sregex_iterator it(source.begin(), source.end(), entry), end; it != end; ++it)
            t.entries.insert({u, (*it)[1], std::stoi((*it)[2])});
        // The unit in the key keeps read_record of antpar.cpp apart from read_record of load.cpp.
        for (std::sregex_iterator it(source.begin(), source.end(), use), end; it != end; ++it)
            ++t.uses[u + ":" + std::string((*it)[1])];
    }
    return t;
}

TEST(StatementTables, TodaysStatementsKeepTheirNumbers) {
    const Tables t = tables();
    // Looks up the whole triple, so a renamed, renumbered or removed statement fails alike.
    for (const Entry& e : fixed_numbers) {
        EXPECT_EQ(t.entries.count(e), 1u) << e.unit << " " << e.name << " " << e.number;
    }
}

TEST(StatementTables, NoTwoStatementsOfAUnitShareANumber) {
    std::map<std::string, std::set<int>> numbers;
    // The loop's reference to the member keeps the whole temporary Tables alive until the loop
    // ends.
    for (const Entry& e : tables().entries) {
        // The insertion reports false when the unit already holds that number under another name.
        EXPECT_TRUE(numbers[e.unit].insert(e.number).second)
            << e.unit << " has two statements numbered " << e.number;
    }
}

TEST(StatementTables, EveryStatementOfATableIsNamedByACall) {
    const Tables t = tables();
    // Without this, patterns that matched nothing would let the loop below pass with no checks
    // made.
    EXPECT_FALSE(t.entries.empty());
    for (const Entry& e : t.entries) {
        EXPECT_GE(t.uses.count(e.unit + ":" + e.name), 1u) << e.unit << " " << e.name;
    }
}

} // namespace
