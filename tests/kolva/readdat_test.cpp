// The measurement-file reader and its item parsers, on the records that
// instruments and hand edits produce. Each faulty record is echoed on the
// console once or twice depending on where the fault is found; the operator
// sees that count, so it is checked with the status.
#include "kolva/readdat.hpp"
#include "support/test_statement.hpp"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/console_capture.hpp"
#include "support/e2e.hpp"
#include "textio/files.hpp"
#include "textio/hostfs.hpp"

namespace {

namespace fs = std::filesystem;
using kolva::digint;
using kolva::getint;
using kolva::getreal;
using kolva::readdat;

std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// The 200-column record buffer that holds a line.
std::string record_of(const std::string& line) {
    std::string r = line.substr(0, 200);
    r.resize(200, ' ');
    return r;
}

// The console lines, each of which must be the echo of the record.
int echoes_of(const std::string& output, const std::string& record) {
    int n = 0;
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = output.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "console output without line end";
            break;
        }
        EXPECT_EQ(output.substr(at, end - at), record) << "console line " << n + 1;
        ++n;
        at = end + 2;
    }
    return n;
}

constexpr double unset = -999.0;

struct Outcome {
    std::int32_t status = 99;
    double frequency = unset;
    double amplitude = unset;
    double phase = unset;
};

class ReaddatTest : public ::testing::Test {
protected:
    void TearDown() override { file_.close(testing_support::test_statement); }

