#include "textio/hostfs.hpp"

#include "support/e2e.hpp"
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using textio::HostFs;
using Opened = HostFs::Opened;

namespace {

std::string slurp(int fd) {
    std::string s;
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
}

std::string content_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One "OLD" open and what it should give: the content of the file found (each
// file holds its own host path), or the failure.
struct Old {
    std::string dos;
    const char* found; // nullptr: the open fails with error
    int error = 0;
};

void expect_old(HostFs& host, const Old& c) {
    SCOPED_TRACE("open_existing(\"" + c.dos + "\")");
    const Opened o = host.open_existing(c.dos);
    if (c.found == nullptr) {
        EXPECT_EQ(o.fd, -1);
        if (c.error != 0) {
            EXPECT_EQ(o.error, c.error) << std::strerror(o.error);
        }
        return;
    }
    ASSERT_GE(o.fd, 0) << std::strerror(o.error);
    EXPECT_EQ(slurp(o.fd), c.found);
    close(o.fd);
}

// Dies instead of hanging when an open waits on a FIFO.
struct Watchdog {
    Watchdog() { alarm(20); }
    ~Watchdog() { alarm(0); }
};

// An antenna directory tree in a fresh temporary folder, which is also the
// current directory while the test runs, and the host file system of one run.
class HostFsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_cwd_ = fs::current_path();
        fs::current_path(top_);
    }
    void TearDown() override { fs::current_path(saved_cwd_); }

    static void file(const fs::path& rel) { file(rel, rel.string()); }
    static void file(const fs::path& rel, const std::string& content) {
        if (rel.has_parent_path()) fs::create_directories(rel.parent_path());
        std::ofstream(rel, std::ios::binary) << content;
    }

    // The temporary folder as an absolute DOS path, "\tmp\hostfs.abc123".
    std::string dos_top() const {
        std::string s = top_.string();
        for (char& ch : s) {
            if (ch == '/') ch = '\\';
        }
        return s;
    }

    void expect_old(const Old& c) { ::expect_old(host_, c); }
    Opened open_existing(const std::string& dos) { return host_.open_existing(dos); }
    // The place of a file the run writes whole: its directory's host path
    // and the name in it, or the failure.
    std::string place_of(const std::string& dos) {
        const HostFs::Place p = host_.place_for_writing(dos);
        if (p.error != 0) return std::string("error: ") + std::strerror(p.error);
        return std::string(p.directory) + "|" + std::string(p.name);
    }

    e2e::TempDir temp_;
    fs::path top_{temp_.path()};
    fs::path saved_cwd_;
    HostFs host_; // lists nothing before the first open, in the folder set up
};

TEST_F(HostFsTest, MatchesNamesWithoutRegardToTheCaseOfAsciiLetters) {
    for (const char* f : {"ANT.DAT",
                          "ant.dat",
                          "Ant.dat",
                          "MIX.dat",
                          "Mix.DAT",
                          "mIx.dat",
                          "ant1/0123.dat",
                          "DATA/one.dat",
                          "data/ONE.DAT",
                          "data/two.dat",
                          "\xe4nt.dat",
                          "\xe1.dat",
                          "[x].dat",
                          "`at.dat",
                          "a",
                          "Bc",
                          "dEf",
                          "ghiJ",
                          "KlmnO",
                          "pqrstu",
                          "vWxYz12",
                          "abcdefgh1.dat",
                          "abcdefgh2.dat",
                          "measurement-series-long-name.txt"}) {
        file(f);
    }
    const std::vector<Old> cases = {
        // the exact name wins over its case variants
        {"ANT.DAT", "ANT.DAT"},
        {"ant.dat", "ant.dat"},
        {"Ant.dat", "Ant.dat"},
        {"Mix.DAT", "Mix.DAT"},
        // without an exact name, the first variant in byte order
        {"aNT.DAT", "ANT.DAT"},
        {"MIX.DAT", "MIX.dat"},
        {"mix.dat", "MIX.dat"},
        // a lower-case directory and file, as copied from DOS media
        {"ANT1\\0123.DAT", "ant1/0123.dat"},
        // each directory is chosen on its own, the file then looked up in it only
        {"Data\\One.Dat", "DATA/one.dat"},
        {"data\\one.dat", "data/ONE.DAT"},
        {"DATA\\TWO.DAT", nullptr, ENOENT},
        // code page letters above 127 match only exactly; only a-z pair with A-Z
        {"\xe4NT.DAT", "\xe4nt.dat"},
        {"\xc4NT.DAT", nullptr, ENOENT},
        {"\xc1.DAT", nullptr, ENOENT},
        {"[X].DAT", "[x].dat"},
        {"{X}.DAT", nullptr, ENOENT},
        {"`AT.DAT", "`at.dat"},
        {"@AT.DAT", nullptr, ENOENT},
        // short names of every length, and longer ones
        {"A", "a"},
        {"BC", "Bc"},
        {"DEF", "dEf"},
        {"GHIJ", "ghiJ"},
        {"klmno", "KlmnO"},
        {"PQRSTU", "pqrstu"},
        {"VWXYZ12", "vWxYz12"},
        {"ABCDEFGH2.DAT", "abcdefgh2.dat"},
        {"ABCDEFGH3.DAT", nullptr, ENOENT},
        {"MEASUREMENT-SERIES-LONG-NAME.TXT", "measurement-series-long-name.txt"},
        {"MEASUREMENT-SERIES-LONG-NAME.TXX", nullptr, ENOENT},
        {"ANT.DA", nullptr, ENOENT},
        {"ANT.DATA", nullptr, ENOENT},
    };
    for (const Old& c : cases) expect_old(c);
}

