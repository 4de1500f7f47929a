// The replacement of a file beside the one it replaces, and the file channels
// that own descriptors: each owner neither moves nor copies, and closes each
// descriptor once. What a killed or failing run leaves is tested through the binary
// (tests/e2e/replacement_test.cpp).
#include "support/test_statement.hpp"
#include "textio/replace.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "textio/files.hpp"
#include "textio/hostfs.hpp"
#include "textio/runctl.hpp"

namespace {

namespace fs = std::filesystem;
using textio::InputFile;
using textio::OutputFile;
using textio::replace::Replacement;

// Checked while compiling, so a class that becomes copyable stops the build before a test can run.
static_assert(!std::is_copy_constructible_v<InputFile> && !std::is_copy_assignable_v<InputFile>);
static_assert(!std::is_copy_constructible_v<OutputFile> && !std::is_copy_assignable_v<OutputFile>);
static_assert(!std::is_copy_constructible_v<Replacement> &&
              !std::is_copy_assignable_v<Replacement>);
// The move traits also hold for a type that has only a copy taking a const reference, so these
// lines pass only while neither a copy nor a move is usable.
static_assert(!std::is_move_constructible_v<InputFile> && !std::is_move_assignable_v<InputFile>);
static_assert(!std::is_move_constructible_v<OutputFile> && !std::is_move_assignable_v<OutputFile>);
static_assert(!std::is_move_constructible_v<Replacement> &&
              !std::is_move_assignable_v<Replacement>);

// A directory is read in no fixed order, so the names are sorted and callers can compare with a
// list in byte order. Names that begin with a dot are listed too, so a hidden leftover makes a
// comparison fail.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/kolva-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the teardown.
        fs::remove_all(dir_, ec);
    }
    void put(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, so the bytes can be read
        // back once put returns.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // A file that can't be opened reads as an empty string, so a comparison with text also fails
    // when the file is missing.
    std::string content(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string directory() const { return dir_.string() + "/"; }

    fs::path dir_;
    textio::HostFs host_; // the host file system of one run
};

TEST_F(ReplaceTest, NothingIsSeenUntilTheCommitAndNothingIsLeftByADiscard) {
    put("CMPLXAMP.TXT", "old\r\n");
    {
        Replacement r;
        int error = 0;
        ASSERT_EQ(r.begin(directory(), "CMPLXAMP.TXT", error), Replacement::Start::ready);
        ASSERT_EQ(::write(r.fd(), "new\r\n", 5), 5);
        EXPECT_EQ(content("CMPLXAMP.TXT"), "old\r\n");
        // Checked with the replacement still open and five bytes written: the new content has no
        // entry of its own in the directory yet.
        EXPECT_EQ(names_in(dir_), std::vector<std::string>{"CMPLXAMP.TXT"});
        r.discard();
        EXPECT_FALSE(r.active());
    }
    EXPECT_EQ(content("CMPLXAMP.TXT"), "old\r\n");
    {
        // a replacement that ends without its commit drops its content
        Replacement r;
        int error = 0;
        ASSERT_EQ(r.begin(directory(), "CMPLXAMP.TXT", error), Replacement::Start::ready);
        ASSERT_EQ(::write(r.fd(), "new\r\n", 5), 5);
    }
    EXPECT_EQ(content("CMPLXAMP.TXT"), "old\r\n");
    {
        Replacement r;
        int error = 0;
        ASSERT_EQ(r.begin(directory(), "CMPLXAMP.TXT", error), Replacement::Start::ready);
        ASSERT_EQ(::write(r.fd(), "new\r\n", 5), 5);
        EXPECT_EQ(r.sync(), 0);
        EXPECT_EQ(r.commit(), 0);
        EXPECT_FALSE(r.active());
    }
    EXPECT_EQ(content("CMPLXAMP.TXT"), "new\r\n");
    // The full listing shows that the commit took over the old name and left no second one.
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"CMPLXAMP.TXT"});
}

