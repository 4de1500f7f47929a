// Records made by the formatted and the free-form write, and records read
// with a layout. Downstream programs read the console lines and CMPLXAMP.TXT
// by columns and by line, so each case states the whole records, one string
// per line, as they reach the channel.
#include "support/test_statement.hpp"
#include "textio/layout.hpp"

#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_sink.hpp"

#include "textio/runctl.hpp"

namespace {

using namespace textio;
using testing_support::MemorySink;
using testing_support::Records;

// A channel that serves the given lines, then the end of the file.
struct MemorySource final : RecordSource {
    explicit MemorySource(Records l) : lines(std::move(l)) {}
    Records lines;
    std::size_t next = 0;
    // A std::string ends with a NUL, as a channel's line must.
    ReadError get_line(std::string_view& line, const textio::Statement&) override {
        if (next == lines.size()) return ReadError::end_of_file;
        line = lines[next++];
        return ReadError::none;
    }
};

Records formatted(std::span<const Item> layout, const std::vector<Value>& values) {
    MemorySink sink;
    write_formatted(sink, layout, values, testing_support::test_statement);
    return sink.records;
}

Records free_form(const std::vector<Value>& items) {
    MemorySink sink;
    write_free(sink, items, testing_support::test_statement);
    return sink.records;
}

std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// ---------------------------------------------------------------------------
// Formatted write: how a layout is carried out over the values

TEST(FormattedWrite, LayoutStartsOverOnANewRecordWhileValuesRemain) {
    constexpr Item layout[] = {I(4), lit(" at"), F(6, 2)};
    const std::vector<Value> values = {1, 2.5, 2, -4.25, 3};
    // The fifth value starts a third pass; the literal behind its field is
    // still carried out, the F6.2 that has no value stops the write.
    EXPECT_EQ(formatted(layout, values), (Records{"   1 at  2.50", "   2 at -4.25", "   3 at"}));
    // The record begun by a break at the end of the layout is ended by the
    // restart, and by the end of the write, empty both times.
    constexpr Item with_break[] = {I(3), record_break()};
    EXPECT_EQ(formatted(with_break, {1, 2}), (Records{"  1", "", "  2", ""}));
}

TEST(FormattedWrite, StopsAtTheFirstValueItemThatHasNoValue) {
    struct Case {
        const char* name;
        std::vector<Item> layout;
        std::vector<Value> values;
        Records records;
    };
    const Case cases[] = {
        {"items behind the missing value are not carried out",
         {I(3), lit(" x"), I(3), lit(" tail"), record_break(), lit("next")},
         {7},
         {"  7 x"}},
        // A record break reached before the next value item is carried out,
        // and the record it begins is sent empty.
        {"record break before the missing value", {I(3), record_break(), I(3)}, {7}, {"  7", ""}},
        {"record break and literal before the end of the layout",
         {I(3), record_break(), lit("tail")},
         {7},
         {"  7", "tail"}},
        {"literals behind the last value",
         {F(15, 10), lit("  MHz")},
         {100.5},
         {" 100.5000000000  MHz"}},
        {"first item takes a value, no values", {I(4), lit("never")}, {}, {""}},
        {"literals in front of the missing value", {lit("N="), I(4)}, {}, {"N="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatted(c.layout, c.values), c.records);
    }
}

TEST(FormattedWrite, LiteralsAndRecordBreaksAloneAreWrittenInFull) {
    // The start of the help text: two empty lines, then the text lines, the
    // leading blank of each kept as a character of the record.
    constexpr Item help[] = {record_break(), record_break(), lit(" This program"), record_break(),
                             lit(" ENTER NAME:")};
    EXPECT_EQ(formatted(help, {}), (Records{"", "", " This program", " ENTER NAME:"}));
    constexpr Item trailing_break[] = {lit("a"), rep(2, record_break())};
    EXPECT_EQ(formatted(trailing_break, {}), (Records{"a", "", ""}));
}

TEST(FormattedWrite, RepeatedFieldRecordsFollowTheNumberOfValues) {
    constexpr Item five[] = {rep(5, F(15, 10))};
    const std::string f1 = "   1.0000000000";
    auto ones = [](int n) { return std::vector<Value>(static_cast<std::size_t>(n), Value(1.0)); };
    const std::string full = f1 + f1 + f1 + f1 + f1;
    EXPECT_EQ(formatted(five, ones(12)), (Records{full, full, f1 + f1}));
    // Ten values fill two records; the layout is not started over for nothing.
    EXPECT_EQ(formatted(five, ones(10)), (Records{full, full}));
    EXPECT_EQ(formatted(five, ones(0)), (Records{""}));
}

TEST(FormattedWrite, ComplexValueTakesTwoFieldsThatMayFallIntoDifferentRecords) {
    constexpr Item five[] = {rep(5, F(15, 10))};
    const std::vector<Value> values = {std::complex<double>(1.0, -1.0),
                                       std::complex<double>(2.0, -2.0),
                                       std::complex<double>(3.0, -3.0)};
    EXPECT_EQ(formatted(five, values), (Records{"   1.0000000000  -1.0000000000   2.0000000000"
                                                "  -2.0000000000   3.0000000000",
                                                "  -3.0000000000"}));
    // Split by a layout restart, then followed by a real.
    constexpr Item one[] = {F(5, 1)};
    const std::vector<Value> mixed = {std::complex<double>(0.5, 1.5), 2.5};
    EXPECT_EQ(formatted(one, mixed), (Records{"  0.5", "  1.5", "  2.5"}));
}

TEST(FormattedWrite, TextFields) {
    // A under a repeat count writes the value once and stops at its second copy.
    constexpr Item path[] = {rep(80, A())};
    EXPECT_EQ(formatted(path, {"DIPOLE\\CMPLXAMP.TXT  "}), (Records{"DIPOLE\\CMPLXAMP.TXT  "}));
    constexpr Item a5[] = {A(5), lit("|")};
    EXPECT_EQ(formatted(a5, {"ab"}), (Records{"   ab|"}));
    EXPECT_EQ(formatted(a5, {"abcde"}), (Records{"abcde|"}));
    EXPECT_EQ(formatted(a5, {"abcdefgh"}), (Records{"abcde|"}));
    EXPECT_EQ(formatted(a5, {""}), (Records{"     |"}));
}

TEST(FormattedWrite, RecordOfExactly1024ColumnsIsTheLimit) {
    const std::string wide(1024, 'x');
    constexpr Item a[] = {A()};
    EXPECT_EQ(formatted(a, {std::string_view(wide)}), (Records{wide}));
    constexpr Item fields[] = {I(1000), I(24)};
    const Records r = formatted(fields, {1, 2});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].size(), 1024u);
    EXPECT_EQ(r[0].substr(990), blanks(9) + "1" + blanks(23) + "2");
}