    void open(const std::string& bytes) {
        std::ofstream(dir_ / "0000.DAT", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(file_.open_old((dir_ / "0000.DAT").string(), testing_support::test_statement));
    }
    Outcome next() {
        Outcome o;
        readdat(file_, capture_.console(), o.status, o.frequency, o.amplitude, o.phase,
                testing_support::test_statement);
        return o;
    }

    e2e::TempDir temp_;
    fs::path dir_{temp_.path()};
    textio::HostFs host_;
    textio::InputFile file_{host_};
    testing_support::ConsoleCapture capture_{""}; // no console input is read
};

struct RecordCase {
    std::string line;
    std::int32_t status;
    int echoes;
    double frequency = 0;
    double amplitude = 0;
    double phase = 0;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << "[" << c.line << "]";
}

const std::string data = "100.5 0 -23.25 dB -120.5 deg";
const std::string data_mdeg = "100.5 0 -23.25 dB 12345 mdeg";

const RecordCase record_cases[] = {
    {data, 1, 0, 100.5, -23.25, -120.5},
    {data_mdeg, 1, 0, 100.5, -23.25, 12.345},
    {"100.5 0 -23.25 dB -12345 mdeg", 1, 0, 100.5, -23.25, -12.345},
    {"   140    0   20.912   dB    91.78    deg   ", 1, 0, 140.0, 20.912, 91.78},
    {". 0 . dB . deg", 1, 0, 0.0, 0.0, 0.0},
    {"5. 0 -.5 dB .25 deg", 1, 0, 5.0, -0.5, 0.25},
    // The unit of the phase is known by its letters alone.
    {"100.5 0 -23.25 dB -120.5 degrees", 1, 0, 100.5, -23.25, -120.5},
    {"100.5 0 -23.25 dB 12345 mdegrees", 1, 0, 100.5, -23.25, 12.345},
    {"100.5 0 -23.25 dB -120.5 deg;x", 1, 0, 100.5, -23.25, -120.5},
    // Unit words in another case.
    {"100.5 0 -23.25 DB -120.5 deg", -1, 1},
    {"100.5 0 -23.25 db -120.5 deg", -1, 1},
    {"100.5 0 -23.25 dB -120.5 DEG", -1, 1},
    {"100.5 0 -23.25 dB -120.5 Deg", -1, 1},
    {"100.5 0 -23.25 dB 12345 MDEG", -1, 1},
    {"100.5 0 -23.25 dB 12345 Mdeg", -1, 1},
    {"100.5 0 -23.25 dB -120.5 de", -1, 1},
    {"100.5 0 -23.25 XX -120.5 deg", -1, 1},
    // Item 2.
    {"100.5 00 -23.25 dB -120.5 deg", 1, 0, 100.5, -23.25, -120.5},
    {"100.5 000000000 -23.25 dB -120.5 deg", 1, 0, 100.5, -23.25, -120.5},
    {"100.5 1 -23.25 dB -120.5 deg", -1, 1},
    {"100.5 -0 -23.25 dB -120.5 deg", -1, 2},
    {"100.5 0.0 -23.25 dB -120.5 deg", -1, 2},
    // A signed or malformed frequency.
    {"+100.5 0 -23.25 dB -120.5 deg", -1, 2},
    // Only a minus is a sign, in front of the amplitude and the phase too.
    {"100.5 0 +23.25 dB -120.5 deg", -1, 2},
    {"100.5 0 -23.25 dB +120.5 deg", -1, 2},
    {"-100.5 0 -23.25 dB -120.5 deg", -1, 2},
    {"1.2.3 0 -23.25 dB -120.5 deg", -1, 2},
    {"100,5 0 -23.25 dB -120.5 deg", -1, 2},
    {"1E2 0 -23.25 dB -120.5 deg", -1, 2},
    // A lone "-" is the number 0.
    {"100.5 0 - dB -120.5 deg", 1, 0, 100.5, 0.0, -120.5},
    {"100.5 0 -23.25 dB - deg", 1, 0, 100.5, -23.25, 0.0},
    {"100.5 0 --23.25 dB -120.5 deg", -1, 2},
    {"100.5 0 -x dB -120.5 deg", -1, 2},
    // The column right after "dB" is passed over unexamined.
    {"100.5 0 -23.25 dB-120.5 deg", 1, 0, 100.5, -23.25, 120.5},
    {"100.5 0 -23.25 dB120.5 deg", 1, 0, 100.5, -23.25, 20.5},
    {"100.5 0 -23.25 dB\t-120.5 deg", 1, 0, 100.5, -23.25, -120.5},
    {"100.5 0 -23.25 dB1 deg", -1, 2},
    // Only the blank separates items.
    {"100.5\t0 -23.25 dB -120.5 deg", -1, 2},
    {"100.5 0\t-23.25 dB -120.5 deg", -1, 2},
    {"100.5 0 -23.25\tdB -120.5 deg", -1, 2},
    {"100.5 0 -23.25 dB -120.5\tdeg", -1, 2},
    {"\t100.5 0 -23.25 dB -120.5 deg", -1, 2},
    // Missing items.
    {"100.5", -1, 1},
    {"100.5 0", -1, 1},
    {"100.5 0 -23.25", -1, 1},
    {"100.5 0 -23.25 dB", -1, 1},
    {"100.5 0 -23.25 dB -120.5", -1, 1},
    // Blanks the line holds behind its last item are the blanks behind a
    // short line: the missing item is found missing all the same.
    {"100.5 ", -1, 1},
    {"100.5 0 ", -1, 1},
    {"100.5 0 -23.25 dB -120.5 ", -1, 1},
    {"100.5 0 -23.25 dB -120.5" + blanks(175), -1, 1},
    // A column title.
    {"FREQ(MHz) ZERO AMP dB PHASE deg", -1, 2},
    // Column 200 is the last one the reader sees.
    {blanks(172) + data, 1, 0, 100.5, -23.25, -120.5},
    {blanks(172) + data_mdeg, 1, 0, 100.5, -23.25, 12.345},
    {blanks(173) + data, -1, 1},
    {blanks(173) + data_mdeg, -1, 1},
    {data + blanks(172) + "beyond column 200", 1, 0, 100.5, -23.25, -120.5},
    {blanks(199) + "5", -1, 1},
    {blanks(199) + "5 0 -23.25 dB -120.5 deg", -1, 1},
    // An ending blank in column 200 is not looked for by the number parser
    // unless the number starts there.
    {blanks(175) + "100.5 0 -23.25 dB -120.5", -1, 2},
    {blanks(174) + "100.5 0 -23.25 dB -120.5", -1, 1},
    {blanks(192) + "100.5 0", -1, 1},
    {blanks(193) + "100.5 0", -1, 2},
    {blanks(191) + "100.5 0 -", -1, 2}, // the number behind the sign would be in column 201
    // A longer line, cut at column 200: its blank there ends no number, one
    // before it does.
    {blanks(190) + "12345.789 0 -23.25 dB -120.5 deg", -1, 2},
    {blanks(172) + data + " and beyond", 1, 0, 100.5, -23.25, -120.5},
};

TEST_F(ReaddatTest, OneRecord) {
    for (const RecordCase& c : record_cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        open(c.line + "\r\n");
        const std::string before = capture_.output();
        const Outcome o = next();
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(echoes_of(capture_.output().substr(before.size()), record_of(c.line)), c.echoes);
        if (c.status == 1) {
            EXPECT_EQ(o.frequency, c.frequency);
            EXPECT_EQ(o.amplitude, c.amplitude);
            EXPECT_EQ(o.phase, c.phase);
        }
    }
}

TEST_F(ReaddatTest, BlankRecordsArePassedOverAndNeverReachTheCaller) {
    open("\r\n" + blanks(30) + "\r\n" + data + "\r\n\r\n" + blanks(250) + "\n" + data_mdeg +
         "\r\n\r\n");
    const Outcome first = next();
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.phase, -120.5);
    const Outcome second = next();
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.phase, 12.345);
    // The end of the data leaves the values alone, also on a further call.
    for (int i = 0; i < 2; ++i) {
        const Outcome end = next();
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.frequency, unset);
        EXPECT_EQ(end.amplitude, unset);
        EXPECT_EQ(end.phase, unset);
    }
    EXPECT_EQ(capture_.output(), "");
}

