// The two file channels: measurement and parameter files as they come from
// DOS machines and from elsewhere (CR LF or LF, Ctrl-Z padding, a missing
// last line end, overlong lines), and CMPLXAMP.TXT written over an existing
// file.
#include "support/e2e.hpp"
#include "support/test_statement.hpp"
#include "textio/files.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "textio/hostfs.hpp"
#include "textio/layout.hpp"
#include "textio/runctl.hpp"

namespace {

namespace fs = std::filesystem;
using namespace textio;
using Records = std::vector<std::string>;

std::string x(std::size_t n) {
    return std::string(n, 'x');
}

int open_descriptors() {
    int n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

class FilesTest : public ::testing::Test {
protected:
    // Creates the file and returns its path as the program hands it over.
    std::string put(const std::string& name, std::string_view bytes) {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string content(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    e2e::TempDir temp_;
    fs::path dir_{temp_.path()};
    // The directory listings are kept for a whole run; each test is a run,
    // which lists the folder when it first opens a file in it.
    HostFs host_;
};

// Every record up to the first read that does not give one.
Records read_until_failure(InputFile& file, ReadError& last) {
    Records records;
    char record[record_length];
    for (;;) {
        int length = -1;
        last = file.get_record(record, length, testing_support::test_statement);
        if (last != ReadError::none) return records;
        records.emplace_back(record, static_cast<std::size_t>(length));
    }
}

std::string shown(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == 26)
            out += "^Z";
        else
            out += c;
    }
    return out.size() > 80 ? out.substr(0, 80) + "... (" + std::to_string(s.size()) + ")" : out;
}

// ---------------------------------------------------------------------------
// Records read from a file

TEST_F(FilesTest, LinesBecomeRecords) {
    std::string megabyte;
    for (int i = 0; i < (1 << 20); ++i) megabyte += static_cast<char>('a' + i % 26);
    const std::string head = megabyte.substr(0, 1024);
    struct Case {
        std::string bytes;
        Records records;
    };
    const Case cases[] = {
        {"a\nbb\n", {"a", "bb"}},
        {"a\r\nbb\r\n", {"a", "bb"}},
        {"a\r\nbb\n\r\n\n", {"a", "bb", "", ""}},
        // A carriage return not directly in front of the line feed is a
        // character of the record.
        {"a\rb\r\n\r\r\n", {"a\rb", "\r"}},
        // The last line without a line end is a record too.
        {"a\nlast", {"a", "last"}},
        {"a\nlast\r", {"a", "last\r"}},
        // Ctrl-Z ends the file: at a line start, nothing more is read; in a
        // line, the characters in front of it are the last record.
        {"a\r\n\x1a"
         "b\r\n",
         {"a"}},
        {"a\nbc\x1a"
         "de\nf\n",
         {"a", "bc"}},
        {"bc\r\x1a\n", {"bc\r"}},
        {"   \x1a"
         "100 0 -1 dB 2 deg\n",
         {"   "}},
        {"\x1a", {}},
        {"", {}},
        {"\n", {""}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        // An overlong line keeps its first 1024 characters.
        {megabyte + "\nnext\n", {head, "next"}},
        {megabyte + "\r\nnext", {head, "next"}},
        {megabyte, {head}},
        {megabyte + "\x1a", {head}},
        // A carriage return at the edge of the record length.
        {x(1023) + "\r\nnext\n", {x(1023), "next"}},
        {x(1024) + "\r\nnext\n", {x(1024), "next"}},
        {x(1023) + "\ry\nnext\n", {x(1023) + "\r", "next"}},
        {x(1024) + "\ry\nnext\n", {x(1024), "next"}},
        {x(1022) + "\r\r\nnext\n", {x(1022) + "\r", "next"}},
        {x(1025) + "\r\nnext\n", {x(1024), "next"}},
    };
    for (const Case& c : cases) {
        // A long line is told by its end and its length.
        SCOPED_TRACE(shown(c.bytes.size() > 80 ? "..." + c.bytes.substr(c.bytes.size() - 12) +
                                                     " (" + std::to_string(c.bytes.size()) + ")"
                                               : c.bytes));
        InputFile file{host_};
        ASSERT_TRUE(file.open_old(put("M.DAT", c.bytes), testing_support::test_statement));
        ReadError last{};
        EXPECT_EQ(read_until_failure(file, last), c.records);
        EXPECT_EQ(last, ReadError::end_of_file);
    }
}

TEST_F(FilesTest, LineEndsAreFoundWhereverTheHostReadSplitsTheFile) {
    // Short lines in front move "abc" CR LF across the first 64 KiB, the
    // size of one host read, so that every split of the line end is met.
    for (std::size_t cr_at = 65530; cr_at <= 65540; ++cr_at) {
        SCOPED_TRACE(cr_at);
        std::string bytes;
        Records expected;
        const std::size_t filler = cr_at - 3;
        while (bytes.size() + 100 < filler) {
            bytes += x(98) + "\r\n";
            expected.push_back(x(98));
        }
        const std::string last_filler = x(filler - bytes.size() - 1);
        bytes += last_filler + "\n";
        expected.push_back(last_filler);
        bytes += "abc\r\nd\re\r\n";
        expected.push_back("abc");
        expected.push_back("d\re");
        ASSERT_EQ(bytes[cr_at], '\r');
        InputFile file{host_};
        ASSERT_TRUE(file.open_old(put("SPLIT.DAT", bytes), testing_support::test_statement));
        ReadError last{};
        EXPECT_EQ(read_until_failure(file, last), expected);
    }
}

TEST_F(FilesTest, A200ReadsTheFirst200ColumnsAndTheNextReadTheNextLine) {
    const std::string line300 = x(199) + "y" + std::string(100, 'z');
    InputFile file{host_};
    ASSERT_TRUE(file.open_old(put("0450.DAT", line300 + "\r\n100 0 -1 dB 2 deg\r\n"),
                              testing_support::test_statement));
    constexpr Item a200[] = {A(200)};
    char record[200];
    ASSERT_EQ(read_formatted(file, a200, {Target(record, 200)}, testing_support::test_statement),
              ReadError::none);
    EXPECT_EQ(std::string(record, 200), x(199) + "y");
    ASSERT_EQ(read_formatted(file, a200, {Target(record, 200)}, testing_support::test_statement),
              ReadError::none);
    EXPECT_EQ(std::string(record, 200), "100 0 -1 dB 2 deg" + std::string(183, ' '));
}

TEST_F(FilesTest, PastTheEndOfTheFileEveryReadFailsUntilRewound) {
    InputFile file{host_};
    ASSERT_TRUE(
        file.open_old(put("ANTPAR.TXT", "PATHLEN\r\nHEIGHT\r\n"), testing_support::test_statement));
    ReadError last{};
    EXPECT_EQ(read_until_failure(file, last), (Records{"PATHLEN", "HEIGHT"}));
    EXPECT_EQ(last, ReadError::end_of_file);
    char record[record_length];
    int length = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(file.get_record(record, length, testing_support::test_statement),
                  ReadError::past_end_of_file);
    }
    file.rewind(testing_support::test_statement);
    EXPECT_EQ(read_until_failure(file, last), (Records{"PATHLEN", "HEIGHT"}));
    EXPECT_EQ(last, ReadError::end_of_file);

    // A rewind in the middle of the file reads the first record again.
    file.rewind(testing_support::test_statement);
    ASSERT_EQ(file.get_record(record, length, testing_support::test_statement), ReadError::none);
    file.rewind(testing_support::test_statement);
    EXPECT_EQ(read_until_failure(file, last), (Records{"PATHLEN", "HEIGHT"}));
}

// ---------------------------------------------------------------------------
// Opening and closing the input channel

TEST(TrimmedPath, PathFieldWithoutItsLeadingAndTrailingBlanks) {
    const std::string field80 = "DIPOLE\\0450.DAT" + std::string(65, ' ');
    struct Case {
        std::string field;
        std::string_view path;
    };
    const Case cases[] = {
        {field80, "DIPOLE\\0450.DAT"},
        {"  DIPOLE\\ANTPAR.TXT ", "DIPOLE\\ANTPAR.TXT"},
        {"A" + std::string(7, ' ') + "B" + std::string(16, ' '), "A       B"},
        {std::string(8, ' ') + "12345678", "12345678"},
        {"\tX\t ", "\tX\t"},
        {std::string(80, ' '), ""},
        {" ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.field + "]");
        EXPECT_EQ(trimmed_path(c.field), c.path);
    }
}

TEST_F(FilesTest, OpenOldFindsThePathInsideABlankPaddedField) {
    const std::string p = put("0000.DAT", "first\n");
    InputFile file{host_};
    ASSERT_TRUE(file.open_old("  " + p + std::string(80 - p.size() - 2, ' '),
                              testing_support::test_statement));
    ReadError last{};
    EXPECT_EQ(read_until_failure(file, last), Records{"first"});
}

TEST_F(FilesTest, OpenOldFailsForAnythingButAnExistingFile) {
    fs::create_directory(dir_ / "SUB");
    const std::string names[] = {path("MISSING.DAT"), path("SUB"), path("NODIR/0000.DAT")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        InputFile file{host_};
        EXPECT_FALSE(file.open_old(name, testing_support::test_statement));
        EXPECT_FALSE(file.connected());
    }
}

TEST_F(FilesTest, OpeningAnotherFileClosesTheOneConnected) {
    const std::string antpar = put("ANTPAR.TXT", "PATHLEN\r\nHEIGHT\r\n");
    const std::string angle = put("0000.DAT", "100 0 -1 dB 2 deg\r\n");
    const int before = open_descriptors();
    InputFile file{host_};
    char record[record_length];
    int length = 0;

    // The new file is read from its start: nothing of the old one's buffer
    // and not its end-of-file condition.
    ASSERT_TRUE(file.open_old(antpar, testing_support::test_statement));
    ASSERT_EQ(file.get_record(record, length, testing_support::test_statement), ReadError::none);
    ASSERT_TRUE(file.open_old(angle, testing_support::test_statement));
    ReadError last{};
    EXPECT_EQ(read_until_failure(file, last), Records{"100 0 -1 dB 2 deg"});
    ASSERT_TRUE(file.open_old(antpar, testing_support::test_statement));
    EXPECT_EQ(read_until_failure(file, last), (Records{"PATHLEN", "HEIGHT"}));
    EXPECT_EQ(open_descriptors(), before + 1);

    // A failed open closes the file connected before it.
    EXPECT_FALSE(file.open_old(path("0001.DAT"), testing_support::test_statement));
    EXPECT_FALSE(file.connected());
    EXPECT_EQ(open_descriptors(), before);

    ASSERT_TRUE(file.open_old(angle, testing_support::test_statement));
    file.close(testing_support::test_statement);
    EXPECT_FALSE(file.connected());
    EXPECT_EQ(open_descriptors(), before);
    file.close(testing_support::test_statement); // not connected: nothing happens
}

// ---------------------------------------------------------------------------
// The output channel

TEST_F(FilesTest, OutputFileHoldsExactlyTheRecordsWritten) {
    const std::string out = path("CMPLXAMP.TXT");
    {
        OutputFile file{host_};
        file.open(out + "   ", testing_support::test_statement);
        file.put_record("   2   1", testing_support::test_statement);
        file.put_record("", testing_support::test_statement);
        file.put_record(" \r x", testing_support::test_statement);
        file.close(testing_support::test_statement);
        EXPECT_FALSE(file.connected());
    }
    EXPECT_EQ(content("CMPLXAMP.TXT"), "   2   1\r\n\r\n \r x\r\n");

    // Many records: more than one buffer's worth reaches the file in order.
    std::string expected;
    {
        OutputFile file{host_};
        file.open(out, testing_support::test_statement);
        for (int i = 0; i < 3000; ++i) {
            const std::string record = std::to_string(i) + x(static_cast<std::size_t>(i % 97));
            file.put_record(record, testing_support::test_statement);
            expected += record + "\r\n";
        }
        file.close(testing_support::test_statement);
    }
    EXPECT_EQ(content("CMPLXAMP.TXT"), expected);
}

TEST_F(FilesTest, ExistingLongerFileIsCutBehindTheLastRecord) {
    std::string old;
    for (int i = 0; i < 50; ++i) old += x(70) + "\r\n";
    {
        put("CMPLXAMP.TXT", old);
        OutputFile file{host_};
        file.open(path("CMPLXAMP.TXT"), testing_support::test_statement);
        file.put_record("ANGLE VALUES:", testing_support::test_statement);
        file.close(testing_support::test_statement);
    }
    EXPECT_EQ(content("CMPLXAMP.TXT"), "ANGLE VALUES:\r\n");
    {
        // A run that ends otherwise (a report) drops the records: the
        // earlier file stays whole.
        put("CMPLXAMP.TXT", old);
        OutputFile file{host_};
        file.open(path("CMPLXAMP.TXT"), testing_support::test_statement);
        file.put_record("OK", testing_support::test_statement);
        file.close_quietly();
    }
    EXPECT_EQ(content("CMPLXAMP.TXT"), old);
}

TEST_F(FilesTest, ExistingFileIsOpenedWithItsContent) {
    // The run may end between the open and the first record (an interrupt):
    // an existing file is then left as it was.
    put("CMPLXAMP.TXT", "old\r\n");
    {
        OutputFile file{host_};
        file.open(path("CMPLXAMP.TXT"), testing_support::test_statement);
        file.close(testing_support::test_statement);
    }
    EXPECT_EQ(content("CMPLXAMP.TXT"), "old\r\n");
    {
        OutputFile file{host_};
        file.open(path("CMPLXAMP.TXT"), testing_support::test_statement);
        file.close_quietly();
    }
    EXPECT_EQ(content("CMPLXAMP.TXT"), "old\r\n");
    // A missing file is created empty.
    {
        OutputFile file{host_};
        file.open(path("NEW.TXT"), testing_support::test_statement);
        file.close(testing_support::test_statement);
    }
    EXPECT_TRUE(fs::exists(dir_ / "NEW.TXT"));
    EXPECT_EQ(content("NEW.TXT"), "");
}

TEST_F(FilesTest, ReadOnlyFileOpensAndItsFirstWriteEndsTheRun) {
    // The read-only attribute holds for every user, the superuser included.
    const std::string p = put("CMPLXAMP.TXT", "old content\r\n");
    fs::permissions(dir_ / "CMPLXAMP.TXT",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    OutputFile file{host_};
    ASSERT_NO_THROW(file.open(p, testing_support::test_statement));
    try {
        file.put_record("   1   1", testing_support::test_statement);
        ADD_FAILURE() << "no report";
    } catch (const RunReport& r) {
        EXPECT_EQ(std::string_view(r.group, 2), "IO");
        EXPECT_EQ(r.number, 30);
        EXPECT_EQ(r.message(), "i/o operation not consistent with file attributes");
    }
    file.close_quietly();
    EXPECT_EQ(content("CMPLXAMP.TXT"), "old content\r\n");
}

TEST_F(FilesTest, OutputOpenThatFailsEndsTheRunWithTheSystemText) {
    fs::create_directory(dir_ / "CMPLXAMP.TXT");
    struct Case {
        std::string path;
        std::string_view message;
    };
    const Case cases[] = {
        {path("CMPLXAMP.TXT"), "system file error - Is a directory"},
        {path("NODIR/CMPLXAMP.TXT"), "system file error - No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OutputFile file{host_};
        try {
            file.open(c.path, testing_support::test_statement);
            ADD_FAILURE() << "no report";
        } catch (const RunReport& r) {
            EXPECT_EQ(std::string_view(r.group, 2), "IO");
            EXPECT_EQ(r.number, 9);
            EXPECT_EQ(r.message(), c.message);
        }
        EXPECT_FALSE(file.connected());
        file.close(testing_support::test_statement); // nothing to close
    }
}

} // namespace