TEST_F(HostFsTest, ManyNamesInOneDirectory) {
    // More names than any antenna directory holds, of every length up to 40.
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        names.push_back(std::string("s")
                            .append(std::to_string(i))
                            .append(static_cast<std::size_t>(i % 31), 'x') +
                        ".dat");
        file("many/" + names.back());
    }
    for (std::string& n : names) {
        const std::string found = "many/" + n;
        for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        expect_old({"MANY\\" + n, found.c_str()});
        expect_old({"MANY\\" + n + "X", nullptr, ENOENT});
        expect_old({"MANY\\X" + n, nullptr, ENOENT});
    }
}

// The look-up worked out by looking at every name of the directory: the name
// as written when it is there, else the first in byte order of those that
// equal it once a-z are upper-cased; nothing when there is none.
std::optional<std::string> first_match(const std::vector<std::string>& present,
                                       const std::string& name) {
    const auto upper = [](std::string t) {
        for (char& ch : t) {
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
        return t;
    };
    const auto bytes_less = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
    };
    std::optional<std::string> first;
    for (const std::string& p : present) {
        if (p == name) return p;
        if (upper(p) == upper(name) && (!first || bytes_less(p, *first))) first = p;
    }
    return first;
}

TEST_F(HostFsTest, EveryNameOfASmallAlphabetAgreesWithTheWholeDirectoryScan) {
    // Letters in both cases, the non-letters that differ from each other
    // only in bit 0x20 as a-z do from A-Z, and code page letters above 127,
    // which pair with nothing.
    const std::string alphabet = "aAb[{@`\xe4\xc4";
    std::vector<std::string> all;
    for (std::size_t length = 1; length <= 3; ++length) {
        std::string n(length, ' ');
        for (std::size_t code = 0;; ++code) {
            std::size_t rest = code;
            for (char& ch : n) {
                ch = alphabet[rest % alphabet.size()];
                rest /= alphabet.size();
            }
            if (rest != 0) break;
            all.push_back(n);
        }
    }
    ASSERT_EQ(all.size(), 9u + 81u + 729u);
    std::mt19937 pick(12);
    std::vector<std::string> present;
    for (const std::string& n : all) {
        if (pick() % 5 < 2) {
            present.push_back(n);
            file("scan/" + n);
        }
    }
    for (const std::string& n : all) {
        const std::optional<std::string> found = first_match(present, n);
        const std::string host = found ? "scan/" + *found : "";
        expect_old({"SCAN\\" + n, found ? host.c_str() : nullptr, ENOENT});
    }
}

