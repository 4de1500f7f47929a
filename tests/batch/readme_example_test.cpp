// The README's worked example of kolva-batch and the gain, run as written
// with bash, in a folder laid out as the top of a checkout after a build
// (build/ and examples/ as links to the real ones), and what the README
// says it gives.
#include <filesystem>
#include <gtest/gtest.h>

#include "batch_binary.hpp"

namespace {

namespace fs = std::filesystem;

std::string example_block() {
    const std::string readme = e2e::read_file(std::string(KOLVA_SOURCE_DIR) + "/README.md");
    const std::string start = "<!-- kolva-batch example -->\n```sh\n";
    const std::size_t from = readme.find(start);
    const std::size_t to = readme.find("```\n<!-- end of the kolva-batch example -->");
    if (from == std::string::npos || to == std::string::npos) return {};
    return readme.substr(from + start.size(), to - from - start.size());
}

TEST(ReadmeExample, RunsAsWritten) {
    const std::string block = example_block();
    ASSERT_FALSE(block.empty()) << "no worked example in README.md";
    e2e::TempDir t;
    fs::create_directory_symlink(KOLVA_BINARY_DIR, fs::path(t.path()) / "build");
    fs::create_directory_symlink(fs::path(KOLVA_SOURCE_DIR) / "examples",
                                 fs::path(t.path()) / "examples");
    t.write("example.sh", block);
    const std::string command = "cd '" + t.path() + "' && bash example.sh 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << out;

    EXPECT_NE(out.find("kolva-batch: 4 of 6 units passed\n"), std::string::npos) << out;
    EXPECT_NE(out.find("exit status 1\n24\n"), std::string::npos) << out;
    const std::string summary = t.read("out/line/summary.csv");
    EXPECT_NE(summary.find("P05/DIPOLE,ok,140,"), std::string::npos);
    EXPECT_NE(summary.find("\"peak_deg [-5, 5]: 180.00; hpbw_deg [75, 85]: missing; "
                           "front_to_back_db [, 1]: 20.672\"\n"),
              std::string::npos)
        << summary;
    const std::size_t p06 = summary.find("P06/DIPOLE,stopped,160,");
    ASSERT_NE(p06, std::string::npos) << summary;
    EXPECT_EQ(summary.substr(summary.find(",fail,", p06)),
              ",fail,150.0 0 -19.190 dx 93.17 deg / ERROR IN FILE DIPOLE\\0100.DAT / LINE "
              "NUMBER IS            6\n");
    const e2e::Outcome plain = e2e::run_kolva(t.path() + "/out/line/P01", "DIPOLE\n");
    EXPECT_EQ(t.read("out/line/P01/DIPOLE/kolva.log"), plain.console);
    EXPECT_NE(t.read("out/line/report.html").find("Yield: 4 of 6 units passed"), std::string::npos);
    // The gain against the same antenna: the table, and between its rows.
    EXPECT_NE(out.find(",gain_dbi,gain_dbd\n140,"), std::string::npos) << out;
    EXPECT_NE(out.find(",2.100,-0.050\n145,"), std::string::npos) << out;
    EXPECT_NE(out.find(",2.125,-0.025\n150,"), std::string::npos) << out;
    EXPECT_NE(out.find(",2.200,0.050\n"), std::string::npos) << out;
}

} // namespace
