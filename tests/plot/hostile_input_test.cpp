// The real kolva-plot binary on what a hostile or careless user may hand it:
// a huge file without line ends, a device, a FIFO, a file cut short, names
// that XML cannot hold, links planted in the output folder, a file-size
// limit and a memory limit. Every run ends at once, with exit 1 and a short
// message (or 0 where the input is good), without growing with the input,
// and without touching anything outside its output folder.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plot_binary.hpp"
#include "plot_support.hpp"
#include "support/e2e.hpp"
#include "well_formed.hpp"

namespace {

namespace fs = std::filesystem;
using plot_test::Limits;
using plot_test::Outcome;
using plot_test::run_plot;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_asan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif
#else
constexpr bool under_asan = false;
#endif

// Two series at 100 MHz, at 0 and 180 degrees and 1 m, in a directory whose
// name is `name` (any bytes).
std::string small_file(const std::string& name) {
    return plot_test::cmplxamp_bytes(
        {name, {100.0}, {{{1.0, 0.0}, {0.0, -0.5}}}, {0.0, 180.0}, {1.0, 1.0}});
}

// The files of a folder by name, with their bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        m[name] = e.is_symlink() ? "link to " + fs::read_symlink(e.path()).string()
                                 : e2e::read_file(e.path().string());
    }
    return m;
}

// The peak memory of a run on a small good file: what every refusal below is
// held against, so that the figure does not depend on the build.
long small_run_peak_kib() {
    static const long peak = [] {
        e2e::TempDir dir;
        dir.write("ANT/CMPLXAMP.TXT", small_file("ANT"));
        const Outcome r = run_plot(dir.path(), {"--no-plots", "ANT"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.peak_kib;
    }();
    return peak;
}

// A sparse file: `head`, then zero bytes up to `size`.
void sparse_file(const std::string& path, const std::string& head, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

constexpr off_t mib64 = off_t{64} << 20;

TEST(HostileInput, RefusedAtOnceWithAShortMessage) {
    e2e::TempDir dir;
    const std::string good = small_file("ANT");
    sparse_file(dir.path() + "/zeros.txt", "", mib64);
    // Record 1 announces a file of cmplxamp_size(1, 1, 3) bytes; the rest
    // is zeros.
    sparse_file(dir.path() + "/counts-then-zeros.txt", "    1    1    3\r\n", mib64);
    sparse_file(dir.path() + "/good-then-zeros.txt", good, static_cast<off_t>(good.size()) + mib64);
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);
    dir.mkdir("PIPE");
    ASSERT_EQ(::mkfifo((dir.path() + "/PIPE/CMPLXAMP.TXT").c_str(), 0644), 0);
    dir.mkdir("FOLDER/CMPLXAMP.TXT");

    struct Case {
        std::string input, message;
    };
    const std::string zeros40 = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "\\x00";
        return s;
    }();
    const Case cases[] = {
        {"zeros.txt", "zeros.txt record 1, column 76: no CR LF behind column 75, where the longest "
                      "record of the file ends: '" +
                          zeros40 + "'..."},
        {"counts-then-zeros.txt",
         "counts-then-zeros.txt record 2, column 76: no CR LF behind column 75, where the "
         "longest record of the file ends: '" +
             zeros40 + "'..."},
        {"good-then-zeros.txt", "good-then-zeros.txt record 9: unexpected text behind the height "
                                "values: '" +
                                    zeros40 + "'..."},
        {"/dev/zero", "/dev/zero: a character device, not a regular file"},
        {"fifo", "fifo: a FIFO, not a regular file"},
        {"PIPE", "PIPE/CMPLXAMP.TXT: a FIFO, not a regular file"},
        {"FOLDER", "FOLDER/CMPLXAMP.TXT: a directory, not a regular file"},
    };
    const long baseline = small_run_peak_kib();
    for (const Case& c : cases) {
        const Outcome r = run_plot(dir.path(), {"-o", "out", c.input});
        EXPECT_EQ(r.status, 1) << c.input << ": " << r.err;
        EXPECT_EQ(r.err, "kolva-plot: " + c.message + "\n") << c.input;
        EXPECT_LT(r.err_size, 400u) << c.input;
        EXPECT_LT(r.seconds, 5.0) << c.input;
        // The file is not read whole: 64 MiB would show many times over.
        EXPECT_LT(r.peak_kib, baseline + 8 * 1024) << c.input;
        EXPECT_FALSE(dir.exists("out")) << c.input;
        std::printf("%-24s exit %d in %.3f s, peak %ld KiB (small good file: %ld KiB)\n",
                    c.input.c_str(), r.status, r.seconds, r.peak_kib, baseline);
    }
}

// A memory limit that the old whole-file read ran into (an abort with a
// core) is far more than a bounded read needs.
TEST(HostileInput, MemoryLimitOnAHugeFile) {
    if (under_asan) GTEST_SKIP() << "the address sanitizer reserves more than the limit";
    e2e::TempDir dir;
    sparse_file(dir.path() + "/zeros.txt", "", mib64);
    const Outcome r = run_plot(dir.path(), {"zeros.txt"}, {.address_space = rlim_t{256} << 20});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("kolva-plot: zeros.txt record 1, column 76:")) << r.err;
}