TEST_F(ReplaceTest, WhatStandsUnderTheNameDecides) {
    fs::create_directory(dir_ / "SUB");
    // Nothing opens this pipe for reading; a non-blocking open for writing then fails with ENXIO,
    // where a blocking one would wait.
    ASSERT_EQ(::mkfifo((dir_ / "PIPE").c_str(), 0666), 0);
    put("RO.TXT", "kept");
    ASSERT_EQ(::chmod((dir_ / "RO.TXT").c_str(), 0444), 0);
    struct Case {
        const char* name;
        Replacement::Start start;
        int error;
    };
    for (const Case& c : {
             Case{"SUB", Replacement::Start::failed, EISDIR},
             Case{"PIPE", Replacement::Start::failed, ENXIO},
             Case{"RO.TXT", Replacement::Start::read_only, 0},
             Case{"NEW.TXT", Replacement::Start::ready, 0},
         }) {
        SCOPED_TRACE(c.name);
        Replacement r;
        // Starts at a value no case expects, so the 0 of RO.TXT and NEW.TXT must have been stored
        // by begin.
        int error = -1;
        EXPECT_EQ(r.begin(directory(), c.name, error), c.start);
        EXPECT_EQ(error, c.error) << std::strerror(error);
        EXPECT_EQ(r.active(), c.start == Replacement::Start::ready);
    }
    int error = 0;
    Replacement r;
    EXPECT_EQ(r.begin(directory() + "MISSING/", "X.TXT", error), Replacement::Start::failed);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(content("RO.TXT"), "kept");
    // NEW.TXT is absent although its start was ready: its replacement went out of scope
    // uncommitted at the end of its turn of the loop.
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"PIPE", "RO.TXT", "SUB"}));
}

// The new file takes the permission bits of a file it replaces, never those
// of a link under the name (a link's own bits are all set): that, like a
// name nothing stood under, gives a new file of 0666 less the umask.
TEST_F(ReplaceTest, TheNewFileTakesTheBitsOfAFileItReplacesOnly) {
    put("TARGET.TXT", "target");
    // Set by chmod because the umask cuts the bits a new file gets. With a umask of 022 a new file
    // has 0644, so 0600 on LINK.TXT would reveal bits taken from the link's target.
    ASSERT_EQ(::chmod((dir_ / "TARGET.TXT").c_str(), 0600), 0);
    put("KEPT.TXT", "old");
    ASSERT_EQ(::chmod((dir_ / "KEPT.TXT").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("TARGET.TXT", (dir_ / "LINK.TXT").c_str()), 0);
    // umask returns the old mask only by setting another, so the next line puts it back. The mask
    // belongs to the whole process.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct Case {
        const char* name;
        bool existed;
        mode_t mode;
    };
    for (const Case& c : {
             Case{"KEPT.TXT", true, 0640},
             Case{"LINK.TXT", true, static_cast<mode_t>(0666 & ~mask)},
             Case{"NEW.TXT", false, static_cast<mode_t>(0666 & ~mask)},
         }) {
        SCOPED_TRACE(c.name);
        Replacement r;
        int error = 0;
        ASSERT_EQ(r.begin(directory(), c.name, error), Replacement::Start::ready);
        EXPECT_EQ(r.replaces_existing(), c.existed);
        EXPECT_FALSE(r.in_place());
        ASSERT_EQ(::write(r.fd(), "new", 3), 3);
        ASSERT_EQ(r.commit(), 0);
        struct stat st {};
        // lstat doesn't follow links, so LINK.TXT passes the next check only if a regular file has
        // taken the link's place.
        ASSERT_EQ(::lstat((dir_ / c.name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The mask drops the file type: 0100640 & 0777 is 0640.
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_EQ(content(c.name), "new");
    }
    // The commit under LINK.TXT replaced the link and wrote nothing through it.
    EXPECT_EQ(content("TARGET.TXT"), "target");
    EXPECT_EQ(names_in(dir_),
              (std::vector<std::string>{"KEPT.TXT", "LINK.TXT", "NEW.TXT", "TARGET.TXT"}));
}

} // namespace
