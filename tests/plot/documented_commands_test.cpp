// The commands of README.md and docs/*.md, as a reader types them from the
// top of the checkout. The plotting commands run (with the built kolva-plot
// in place of build/plot/kolva-plot): they work where tools/plot-example
// leaves the example, in out/example/DIPOLE, and where it is missing they
// fail and leave nothing behind. Every other command of docs/*.md names a
// program that is there as written, and the benchmark workload with its
// callgrind run works as shown. The kolva manual page quotes the example
// antenna's own lines, and its example command works on it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plot_binary.hpp"
#include "support/e2e.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path source = KOLVA_SOURCE_DIR;
const std::string program = "build/plot/kolva-plot";

// The kolva-plot command lines of the sh blocks of a Markdown file, less
// their comments, each split into words.
std::vector<std::vector<std::string>> commands(const fs::path& markdown) {
    std::istringstream in(e2e::read_file(markdown.string()));
    std::vector<std::vector<std::string>> out;
    bool in_sh = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("```")) {
            in_sh = !in_sh && line == "```sh";
            continue;
        }
        if (!in_sh || !line.starts_with(program + " ")) continue;
        line = line.substr(0, line.find('#'));
        // A redirection would make its file before the program runs, and
        // leave it behind when the program fails.
        EXPECT_EQ(line.find_first_of("<>|;&$`'\""), std::string::npos) << line;
        std::istringstream words(line.substr(program.size()));
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        out.push_back(args);
    }
    return out;
}

std::vector<std::string> everything_below(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        names.push_back(fs::relative(e.path(), root).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// README.md and every Markdown file of docs/, relative to the checkout.
std::vector<std::string> documents() {
    std::vector<std::string> docs{"README.md"};
    for (const auto& e : fs::directory_iterator(source / "docs")) {
        if (e.path().extension() == ".md") docs.push_back("docs/" + e.path().filename().string());
    }
    std::sort(docs.begin(), docs.end());
    return docs;
}

TEST(DocumentedCommands, RunFromTheCheckoutRoot) {
    std::size_t plotting = 0;
    for (const std::string& doc : documents()) {
        SCOPED_TRACE(doc);
        const auto lines = commands(source / doc);
        if (lines.empty()) continue;
        plotting += lines.size();

        // Where tools/plot-example leaves the example.
        e2e::TempDir root;
        fs::create_directories(fs::path(root.path()) / "out" / "example");
        fs::copy(source / "examples" / "DIPOLE", fs::path(root.path()) / "out/example/DIPOLE");
        const e2e::Outcome kolva = e2e::run_kolva(root.path() + "/out/example", "DIPOLE\n");
        ASSERT_EQ(kolva.exit_status, 0);
        for (const auto& args : lines) {
            const plot_test::Outcome r = plot_test::run_plot(root.path(), args);
            EXPECT_EQ(r.status, 0) << args.back() << ": " << r.err;
        }
        EXPECT_TRUE(fs::exists(fs::path(root.path()) / "out/example/DIPOLE/plots/index.html"));

        // Before it: every command fails and leaves the root as it was.
        e2e::TempDir bare;
        for (const auto& args : lines) {
            const plot_test::Outcome r = plot_test::run_plot(bare.path(), args);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("out/example/DIPOLE: no such file or directory"),
                      std::string::npos)
                << r.err;
        }
        EXPECT_EQ(everything_below(bare.path()), std::vector<std::string>{});
    }
    // The README's and docs/plotting.md's three or more each.
    EXPECT_GE(plotting, 6u);
}

// ---- The other commands of docs/*.md ----

// The lines of the sh blocks of a Markdown file, less their comments.
std::vector<std::string> shell_lines(const fs::path& markdown) {
    std::istringstream in(e2e::read_file(markdown.string()));
    std::vector<std::string> out;
    bool in_sh = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("```")) {
            in_sh = !in_sh && line == "```sh";
            continue;
        }
        if (!in_sh) continue;
        const auto comment = line.starts_with('#') ? 0 : line.find(" #");
        line = line.substr(0, comment);
        if (line.find_first_not_of(' ') != std::string::npos) out.push_back(line);
    }
    return out;
}

// The simple commands of a line (joined by &&, perhaps in a subshell), each
// split into words.
std::vector<std::vector<std::string>> simple_commands(const std::string& line) {
    std::istringstream words(line);
    std::vector<std::vector<std::string>> out(1);
    for (std::string w; words >> w;) {
        if (w == "&&") {
            out.emplace_back();
            continue;
        }
        if (out.back().empty() && w.starts_with('(')) w.erase(0, 1);
        if (w.ends_with(')')) w.pop_back();
        if (!w.empty()) out.back().push_back(w);
    }
    return out;
}