TEST_F(ReaddatTest, EndOfTheData) {
    const std::string files[] = {
        "",
        "\r\n   \r\n\r\n",
        "\x1a",
        "   \x1a\r\n" + data + "\r\n",
        data + "\r\n\x1a" + data + "\r\n",
        data + "\r\n  \x1a junk\r\n" + data + "\r\n",
        data + "\r\n\r\n\x1a\x1a\x1a\x1a",
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        open(bytes);
        Outcome o = next();
        if (bytes.starts_with(data)) {
            EXPECT_EQ(o.status, 1);
            o = next();
        }
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(next().status, 0);
    }
    EXPECT_EQ(capture_.output(), "");
}

TEST_F(ReaddatTest, LastLineWithoutLineEndIsARecord) {
    open(data + "\r\n" + data_mdeg);
    EXPECT_EQ(next().status, 1);
    const Outcome last = next();
    EXPECT_EQ(last.status, 1);
    EXPECT_EQ(last.phase, 12.345);
    EXPECT_EQ(next().status, 0);
}

// ---------------------------------------------------------------------------
// The item parsers, on a 200-column record

struct Parsed {
    std::int32_t status = 99;
    std::int32_t column = 0; // 1-based: where the parser left its place
    int echoes = 0;
};

// Each parser runs on the line as the reader holds it (the columns behind a
// short line implied blanks) and on the same line blank-filled to 200
// columns: both must read alike, and echo all 200 columns. The cases name
// 1-based columns, as an operator counts them in an editor; the parser is
// handed the place of that column in each form of the record.
struct ParserTest : ::testing::Test {
    testing_support::ConsoleCapture capture{""};