// Whatever the memory limit, a run ends with its status and a message,
// never with an abort: out of memory is a message too. Just below the least
// memory a run needs, the program loads but cannot finish.
TEST(HostileInput, NoAbortUnderAnyMemoryLimit) {
    if (under_asan) GTEST_SKIP() << "the address sanitizer reserves more than the limit";
    e2e::TempDir dir;
    dir.write("DIPOLE/CMPLXAMP.TXT", plot_test::example_file());
    const auto run_under = [&](rlim_t kib) {
        return run_plot(dir.path(), {"-o", "out", "DIPOLE"}, {.address_space = kib << 10});
    };
    // Whether the program is started at all under the limit: below some
    // limit the loader cannot map a shared library (exit 127), or, for a
    // program linked static, the kernel's exec runs out of memory after the
    // old program is gone and kills the process (SIGSEGV) before a line of
    // the new one has run.
    const auto starts_under = [&](rlim_t kib) {
        const Outcome r = run_plot(dir.path(), {"--version"}, {.address_space = kib << 10});
        return r.signal == 0 && r.status == 0;
    };
    rlim_t enough = 1024;
    while (enough < 256 * 1024 && run_under(enough).status != 0) enough += 256;
    ASSERT_EQ(run_under(enough).status, 0);
    int refused = 0;
    for (rlim_t kib = enough - std::min<rlim_t>(enough, 1024); kib < enough; kib += 8) {
        if (!starts_under(kib)) continue;
        const Outcome r = run_under(kib);
        EXPECT_EQ(r.signal, 0) << kib << " KiB: " << r.err;
        // The loader could not map the program: no run at all.
        if (r.status == 127 && !r.err.starts_with("kolva-plot")) continue;
        EXPECT_TRUE(r.status == 0 || r.status == 1) << kib << " KiB: " << r.err;
        if (r.status == 1) {
            ++refused;
            EXPECT_EQ(r.err, "kolva-plot: out of memory\n") << kib << " KiB";
        }
    }
    EXPECT_GT(refused, 0);
    std::printf("a run needs %lu KiB of address space or less; %d limits below gave 'out of "
                "memory'\n",
                static_cast<unsigned long>(enough), refused);
}