TEST_F(HostFsTest, PathForms) {
    file("ant1/0123.dat", "angle file");
    file("ant1/sub/x.dat");
    const char* f = "angle file";
    const std::vector<Old> cases = {
        {"ANT1\\0123.DAT", f},
        // the same directory part as before, with more components behind it
        {"ANT1\\SUB\\X.DAT", "ant1/sub/x.dat"},
        {"ANT1\\0123.DAT", f},
        {"ANT1\\sub/x.dat", "ant1/sub/x.dat"},
        {"ANT1\\0123.DAT", f},
        {"ANT1\\.", nullptr, EISDIR},
        {"ANT1/0123.DAT", f},
        {"ANT1\\\\0123.DAT", f},
        {"\\\\" + dos_top().substr(1) + "\\\\ANT1\\0123.DAT", f},
        {dos_top() + "\\ANT1\\0123.DAT", f},
        {".\\ANT1\\.\\0123.DAT", f},
        {"ANT1\\SUB\\..\\0123.DAT", f},
        {"ANT1\\..\\ANT1\\0123.DAT", f},
        {"NOPE\\0123.DAT", nullptr, ENOENT},
        {"ANT1\\NOPE.DAT", nullptr, ENOENT},
        {"ANT1\\NOPE\\..\\0123.DAT", nullptr, ENOENT},
        {"ANT1\\0123.DAT\\X.DAT", nullptr, ENOTDIR},
        {"ANT1\\0123.DAT\\", nullptr, ENOTDIR},
        {"ANT1", nullptr, EISDIR},
        {"ANT1\\", nullptr, EISDIR},
        {"ANT1\\..", nullptr, EISDIR},
        {"\\", nullptr, EISDIR},
        {"", nullptr, ENOENT},
        {"ANT1\\" + std::string(300, 'A'), nullptr, ENAMETOOLONG},
        // a leading backslash is the root, not the current directory
        {"\\ANT1\\0123.DAT", nullptr, ENOENT},
    };
    for (const Old& c : cases) expect_old(c);
}

TEST_F(HostFsTest, OnlyRegularFilesOpenAndNothingWaitsOnAFifo) {
    const Watchdog watchdog;
    file("ant1/0123.dat", "angle file");
    fs::create_directory("ant1/0124.DAT");
    ASSERT_EQ(mkfifo("ant1/0125.DAT", 0666), 0);
    ASSERT_EQ(mkfifo("ant1/0126.dat", 0666), 0);
    fs::create_symlink("0125.DAT", "ant1/0127.DAT");
    fs::create_directory_symlink("0124.DAT", "ant1/0128.DAT");
    fs::create_symlink("0123.dat", "ant1/0129.DAT");

    for (const Old& c : std::vector<Old>{
             {"ANT1\\0124.DAT", nullptr, EISDIR},
             {"ANT1\\0125.DAT", nullptr, ENXIO},
             {"ANT1\\0126.DAT", nullptr, ENXIO},
             {"ANT1\\0127.DAT", nullptr, ENXIO},
             {"ANT1\\0128.DAT", nullptr, EISDIR},
             {"ANT1\\0129.DAT", "angle file"},
         }) {
        expect_old(c);
    }
    // what opens is an ordinary blocking read-only descriptor, not inherited
    const Opened o = open_existing("ANT1\\0123.DAT");
    ASSERT_GE(o.fd, 0);
    const int flags = fcntl(o.fd, F_GETFL);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(o.fd, F_GETFD) & FD_CLOEXEC, 0);
    close(o.fd);
}