    template <typename Parse>
    Parsed both_forms(const std::string& line, std::int32_t column, Parse parse) {
        const std::string record = record_of(line);
        const std::string held = line.substr(0, 200);
        // A place lies within the line or right behind it.
        if (column < 1 || static_cast<std::size_t>(column) > held.size() + 1) {
            ADD_FAILURE() << "column " << column << " is no place of the line";
            return {};
        }
        Parsed results[2];
        const kolva::DataRecord forms[2] = {{held.data(), static_cast<std::int32_t>(held.size())},
                                            {record.data(), 200}};
        for (int i = 0; i < 2; ++i) {
            Parsed& p = results[i];
            const char* place = forms[i].text + (column - 1);
            const std::string before = capture.output();
            parse(forms[i], p.status, place, i);
            p.column = static_cast<std::int32_t>(place - forms[i].text) + 1;
            p.echoes = echoes_of(capture.output().substr(before.size()), record);
        }
        EXPECT_EQ(results[0].status, results[1].status) << "short and blank-filled line differ";
        EXPECT_EQ(results[0].column, results[1].column) << "short and blank-filled line differ";
        return results[0];
    }
    Parsed real(const std::string& line, std::int32_t column, double& value) {
        double filled = value;
        const Parsed p = both_forms(
            line, column,
            [&](const kolva::DataRecord& r, std::int32_t& status, const char*& place, int form) {
                getreal(capture.console(), status, r, place, form == 0 ? value : filled,
                        testing_support::test_statement);
            });
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(filled));
        return p;
    }
    Parsed integer(const std::string& line, std::int32_t column, std::int32_t& value) {
        std::int32_t filled = value;
        const Parsed p = both_forms(
            line, column,
            [&](const kolva::DataRecord& r, std::int32_t& status, const char*& place, int form) {
                getint(capture.console(), status, r, place, form == 0 ? value : filled,
                       testing_support::test_statement);
            });
        EXPECT_EQ(value, filled);
        return p;
    }
};

TEST_F(ParserTest, GetrealNumbers) {
    struct Case {
        std::string line;
        std::int32_t start;
        double value;
        std::int32_t end; // the column of the ending blank
    };
    const Case cases[] = {
        {". ", 1, 0.0, 2},
        {"12. ", 1, 12.0, 4},
        {".25 ", 1, 0.25, 4},
        {"7 ", 1, 7.0, 2},
        {"x -23.25 dB", 4, 23.25, 9},
        // Trailing zeros: the digits and their count both count.
        {"1.500 ", 1, 1.5, 6},
        {"0.10 ", 1, 0.1, 5},
        {"2.000000000 ", 1, 2.0, 12},
        // Nine-digit parts, converted exactly as integers before the division.
        {"123456789.987654321 ", 1, 123456789.987654321, 20},
        {"999999999.999999999 ", 1, 999999999.999999999, 20},
        // The fraction divided by its power of ten, the integer part added
        // last: one unit in the last place below the double nearest 1.635333383.
        {"1.635333383 ", 1, 0x1.a2a535660ac34p+0, 12},
        // A number that begins on a blank: the one after a lone minus sign.
        {"-  dB", 2, 0.0, 2},
        // Its ending blank at column 199, or at 200 where the fraction starts.
        {blanks(190) + "1234.567 ", 191, 1234.567, 199},
        {blanks(195) + "12. ", 196, 12.0, 199},
        {blanks(196) + "12.", 197, 12.0, 200},
        {blanks(199), 200, 0.0, 200},
        // Eighteen digits still have an exact 64-bit value: 10^17.
        {"100000000000000000 ", 1, 1e17, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.line + "] from column " + std::to_string(c.start));
        double value = unset;
        const Parsed p = real(c.line, c.start, value);
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(p.column, c.end);
        EXPECT_EQ(p.echoes, 0);
    }
}

TEST_F(ParserTest, GetrealFailuresEchoTheRecordOnce) {
    const std::string cases[] = {
        "1.2.3 ",
        "1.2x ",
        "x ",
        "-1 ",
        "+1 ",
        "1,5 ",
        "1e5 ",
        // The bytes on either side of the digits in ASCII.
        "1:5 ",
        "1/5 ",
        "1.:5 ",
        "\t1 ",
        std::string(200, '1'),
        // No ending blank is looked for in column 200, except as the first
        // column of the number or its fraction.
        blanks(190) + "12345.789",
        blanks(190) + "1234.5678",
        blanks(197) + "12",
        blanks(195) + "12345",
        // Nineteen digits are refused even where they would fit: 10^18.
        "1000000000000000000 ",
        ".1111111111111111111 ",
    };
    for (const std::string& line : cases) {
        SCOPED_TRACE("[" + line + "]");
        double value = 0;
        const auto start = static_cast<std::int32_t>(line.find_first_not_of(' ') + 1);
        const Parsed p = real(line, start, value);
        EXPECT_EQ(p.status, -1);
        EXPECT_EQ(p.column, start); // the place as it was
        EXPECT_EQ(p.echoes, 1);
    }
}