// Cut anywhere but behind a line end, the file names the record that was
// cut, counted from the line ends in front of the cut, and quotes at most
// 40 of its characters.
TEST(HostileInput, FileEndsMidRecord) {
    e2e::TempDir dir;
    const std::string whole = plot_test::example_file();
    for (const std::size_t cut : {std::size_t{7}, std::size_t{19}, std::size_t{60},
                                  whole.size() / 2, whole.size() - 1, whole.size() - 2}) {
        ASSERT_NE(whole[cut - 1], '\n');
        dir.write("cut.txt", whole.substr(0, cut));
        const std::size_t record = 1 + std::count(whole.begin(), whole.begin() + cut, '\n');
        const Outcome r = run_plot(dir.path(), {"--no-plots", "cut.txt"});
        EXPECT_EQ(r.status, 1) << cut;
        const std::string expected = "kolva-plot: cut.txt record " + std::to_string(record) +
                                     ": the last record is not ended by CR LF: '";
        EXPECT_TRUE(r.err.starts_with(expected)) << cut << ": " << r.err;
        const std::size_t start = whole.rfind('\n', cut - 1);
        const std::string rest = whole.substr(start == std::string::npos ? 0 : start + 1,
                                              cut - (start == std::string::npos ? 0 : start + 1));
        // A CR left at the cut shows as an escape.
        std::string shown = rest.substr(0, 40);
        if (!shown.empty() && shown.back() == '\r') shown.replace(shown.size() - 1, 1, "\\x0d");
        EXPECT_EQ(r.err, expected + shown + "'" + (rest.size() > 40 ? "..." : "") + "\n") << cut;
    }
}

// Names with characters that XML forbids or HTML reports: every plot and
// the page are well-formed XML, and the title shows U+FFFD in their place.
TEST(HostileInput, NamesThatXmlCannotHold) {
    struct Case {
        const char* what;
        std::string name, shown;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"U+FFFF",
         "AB\xEF\xBF\xBF"
         "C",
         "AB" + fffd + "C"},
        {"U+FFFE",
         "\xEF\xBF\xBE"
         "AB",
         fffd + "AB"},
        {"U+FDD0", "A\xEF\xB7\x90", "A" + fffd},
        {"U+1FFFF", "A\xF0\x9F\xBF\xBF", "A" + fffd},
        {"U+0085",
         "A\xC2\x85"
         "B",
         "A" + fffd + "B"},
        {"control",
         "A\x01\x1B"
         "B\x7F",
         "A" + fffd + fffd + "B" + fffd},
        {"tab", "A\tB", "A" + fffd + "B"},
        {"specials", "<A&B>\"'", "<A&B>\"'"},
        {"kept", "ANT-\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xA1",
         "ANT-\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xA1"},
        // Not UTF-8 (a lone surrogate, a cut sequence): the name is taken as
        // Latin-1, byte by byte, its C1 controls replaced.
        {"surrogate", "A\xED\xA0\x80", "A\xC3\xAD\xC2\xA0" + fffd},
        {"cut", "A\xC3", "A\xC3\x83"},
    };
    for (const Case& c : cases) {
        e2e::TempDir dir;
        dir.write("in.txt", small_file(c.name));
        const Outcome r = run_plot(dir.path(), {"-o", "out", "in.txt"});
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        const auto files = contents(dir.path() + "/out");
        // The polar and phase plots, the overlay, four plots of the figures,
        // two tables and the page.
        EXPECT_EQ(files.size(), 10u) << c.what;
        for (const auto& [name, bytes] : files) {
            if (name.ends_with(".csv")) continue;
            EXPECT_EQ(plot_test::xml_error(bytes), "") << c.what << ": " << name;
        }
        EXPECT_EQ(plot_test::element_text(files.at("polar-001-100MHz.svg"), "title"),
                  c.shown + " \u2014 100 MHz: pattern")
            << c.what;
        EXPECT_EQ(plot_test::element_text(files.at("index.html"), "h1"), c.shown) << c.what;
    }
}