bool on_path(const std::string& name) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(path, dir, ':');) {
        if (::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// What a reader has after the lines read so far: the folder the shell is
// in, the build folders configured and the folders the scripts made.
struct Reader {
    fs::path cwd = ".";
    std::set<std::string> builds;
    std::set<fs::path> made;
    bool made_here(const fs::path& p) const {
        for (const fs::path& m : made) {
            if (p == m || p.string().starts_with(m.string() + "/")) return true;
        }
        return false;
    }
};

// A program of this build as a documented build folder names it: in this
// build, or (a build without the benchmarks) the benchmark it would be.
bool built_program(const fs::path& inside) {
    const fs::path binary = KOLVA_BINARY_DIR;
    if (fs::exists(binary / inside)) return true;
    return !fs::exists(binary / "bench" / "side_by_side") && *inside.begin() == "bench" &&
           fs::exists(source / "bench" / (inside.filename().string() + ".cpp"));
}

void check_program(Reader& r, const std::vector<std::string>& words, std::size_t at) {
    const std::string& name = words[at];
    if (name.find('/') == std::string::npos) {
        EXPECT_TRUE(on_path(name)) << name << " is not on the PATH";
        return;
    }
    const fs::path p = (r.cwd / name).lexically_normal();
    const std::string top = p.begin()->string();
    if (top.starts_with("build")) {
        EXPECT_TRUE(r.builds.contains(top)) << name << ": no earlier line configures " << top;
        EXPECT_TRUE(built_program(p.lexically_relative(top))) << name;
        return;
    }
    EXPECT_EQ(::access((source / p).c_str(), X_OK), 0) << name << " is no program of the checkout";
    // The scripts that configure a build folder of their own before they
    // build in it, as their text says (-B build, ${...:-build}, $PWD/build).
    static const std::map<std::string, std::string> builds_in{
        {"tools/run-example", "build"},
        {"tools/plot-example", "build"},
        {"bench/whole_run.sh", "build-bench"},
        {"bench/make_workload.sh", "build-bench"}};
    if (const auto b = builds_in.find(p.string()); b != builds_in.end()) {
        const std::regex names("(-B |:-|/)" + b->second + "[ }\n]");
        EXPECT_TRUE(std::regex_search(e2e::read_file((source / p).string()), names))
            << p << " no longer builds in " << b->second;
        r.builds.insert(b->second);
    }
    // What a script of the checkout is given that is not there, it makes.
    for (std::size_t i = at + 1; i < words.size(); ++i) {
        const fs::path arg = (r.cwd / words[i]).lexically_normal();
        if (words[i].find('/') != std::string::npos && !fs::exists(source / arg))
            r.made.insert(arg);
    }
}

void read_command(Reader& r, const std::vector<std::string>& words) {
    std::size_t at = 0;
    while (at < words.size() && words[at].find('=') != std::string::npos) ++at; // VAR=value
    if (at < words.size() && words[at] == "taskset") at += 3;                   // taskset -c N
    ASSERT_LT(at, words.size());
    if (words[at] == "cd") {
        ASSERT_LT(at + 1, words.size());
        const fs::path to = (r.cwd / words[at + 1]).lexically_normal();
        EXPECT_TRUE(fs::is_directory(source / to) || r.made_here(to)) << "cd " << words[at + 1];
        r.cwd = to;
        return;
    }
    if (words[at] == "cmake") {
        const auto b = std::find(words.begin(), words.end(), "-B");
        if (b != words.end() && b + 1 != words.end()) r.builds.insert(*(b + 1));
    }
    check_program(r, words, at);
    for (const std::string& w : words) {
        if (!w.starts_with('<')) continue;
        const fs::path input = (r.cwd / w.substr(1)).lexically_normal();
        EXPECT_TRUE(fs::exists(source / input) || r.made_here(input))
            << w << ": nothing before this line makes it";
    }
}

TEST(DocumentedCommands, EveryCommandOfTheDocsNamesWhatIsThere) {
    std::size_t read = 0;
    for (const std::string& doc : documents()) {
        if (!doc.starts_with("docs/")) continue;
        SCOPED_TRACE(doc);
        Reader r; // each document read from the top of the checkout
        for (const std::string& line : shell_lines(source / doc)) {
            SCOPED_TRACE(line);
            for (const auto& words : simple_commands(line)) read_command(r, words);
            ++read;
        }
    }
    // docs/plotting.md's and docs/performance.md's commands.
    EXPECT_GE(read, 10u);
}

// Runs `line` with sh in `cwd`; its exit status.
int run_shell(const std::string& cwd, const std::string& line, const std::string& env = "") {
    const std::string script = cwd + "/.line.sh";
    { std::ofstream(script) << line << "\n"; }
    const std::string command =
        "cd '" + cwd + "' && " + env + " sh .line.sh >.line.log 2>&1; s=$?; rm .line.sh; exit $s";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// docs/performance.md's workload and callgrind lines, run as written from a
// root that has the checkout's bench/ and this build as build-bench/ (the
// workload script told to take make_largest from it, not to build it).
TEST(DocumentedCommands, TheBenchmarkWorkloadAndItsCallgrindRunWork) {
    std::vector<std::string> lines;
    for (const std::string& line : shell_lines(source / "docs/performance.md")) {
        if (line.find("make_workload.sh") != std::string::npos ||
            line.find("callgrind") != std::string::npos)
            lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u);
    e2e::TempDir root;
    fs::create_directory_symlink(source / "bench", fs::path(root.path()) / "bench");
    fs::create_directory_symlink(KOLVA_BINARY_DIR, fs::path(root.path()) / "build-bench");
    bool counted = on_path("valgrind");
#if defined(__SANITIZE_ADDRESS__)
    counted = false; // valgrind cannot run a program built with the address sanitizer
#endif
    if (!counted) {
        const std::string tool = "valgrind --tool=callgrind ";
        ASSERT_NE(lines[1].find(tool), std::string::npos);
        lines[1].erase(lines[1].find(tool), tool.size());
    }
    const std::string env = "KOLVA_BENCH_BUILD='" + std::string(KOLVA_BINARY_DIR) + "'";
    for (const std::string& line : lines) {
        EXPECT_EQ(run_shell(root.path(), line, env), 0)
            << line << ":\n"
            << e2e::read_file(root.path() + "/.line.log");
    }
    // The run on the workload wrote its output.
    const fs::path work = fs::path(root.path()) / "out" / "largest";
    EXPECT_TRUE(fs::exists(work / "BIG" / "CMPLXAMP.TXT"));
    std::size_t profiles = 0;
    for (const auto& e : fs::directory_iterator(work)) {
        profiles += e.path().filename().string().starts_with("callgrind.out.");
    }
    EXPECT_EQ(profiles, counted ? 1u : 0u);
}

// ---- The manual page's examples ----

// Every line of the example antenna's files and of what the model says a
// run on it shows and writes.
std::set<std::string> example_lines() {
    std::set<std::string> lines;
    for (const fs::path& folder :
         {source / "examples" / "DIPOLE", source / "examples" / "expected"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::istringstream in(e2e::read_file(entry.path().string()));
            for (std::string line; std::getline(in, line);) {
                if (line.ends_with('\r')) line.pop_back();
                lines.insert(line);
            }
        }
    }
    return lines;
}

// A line of roff as the reader sees it.
std::string unescaped(const std::string& roff) {
    std::string out;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff.compare(i, 2, "\\-") == 0) {
            out += '-', ++i;
        } else if (roff.compare(i, 2, "\\e") == 0) {
            out += '\\', ++i;
        } else if (roff.compare(i, 4, "\\(aq") == 0) {
            out += '\'', i += 3;
        } else {
            out += roff[i];
        }
    }
    return out;
}

// The example blocks (.EX to .EE) of a manual page.
std::vector<std::vector<std::string>> example_blocks(const fs::path& page) {
    std::istringstream in(e2e::read_file(page.string()));
    std::vector<std::vector<std::string>> blocks;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line == ".EX") {
            blocks.emplace_back();
            inside = true;
        } else if (line == ".EE") {
            inside = false;
        } else if (inside) {
            blocks.back().push_back(unescaped(line));
        }
    }
    return blocks;
}

