// The plotting commands of README.md and docs/plotting.md, run as written
// from a checkout root (with the built kolva-plot in place of
// build/plot/kolva-plot): they work where tools/plot-example leaves the
// example, in out/example/DIPOLE, and where it is missing they fail and
// leave nothing behind.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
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

TEST(DocumentedCommands, RunFromTheCheckoutRoot) {
    for (const char* doc : {"README.md", "docs/plotting.md"}) {
        SCOPED_TRACE(doc);
        const auto lines = commands(source / doc);
        EXPECT_GE(lines.size(), 3u);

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
}

} // namespace