TEST(HostileInput, LinksPlantedInTheOutputFolder) {
    e2e::TempDir dir;
    dir.write("in.txt", small_file("ANT"));
    dir.write("victim", "precious\n");
    dir.write("other/victim", "precious too\n");
    dir.mkdir("out");
    ASSERT_EQ(::symlink("../victim", (dir.path() + "/out/index.html").c_str()), 0);
    ASSERT_EQ(::symlink((dir.path() + "/other/victim").c_str(),
                        (dir.path() + "/out/polar-001-100MHz.svg").c_str()),
              0);
    ASSERT_EQ(::symlink("../nowhere", (dir.path() + "/out/height-gain-001-100MHz.svg").c_str()), 0);
    const Outcome r = run_plot(dir.path(), {"-o", "out", "in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("victim"), "precious\n");
    EXPECT_EQ(dir.read("other/victim"), "precious too\n");
    EXPECT_FALSE(dir.exists("nowhere"));
    // The links are replaced by the plots; the one the file has no plot for
    // stays; nothing else is left behind.
    const auto files = contents(dir.path() + "/out");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "figures-beamwidths.svg", "figures-centre-distance.svg",
                         "figures-front-to-back.svg", "figures-peak-direction.svg", "figures.csv",
                         "height-gain-001-100MHz.svg", "index.html", "overlay.svg",
                         "phase-001-100MHz.svg", "polar-001-100MHz.svg", "values.csv"}));
    EXPECT_EQ(files.at("height-gain-001-100MHz.svg"), "link to ../nowhere");
    EXPECT_TRUE(files.at("index.html").starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(files.at("polar-001-100MHz.svg").starts_with("<?xml"));
}

TEST(HostileInput, LinkAsTheDefaultFolder) {
    e2e::TempDir dir;
    dir.write("ANT/CMPLXAMP.TXT", small_file("ANT"));
    dir.mkdir("elsewhere");
    ASSERT_EQ(::symlink("../elsewhere", (dir.path() + "/ANT/plots").c_str()), 0);
    const Outcome r = run_plot(dir.path(), {"ANT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kolva-plot: ANT/plots: a symbolic link, not a folder: give the folder it "
                     "names with -o\n");
    EXPECT_TRUE(fs::is_empty(dir.path() + "/elsewhere"));
    // Named by the user, the link is the user's choice.
    const Outcome named = run_plot(dir.path(), {"-o", "ANT/plots", "ANT"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(dir.exists("elsewhere/index.html"));
}

// Under a file-size limit every plot is the old one or the new one, whole;
// the run says which file it could not write, and leaves no temporary file.
TEST(HostileInput, FileSizeLimitKeepsEveryPlotWhole) {
    e2e::TempDir dir;
    dir.write("DIPOLE/CMPLXAMP.TXT", plot_test::example_file());
    std::string renamed = plot_test::example_file();
    renamed.replace(renamed.find("DIPOLE"), 6, "DIPOL2");
    dir.write("DIPOL2/CMPLXAMP.TXT", renamed);
    ASSERT_EQ(run_plot(dir.path(), {"-o", "out", "DIPOLE"}).status, 0);
    ASSERT_EQ(run_plot(dir.path(), {"-o", "new", "DIPOL2"}).status, 0);
    const auto before = contents(dir.path() + "/out");
    const auto after = contents(dir.path() + "/new");
    // Five frequencies of polar, phase and height-gain plots, the overlay,
    // four plots of the figures, two tables and the page.
    ASSERT_EQ(before.size(), 23u);
    std::size_t smallest = SIZE_MAX, largest = 0;
    for (const auto& [name, bytes] : after) {
        smallest = std::min(smallest, bytes.size());
        largest = std::max(largest, bytes.size());
    }
    for (const rlim_t limit : {rlim_t{0}, rlim_t{smallest - 1}, rlim_t{smallest},
                               rlim_t{(smallest + largest) / 2}, rlim_t{largest - 1}}) {
        const Outcome r = run_plot(dir.path(), {"-o", "out", "DIPOL2"}, {.file_size = limit});
        EXPECT_EQ(r.status, 1) << limit;
        EXPECT_TRUE(r.err.starts_with("kolva-plot: out/")) << r.err;
        EXPECT_TRUE(r.err.ends_with(": cannot write: File too large\n")) << r.err;
        const auto now = contents(dir.path() + "/out");
        ASSERT_EQ(now.size(), before.size()) << limit; // no temporary file left
        for (const auto& [name, bytes] : now) {
            EXPECT_TRUE(bytes == before.at(name) || bytes == after.at(name))
                << limit << " " << name;
        }
        // Restore the old plots for the next limit.
        for (const auto& [name, bytes] : before) dir.write("out/" + name, bytes);
    }
}

} // namespace