// What stands under the name (a file, a link, a directory) is not looked at
// here: the replacement of the file decides (textio/replace.hpp).
TEST_F(HostFsTest, PlaceForWritingTakesTheNameAsWrittenOrItsCaseVariant) {
    file("out/cmplxamp.txt", "old");
    file("out/both.txt");
    file("out/BOTH.TXT");
    file("ant1/0000.DAT");
    fs::create_directory("out/sub");
    fs::create_symlink("nowhere", "out/link.txt");
    for (const auto& [dos, place] : std::vector<std::pair<std::string, std::string>>{
             {"OUT\\CMPLXAMP.TXT", "out/|cmplxamp.txt"},
             {"out\\CmplxAmp.Txt", "out/|cmplxamp.txt"},
             // the exact name first, then the first case variant in byte order
             {"OUT\\BOTH.TXT", "out/|BOTH.TXT"},
             {"OUT\\Both.txt", "out/|BOTH.TXT"},
             {"OUT\\both.txt", "out/|both.txt"},
             // a new name as written
             {"OUT\\New.Txt", "out/|New.Txt"},
             // names that are not files are still the place
             {"OUT\\SUB", "out/|sub"},
             {"OUT\\LINK.TXT", "out/|link.txt"},
             {"CMPLXAMP.TXT", "|CMPLXAMP.TXT"},
             {".\\ANT1\\..\\OUT\\CMPLXAMP.TXT", "out/|cmplxamp.txt"},
             // the same directory by another spelling: the first one's host path
             {dos_top() + "\\OUT\\CMPLXAMP.TXT", "out/|cmplxamp.txt"},
             {dos_top() + "\\ANT1\\CMPLXAMP.TXT", "ant1/|CMPLXAMP.TXT"},
             {dos_top() + "\\CMPLXAMP.TXT", "|CMPLXAMP.TXT"},
         }) {
        EXPECT_EQ(place_of(dos), place) << dos;
    }
    EXPECT_EQ(content_of("out/cmplxamp.txt"), "old");
    EXPECT_FALSE(fs::exists("out/New.Txt"));
}

TEST_F(HostFsTest, PlaceForWritingFailures) {
    using namespace std::string_literals;
    file("out/result.txt");
    for (const auto& [dos, error] : std::vector<std::pair<std::string, int>>{
             {"OUT\\", EISDIR},
             {"OUT\\.", EISDIR},
             {"MISSING\\CMPLXAMP.TXT", ENOENT},
             {"OUT\\MISSING\\CMPLXAMP.TXT", ENOENT},
             {"OUT\\RESULT.TXT\\CMPLXAMP.TXT", ENOTDIR},
             {"OUT\\" + std::string(300, 'A'), ENAMETOOLONG},
             // a NUL must not cut the name short at the host
             {"OUT\\NEW.TXT\0.BAK"s, ENOENT},
         }) {
        EXPECT_EQ(place_of(dos), std::string("error: ") + std::strerror(error)) << dos;
    }
    EXPECT_FALSE(fs::exists("MISSING"));
    EXPECT_FALSE(fs::exists("out/missing"));
}

TEST_F(HostFsTest, NamesPlacedForWritingJoinTheListing) {
    // created in a scrambled order, so that each new name has its place
    // among the others: in front, behind, and between
    file("out/0000.DAT");
    file("out/g.txt");
    expect_old({"OUT\\0000.DAT", "out/0000.DAT"});
    for (int k = 1; k <= 300; ++k) {
        const int i = k * 11 % 301; // 1 to 300, each once
        const std::string name = std::string("f").append(std::to_string(i)) + ".txt";
        EXPECT_EQ(place_of("OUT\\" + name), "out/|" + name);
        file("out/" + name, name);
        // placed again in another case: the same name
        const std::string upper = std::string("F").append(std::to_string(i)) + ".TXT";
        EXPECT_EQ(place_of("OUT\\" + upper), "out/|" + name);
    }
    expect_old({"OUT\\0000.DAT", "out/0000.DAT"});
    expect_old({"OUT\\G.TXT", "out/g.txt"});
    for (int i = 1; i <= 300; ++i) {
        const std::string name = std::string("f").append(std::to_string(i)) + ".txt";
        expect_old({std::string("OUT\\F").append(std::to_string(i)) + ".TXT", name.c_str()});
    }
    expect_old({"OUT\\F0.TXT", nullptr, ENOENT});
    expect_old({"OUT\\F301.TXT", nullptr, ENOENT});
}