TEST_F(ParserTest, GetintTokens) {
    struct Case {
        std::string line;
        std::int32_t start;
        std::int32_t value;
        std::int32_t end;
    };
    const Case cases[] = {
        {"7 ", 1, 7, 2},
        {"0 ", 1, 0, 2},
        {"000 dB", 1, 0, 4},
        {"123456789 ", 1, 123456789, 10},
        {"100.5 0 -23", 7, 0, 8},
        {blanks(198) + "7", 199, 7, 200},
        // The largest token a 32-bit value holds, 2^31 - 1.
        {"2147483647 ", 1, 2147483647, 11},
        // Eighteen digits are the most a token may have, whatever their value.
        {std::string(18, '0') + " ", 1, 0, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.line + "] from column " + std::to_string(c.start));
        std::int32_t value = -5;
        const Parsed p = integer(c.line, c.start, value);
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(p.column, c.end);
        EXPECT_EQ(p.echoes, 0);
    }
    const Case failures[] = {
        {"abc ", 1, 0, 0},
        {"1a ", 1, 0, 0},
        {"-0 ", 1, 0, 0},
        {"0.0 ", 1, 0, 0},
        // The starting column is part of the token even when it is a blank.
        {" 5 ", 1, 0, 0},
        {blanks(198) + "78", 199, 0, 0},
        {blanks(199) + "7", 200, 0, 0},
        // 2^31 has no 32-bit value, and 19 digits none in 64 bits.
        {"2147483648 ", 1, 0, 0},
        {"1000000000000000000 ", 1, 0, 0},
        {std::string(19, '0') + " ", 1, 0, 0},
        // The column right behind a short line is a blank.
        {"7 ", 3, 0, 0},
        {"7", 2, 0, 0},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE("[" + c.line + "] from column " + std::to_string(c.start));
        std::int32_t value = -5;
        const Parsed p = integer(c.line, c.start, value);
        EXPECT_EQ(p.status, -1);
        EXPECT_EQ(p.column, c.start); // the place as it was
        EXPECT_EQ(p.echoes, 1);
    }
}

TEST(Digint, TheRunOfDigitsFromTheFirstColumn) {
    // As the reader holds the line: the columns behind it are implied blanks.
    const std::string line =
        "12345 999999999 12x45 98765 x 999999999999999999 1000000000000000000 12:45 12/45";
    struct Case {
        std::int32_t first; // 1-based columns of the line
        std::int32_t stop;
        std::int32_t status;
        std::int64_t value;
    };
    const Case cases[] = {
        {1, 6, 1, 12345},
        {3, 6, 1, 345},
        {7, 16, 1, 999999999},
        {17, 19, 1, 12}, // up to the first column that holds no digit
        {19, 19, 1, 0},  // none at all
        {6, 6, 1, 0},    // a blank
        {23, 28, 1, 98765},
        // Eighteen digits still have an exact 64-bit value; nineteen have none.
        {31, 49, 1, 999999999999999999},
        {50, 69, -1, 0},
        {69, 69, 1, 0}, // a blank right after them
        // The bytes on either side of the digits in ASCII end a run.
        {70, 72, 1, 12},
        {76, 78, 1, 12},
        {81, 81, 1, 0}, // the column right behind the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from column " + std::to_string(c.first));
        std::int32_t status = 99;
        std::int64_t value = -5;
        const char* stop = nullptr;
        // A place lies within the line or right behind it.
        ASSERT_LE(static_cast<std::size_t>(c.first), line.size() + 1);
        digint(status, value, line.data() + (c.first - 1), stop);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(stop - line.data() + 1, c.stop);
        if (c.status == 1) {
            EXPECT_EQ(value, c.value);
        }
    }
}

} // namespace