TEST(FormattedWrite, ReachingBeyondColumn1024EndsTheRunWithAReport) {
    const std::string wide(1020, 'x');
    const std::string too_wide(1025, 'x');
    struct Case {
        const char* name;
        std::vector<Item> layout;
        std::vector<Value> values;
    };
    const Case cases[] = {
        {"literal", {A(), lit("12345")}, {std::string_view(wide)}},
        {"field", {A(), I(5)}, {std::string_view(wide), 1}},
        {"text without width", {A()}, {std::string_view(too_wide)}},
        {"repeated field", {rep(100, F(15, 10))}, std::vector<Value>(100, Value(1.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink sink;
        EXPECT_THROW(write_formatted(sink, c.layout, c.values, testing_support::test_statement),
                     RunReport);
        // The record that would overflow is never sent.
        EXPECT_TRUE(sink.records.empty());
    }
}

TEST(FormattedWrite, ValueOfTheWrongKindForItsFieldEndsTheRunWithAReport) {
    struct Case {
        const char* name;
        Item item;
        Value value;
    };
    const Case cases[] = {
        {"integer under F", F(10, 3), 1},
        {"real under I", I(4), 1.0},
        {"complex under I", I(4), std::complex<double>(1.0, 2.0)},
        {"text under I", I(4), "12"},
        {"text under F", F(10, 3), "1.5"},
        {"integer under A", A(4), 12},
        {"real under A", A(), 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink sink;
        const Item layout[] = {c.item};
        EXPECT_THROW(write_formatted(sink, layout, std::span<const Value>(&c.value, 1),
                                     testing_support::test_statement),
                     RunReport);
    }
    // Values left over for a layout that has no field to take them.
    MemorySink sink;
    constexpr Item no_field[] = {lit("x")};
    EXPECT_THROW(write_formatted(sink, no_field, {1}, testing_support::test_statement), RunReport);
}

// ---------------------------------------------------------------------------
// Free-form write

TEST(FreeFormWrite, MessageRecords) {
    const std::string path20 = "DIPOLE\\0000.DAT     ";
    const std::string field80 = "DIPOLE\\0450.DAT" + blanks(65);
    struct Case {
        std::vector<Value> items;
        std::string record;
    };
    const Case cases[] = {
        {{"Too many files (angles) MAXAZ=", 100}, "Too many files (angles) MAXAZ=         100"},
        {{"Too many frequencies MAXFRQ=", -100}, "Too many frequencies MAXFRQ=        -100"},
        {{"LINE NUMBER IS ", 5}, "LINE NUMBER IS            5"},
        {{"No reference for angle", 45.0, " height", 1.5},
         "No reference for angle      45.0000000000000000 height       1.5000000000000000"},
        {{"No reference for angle", 0.0, " height", 12.3},
         "No reference for angle       0.0000000000000000 height      12.3000000000000000"},
        {{"ANGLE VALUES:"}, "ANGLE VALUES:"},
        {{" "}, " "},
        {{"OK"}, "OK"},
        {{"COULD NOT FIND FILE:", std::string_view(path20)}, "COULD NOT FIND FILE:" + path20},
        // The whole path field, its blank tail included.
        {{"List of frequencies differs in: ", std::string_view(field80)},
         "List of frequencies differs in: " + field80},
        {{"a", "b", 1, 2}, "ab           1           2"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(free_form(c.items), Records{c.record});
    }
    EXPECT_EQ(cases[0].record.size(), 42u);
    EXPECT_EQ(cases[2].record.size(), 27u);
    EXPECT_EQ(cases[3].record.size(), 79u);
    EXPECT_EQ(cases[8].record.size(), 40u);
    EXPECT_EQ(cases[9].record.size(), 112u);
}

TEST(FreeFormWrite, LongTextRunsOnIntoTheNextRecordWithoutLosingACharacter) {
    // The echo of a faulty measurement record: 200 columns, trailing blanks kept.
    const std::string echo = "100.5 0 -23.25 DB -120.5 deg" + blanks(172);
    EXPECT_EQ(free_form({std::string_view(echo)}), Records{echo});

    std::string text;
    for (int i = 0; i < 1030; ++i) text += static_cast<char>('a' + i % 26);
    EXPECT_EQ(free_form({std::string_view(text)}),
              (Records{text.substr(0, 1024), text.substr(1024)}));
    // A text that fills the record exactly ends there, without an empty record.
    const std::string full(1024, 'f');
    EXPECT_EQ(free_form({std::string_view(full)}), Records{full});
    EXPECT_EQ(free_form({std::string_view(full), "gh"}), (Records{full, "gh"}));
    // A second text is joined to the first up to the limit, then runs on.
    const std::string most(1020, 'm');
    EXPECT_EQ(free_form({std::string_view(most), "123456"}), (Records{most + "1234", "56"}));
}

TEST(FreeFormWrite, NumberFieldThatDoesNotFitTheRecordBeginsANewOne) {
    const std::string t1012(1012, 't');
    const std::string t1013(1013, 't');
    const std::string t1000(1000, 't');
    const std::string i7 = blanks(11) + "7";
    const std::string r1 = "       1.0000000000000000";
    EXPECT_EQ(free_form({std::string_view(t1012), 7}), Records{t1012 + i7});
    EXPECT_EQ(free_form({std::string_view(t1013), 7, "x"}), (Records{t1013, i7 + "x"}));
    EXPECT_EQ(free_form({std::string_view(t1000), 1.0}), (Records{t1000, r1}));
    EXPECT_EQ(free_form({std::string_view(t1000 + "tt"), 7, 1.0}),
              (Records{t1000 + "tt" + i7, r1}));
}

// ---------------------------------------------------------------------------
// Formatted read of one record: the parameter layout A11, I4, F15.10

constexpr Item parameter_record[] = {A(11), I(4), F(15, 10)};

struct Parameter {
    char keyword[11];
    std::int32_t control = -7;
    double value = -7.5;
    Parameter() { std::memset(keyword, '#', sizeof keyword); }
    std::string key() const { return std::string(keyword, sizeof keyword); }
};

ReadError read_parameter(std::string line, Parameter& p) {
    MemorySource source({std::move(line)});
    return read_formatted(source, parameter_record,
                          {Target(p.keyword, 11), Target(p.control), Target(p.value)},
                          testing_support::test_statement);
}

TEST(FormattedRead, ParameterRecordByColumns) {
    struct Case {
        std::string line;
        std::string keyword;
        std::int32_t control;
        double value;
    };
    const Case cases[] = {
        {"HEIGHT       10" + blanks(12) + "1.5", "HEIGHT     ", 10, 1.5},
        {"HEIGHT       10" + blanks(13) + "15", "HEIGHT     ", 10, 0.0000000015},
        {"PATHLEN     -12      -2.5D-1", "PATHLEN    ", -12, -0.25},
        // A short record reads blanks for the fields behind its end.
        {"HEIGHT", "HEIGHT     ", 0, 0.0},
        {"", blanks(11), 0, 0.0},
        {"PATHLEN      3", "PATHLEN    ", 3, 0.0},
        // What stands behind the layout's 30 columns is not seen.
        {"PATHLEN       3" + blanks(12) + "2.5xyz", "PATHLEN    ", 3, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.line + "]");
        Parameter p;
        ASSERT_EQ(read_parameter(c.line, p), ReadError::none);
        EXPECT_EQ(p.key(), c.keyword);
        EXPECT_EQ(p.control, c.control);
        EXPECT_EQ(p.value, c.value);
    }
}

TEST(FormattedRead, FailureLeavesTheTargetsFilledBeforeIt) {
    {
        Parameter p;
        EXPECT_EQ(read_parameter("HEIGHT     10.0           1.5", p), ReadError::bad_character);
        EXPECT_EQ(p.key(), "HEIGHT     ");
        EXPECT_EQ(p.control, -7);
        EXPECT_EQ(p.value, -7.5);
    }
    {
        Parameter p;
        EXPECT_EQ(read_parameter("PATHLEN      4          12,5", p), ReadError::bad_character);
        EXPECT_EQ(p.key(), "PATHLEN    ");
        EXPECT_EQ(p.control, 4);
        EXPECT_EQ(p.value, -7.5);
    }
    {
        // The end of the file: nothing is stored.
        Parameter p;
        MemorySource source({});
        EXPECT_EQ(read_formatted(source, parameter_record,
                                 {Target(p.keyword, 11), Target(p.control), Target(p.value)},
                                 testing_support::test_statement),
                  ReadError::end_of_file);
        EXPECT_EQ(p.key(), std::string(11, '#'));
        EXPECT_EQ(p.control, -7);
    }
}

TEST(FormattedRead, EveryReadBeginsWithANewRecord) {
    // A line of 300 characters read with A200: the next read sees the next line.
    const std::string long_line = std::string(200, 'a') + std::string(100, 'b');
    MemorySource source({long_line, "next"});
    constexpr Item a200[] = {A(200)};
    char record[200];
    ASSERT_EQ(read_formatted(source, a200, {Target(record, 200)}, testing_support::test_statement),
              ReadError::none);
    EXPECT_EQ(std::string(record, 200), std::string(200, 'a'));
    ASSERT_EQ(read_formatted(source, a200, {Target(record, 200)}, testing_support::test_statement),
              ReadError::none);
    EXPECT_EQ(std::string(record, 200), "next" + blanks(196));
    EXPECT_EQ(read_formatted(source, a200, {Target(record, 200)}, testing_support::test_statement),
              ReadError::end_of_file);
}

TEST(FormattedRead, WithoutErrorBranchAFailureEndsTheRunWithItsMessage) {
    struct Case {
        Records lines;
        int number; // 0: any number of the group
        std::string_view message;
    };
    const Case cases[] = {
        {{}, 9, "system file error - end of file"},
        {{"HEIGHT     10.0"}, 0, "bad character in input field"},
        {{"HEIGHT        1  1.0E999"},
         0,
         "range exceeded converting character data to floating-point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MemorySource source(c.lines);
        Parameter p;
        try {
            read_formatted_or_report(source, parameter_record,
                                     {Target(p.keyword, 11), Target(p.control), Target(p.value)},
                                     testing_support::test_statement);
            ADD_FAILURE() << "no report";
        } catch (const RunReport& r) {
            EXPECT_EQ(std::string_view(r.group, 2), "IO");
            if (c.number != 0) {
                EXPECT_EQ(r.number, c.number);
            }
            EXPECT_EQ(r.message(), c.message);
        }
    }
}

} // namespace
