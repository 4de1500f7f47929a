// The version lives in one place, the project line of the build; kolva-plot's
// --version and the title lines of both manual pages the build makes from
// docs/*.1.in must carry that one.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/cli.hpp"

namespace {

const std::string source = KOLVA_SOURCE_DIR;

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string project_version() {
    std::smatch m;
    const std::string cmake = text_of(source + "/CMakeLists.txt");
    if (!std::regex_search(cmake, m,
                           std::regex(R"(project\(kolva VERSION ([0-9]+\.[0-9]+\.[0-9]+))")))
        return "";
    return m[1];
}

TEST(Version, OneVersionFromTheProjectLine) {
    const std::string version = project_version();
    ASSERT_FALSE(version.empty()) << "no version in the project line of CMakeLists.txt";

    std::ostringstream out, err;
    EXPECT_EQ(kolva_plot::run_command({"--version"}, out, err), 0);
    EXPECT_EQ(out.str(), "kolva-plot " + version + "\n");

    for (const char* page : {"kolva.1", "kolva-plot.1"}) {
        SCOPED_TRACE(page);
        const std::string man = text_of(std::string(KOLVA_BINARY_DIR) + "/docs/" + page);
        const std::string title = man.substr(0, man.find('\n'));
        ASSERT_TRUE(title.starts_with(".TH ")) << title;
        EXPECT_NE(title.find("\"kolva " + version + "\""), std::string::npos) << title;
    }
}

} // namespace