TEST(ManualPage, QuotesTheExampleAntennasOwnLinesAndItsCommandWorks) {
    const auto lines = example_lines();
    int quoted = 0, commands = 0;
    for (const auto& block : example_blocks(source / "docs" / "kolva.1.in")) {
        ASSERT_FALSE(block.empty());
        // A run-time report: the example antenna makes none.
        if (block[0].starts_with("*ERR*")) continue;
        if (block[0].find("| kolva") != std::string::npos) {
            ++commands;
            e2e::TempDir dir;
            fs::copy(source / "examples" / "DIPOLE", fs::path(dir.path()) / "DIPOLE");
            const std::string path = fs::path(KOLVA_BINARY).parent_path().string();
            EXPECT_EQ(run_shell(dir.path(), block[0], "PATH='" + path + "':\"$PATH\""), 0);
            EXPECT_EQ(dir.read(".line.log"),
                      e2e::read_file((source / "examples/expected/DIPOLE.console").string()));
            EXPECT_EQ(dir.read("DIPOLE/CMPLXAMP.TXT"),
                      e2e::read_file((source / "examples/expected/DIPOLE-CMPLXAMP.TXT").string()));
            continue;
        }
        for (const std::string& line : block) {
            EXPECT_TRUE(lines.contains(line)) << "docs/kolva.1.in quotes: " << line;
            ++quoted;
        }
    }
    EXPECT_EQ(commands, 1);
    EXPECT_GE(quoted, 5); // the prompt, the echo, the saving line, parameter and data records
}

} // namespace