TEST_F(HostFsTest, ADirectoryIsListedOnceAndMissesDoNotAskTheHost) {
    file("ant1/0000.DAT");
    expect_old({"ANT1\\0000.DAT", "ant1/0000.DAT"});
    expect_old({"ANT2\\0000.DAT", nullptr, ENOENT});

    // files and directories that appear after the listing are not seen, by
    // whatever spelling of the path, until the next run
    file("ant1/0001.DAT");
    file("ant2/0000.DAT");
    expect_old({"ANT1\\0001.DAT", nullptr, ENOENT});
    expect_old({".\\ant1\\0001.DAT", nullptr, ENOENT});
    expect_old({dos_top() + "\\ANT1\\0001.DAT", nullptr, ENOENT});
    expect_old({"ANT2\\0000.DAT", nullptr, ENOENT});
    expect_old({"Ant2\\0000.DAT", nullptr, ENOENT});

    // a file that is gone is found in the listing, and then fails at the host
    fs::remove("ant1/0000.DAT");
    expect_old({"ANT1\\0000.DAT", nullptr, ENOENT});

    // the next run lists the directories as they are now; this one still
    // keeps what it saw
    HostFs next_run;
    ::expect_old(next_run, {"ANT1\\0001.DAT", "ant1/0001.DAT"});
    ::expect_old(next_run, {"ANT2\\0000.DAT", "ant2/0000.DAT"});
    ::expect_old(next_run, {"ANT1\\0000.DAT", nullptr, ENOENT});
    expect_old({"ANT1\\0001.DAT", nullptr, ENOENT});
    expect_old({"ANT2\\0000.DAT", nullptr, ENOENT});
}

// What one "OLD" open found: the content of the file, or the failure.
std::string outcome_of(HostFs& host, const std::string& dos) {
    const Opened o = host.open_existing(dos);
    if (o.fd < 0) return "error " + std::string(std::strerror(o.error));
    std::string found = slurp(o.fd);
    close(o.fd);
    return found;
}

// Runs `look` in a child process that holds no superuser rights (the
// superuser lists every directory, whatever its mode, and CI runs as root):
// as root, the tree is handed to nobody first and the child becomes nobody.
// Returns the lines the child wrote, or a line that tells why it could not.
template <typename Look>
std::vector<std::string> without_root(const fs::path& tree, Look look) {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) return {"no user nobody"};
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        for (const auto& e : fs::recursive_directory_iterator(tree))
            if (lchown(e.path().c_str(), uid, gid) != 0) return {"chown failed"};
        if (lchown(tree.c_str(), uid, gid) != 0) return {"chown failed"};
    }
    int out[2];
    if (pipe(out) != 0) return {"no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(2);
        if (geteuid() == 0) _exit(3);
        std::string text;
        for (const std::string& line : look()) text += line + "\n";
        const char* p = text.data();
        for (std::size_t left = text.size(); left > 0;) {
            const ssize_t n = write(out[1], p, left);
            if (n <= 0) _exit(4);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"child failed with status " + std::to_string(status)};
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST_F(HostFsTest, DirectoryThatMayNotBeListedIsUsedWithNamesAsWritten) {
    file("locked/0000.DAT");
    file("locked/lower.dat");
    file("locked/sub/x.dat");
    ASSERT_EQ(chmod("locked", 0311), 0);
    const std::vector<std::string> seen = without_root(top_, [] {
        HostFs host;
        std::vector<std::string> lines;
        // A listing must fail here, or the case proves nothing.
        DIR* const listing = opendir("locked");
        lines.push_back(listing == nullptr ? "unlisted" : "listed");
        if (listing != nullptr) closedir(listing);
        for (const char* dos : {"LOCKED\\0000.DAT", "LOCKED\\lower.dat", "LOCKED\\LOWER.DAT",
                                "LOCKED\\sub\\X.DAT", "LOCKED\\SUB\\x.dat"})
            lines.push_back(outcome_of(host, dos));
        for (const char* dos : {"LOCKED\\CMPLXAMP.TXT", "LOCKED\\lower.dat"}) {
            const HostFs::Place p = host.place_for_writing(dos);
            lines.push_back(p.error != 0 ? std::string("error ") + std::strerror(p.error)
                                         : std::string(p.directory) + "|" + std::string(p.name));
        }
        return lines;
    });
    const std::string missing = "error " + std::string(std::strerror(ENOENT));
    const std::vector<std::string> expected = {
        "unlisted",         "locked/0000.DAT", "locked/lower.dat",     missing,
        "locked/sub/x.dat", missing,           "locked/|CMPLXAMP.TXT", "locked/|lower.dat",
    };
    EXPECT_EQ(seen, expected);
}

} // namespace
