// The replacement of a file beside the one it replaces, and the file channels
// that own descriptors: they move, never copy, and close each descriptor
// once. What a killed or failing run leaves is tested through the binary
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

static_assert(!std::is_copy_constructible_v<InputFile> && !std::is_copy_assignable_v<InputFile>);
static_assert(!std::is_copy_constructible_v<OutputFile> && !std::is_copy_assignable_v<OutputFile>);
static_assert(!std::is_copy_constructible_v<Replacement> &&
              !std::is_copy_assignable_v<Replacement>);
static_assert(!std::is_move_constructible_v<InputFile> && !std::is_move_assignable_v<InputFile>);
static_assert(!std::is_move_constructible_v<OutputFile> && !std::is_move_assignable_v<OutputFile>);
static_assert(std::is_nothrow_move_constructible_v<Replacement> &&
              std::is_nothrow_move_assignable_v<Replacement>);

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kolva-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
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
        EXPECT_EQ(names_in(dir_), std::vector<std::string>{"CMPLXAMP.TXT"});
        r.discard();
        EXPECT_FALSE(r.active());
    }
    EXPECT_EQ(content("CMPLXAMP.TXT"), "old\r\n");
    {
        Replacement r;
        int error = 0;
        ASSERT_EQ(r.begin(directory(), "CMPLXAMP.TXT", error), Replacement::Start::ready);
        ASSERT_EQ(::write(r.fd(), "new\r\n", 5), 5);
        // a replacement that is moved and then ends drops its content
        Replacement moved(std::move(r));
        EXPECT_FALSE(r.active());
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
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"CMPLXAMP.TXT"});
}

TEST_F(ReplaceTest, WhatStandsUnderTheNameDecides) {
    fs::create_directory(dir_ / "SUB");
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
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"PIPE", "RO.TXT", "SUB"}));
}

} // namespace
