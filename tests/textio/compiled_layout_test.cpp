// Records of the layouts walked by the compiler: the console's echo and
// report lines and the numbers of CMPLXAMP.TXT. Downstream programs read them
// by columns, so each case states whole records, and the same layouts through
// the general write must give the same records.
#include "support/test_statement.hpp"
#include "textio/compiled_layout.hpp"

#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_sink.hpp"

namespace {

using namespace textio;
using testing_support::MemorySink;
using testing_support::Records;

std::string right(std::string text, std::size_t width) {
    return std::string(width - text.size(), ' ') + text;
}

Records general(std::span<const Item> layout, const std::vector<Value>& values) {
    MemorySink sink;
    write_formatted(sink, layout, values, testing_support::test_statement);
    return sink.records;
}

constexpr Item echo_line[] = {I(4), F(10, 3), F(15, 8), F(15, 8), F(10, 2), F(10, 2)};
constexpr Item report_line[] = {I(5), F(7, 2), F(9, 2), F(9, 2)};
constexpr Item frequency_record[] = {F(15, 10), lit("  MHz")};
constexpr Item framed[] = {lit("<"), I(3), lit("|"), rep(2, F(6, 2)), rep(2, lit("|")), lit(">")};
constexpr Item five_numbers[] = {rep(5, F(15, 10))};
constexpr Item three_narrow[] = {rep(3, F(5, 1))};

TEST(CompiledLayout, EveryFieldAtItsColumn) {
    MemorySink sink;
    write_formatted<echo_line>(sink, {12, 150.125, -35.5, 179.25, 80.0, -0.005},
                               testing_support::test_statement);
    write_formatted<report_line>(sink, {100, 0.125, -90.0, 359.996},
                                 testing_support::test_statement);
    write_formatted<frequency_record>(sink, {2450.5}, testing_support::test_statement);
    write_formatted<framed>(sink, {7, 2.5, -0.125}, testing_support::test_statement);
    // The fields that do not fit, and zero rounded from a negative value.
    write_formatted<report_line>(sink, {123456, 12345.5, -0.001, 1e7},
                                 testing_support::test_statement);
    EXPECT_EQ(sink.records,
              (Records{"  12   150.125   -35.50000000   179.25000000     80.00     -0.01",
                       "  100   0.13   -90.00   360.00", "2450.5000000000  MHz",
                       "<  7|  2.50 -0.13||>", "************     0.00*********"}));
}

// A channel that offers room in its buffer gets the very records that one
// taking them whole gets: each formed where it is sent from, every column.
TEST(CompiledLayout, RecordsFormedInTheChannelsBufferAreTheSame) {
    MemorySink whole;
    testing_support::FormingSink formed;
    const double values[] = {0.0, -0.005, 1.0 / 3.0, -2.5e-11, 179.996, 1e9, -7e15};
    for (const double v : values) {
        for (auto* sink : {static_cast<RecordSink*>(&whole), static_cast<RecordSink*>(&formed)}) {
            write_formatted<echo_line>(*sink, {7, v, -v, v / 7.0, v * 3.0, 360.0 - v},
                                       testing_support::test_statement);
            write_formatted<report_line>(*sink, {99999, v, v, -v}, testing_support::test_statement);
            write_formatted<frequency_record>(*sink, {v}, testing_support::test_statement);
            write_formatted<framed>(*sink, {-12, v, v / 3.0}, testing_support::test_statement);
            const double row[] = {v, -v, v / 7.0, 1.0, v, v * v, -1.0};
            write_formatted<five_numbers>(*sink, std::span<const double>(row),
                                          testing_support::test_statement);
        }
    }
    ASSERT_FALSE(whole.records.empty());
    EXPECT_EQ(formed.records, whole.records);
}

// The layouts of the program and a framed one, over values of every size:
// the general write walks the same items at run time.
TEST(CompiledLayout, SameRecordsAsTheGeneralWrite) {
    std::mt19937_64 random(5);
    auto value = [&] {
        const double magnitude = std::ldexp(static_cast<double>(random() >> 11),
                                            -53 + static_cast<int>(random() % 70) - 20);
        return random() % 2 ? -magnitude : magnitude;
    };
    auto integer = [&] { return static_cast<std::int32_t>(random()); };
    for (int i = 0; i < 3000; ++i) {
        MemorySink sink;
        const std::int32_t j = i % 3 ? integer() : i;
        const double v[] = {value(), value(), value(), value(), value()};
        write_formatted<echo_line>(sink, {j, v[0], v[1], v[2], v[3], v[4]},
                                   testing_support::test_statement);
        write_formatted<report_line>(sink, {j, v[0], v[1], v[2]}, testing_support::test_statement);
        write_formatted<frequency_record>(sink, {v[3]}, testing_support::test_statement);
        write_formatted<framed>(sink, {j, v[4], v[0]}, testing_support::test_statement);
        Records want = general(echo_line, {j, v[0], v[1], v[2], v[3], v[4]});
        for (const Records& more :
             {general(report_line, {j, v[0], v[1], v[2]}), general(frequency_record, {v[3]}),
              general(framed, {j, v[4], v[0]})})
            want.insert(want.end(), more.begin(), more.end());
        ASSERT_EQ(sink.records, want) << std::hexfloat << v[0] << " " << v[1] << " " << v[2] << " "
                                      << v[3] << " " << v[4] << " " << j;
    }
}

// Each count of decimals has a writer of its own, chosen when the layout is
// compiled: the field of d decimals is the one fixed_field gives for d.
TEST(CompiledLayout, EveryCountOfDecimalsTakesItsOwnWriter) {
    static constexpr Item all_decimals[] = {F(20, 0),  F(20, 1),  F(20, 2),  F(20, 3),  F(20, 4),
                                            F(20, 5),  F(20, 6),  F(20, 7),  F(20, 8),  F(20, 9),
                                            F(20, 10), F(20, 11), F(20, 12), F(20, 13), F(20, 14),
                                            F(20, 15), F(20, 16), F(20, 17)};
    // 0.5 + 2^-20 is 0.50000095367431640625 exactly; rounded half away from
    // zero at each count of decimals, and cut at 16 significant digits for 17.
    const double v = 0.5 + 0x1p-20;
    const char* const fields[] = {"1.",
                                  "0.5",
                                  "0.50",
                                  "0.500",
                                  "0.5000",
                                  "0.50000",
                                  "0.500001",
                                  "0.5000010",
                                  "0.50000095",
                                  "0.500000954",
                                  "0.5000009537",
                                  "0.50000095367",
                                  "0.500000953674",
                                  "0.5000009536743",
                                  "0.50000095367432",
                                  "0.500000953674316",
                                  "0.5000009536743164",
                                  "0.50000095367431640"};
    std::string want;
    for (const char* field : fields) want += right(field, 20);
    MemorySink sink;
    write_formatted<all_decimals>(sink, {v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v},
                                  testing_support::test_statement);
    EXPECT_EQ(sink.records, Records{want});
}

// A frequency's amplitudes, angles and heights in CMPLXAMP.TXT: five numbers
// to a record as long as they last, the last record holding what is left,
// and one empty record when there is nothing to write.
TEST(CompiledLayout, RepeatedFieldOverAsManyRecordsAsTheValuesFill) {
    for (const std::size_t count : {0u, 1u, 4u, 5u, 6u, 10u, 11u, 200u}) {
        SCOPED_TRACE(count);
        std::vector<double> values;
        Records want;
        for (std::size_t i = 0; i < count; ++i) {
            values.push_back(static_cast<double>(i) + 0.25);
            if (i % 5 == 0) want.emplace_back();
            want.back() += right(std::to_string(i) + ".2500000000", 15);
        }
        if (count == 0) want.emplace_back();
        MemorySink sink;
        write_formatted<five_numbers>(sink, values, testing_support::test_statement);
        EXPECT_EQ(sink.records, want);
        EXPECT_EQ(sink.records,
                  general(five_numbers, std::vector<Value>(values.begin(), values.end())));
    }
    // Complex amplitudes take two fields each, the real part first, and run
    // on across records as the reals do.
    for (const std::size_t count : {0u, 2u, 3u, 5u, 100u}) {
        SCOPED_TRACE(count);
        std::vector<std::complex<double>> values;
        std::vector<std::string> fields;
        for (std::size_t i = 0; i < count; ++i) {
            values.emplace_back(static_cast<double>(i) + 0.25, -static_cast<double>(i) - 0.5);
            fields.push_back(right(std::to_string(i) + ".2500000000", 15));
            char negative[48];
            std::snprintf(negative, sizeof negative, "-%zu.5000000000", i);
            fields.push_back(right(negative, 15));
        }
        Records want;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (f % 5 == 0) want.emplace_back();
            want.back() += fields[f];
        }
        if (count == 0) want.emplace_back();
        MemorySink sink;
        write_formatted<five_numbers>(sink, std::span<const std::complex<double>>(values),
                                      testing_support::test_statement);
        EXPECT_EQ(sink.records, want);
        EXPECT_EQ(sink.records,
                  general(five_numbers, std::vector<Value>(values.begin(), values.end())));
    }
    // A narrow field: the dropped leading zero, the asterisks.
    MemorySink sink;
    const double narrow[] = {-0.25, 1234.5, 0.04, -12.25};
    write_formatted<three_narrow>(sink, narrow, testing_support::test_statement);
    EXPECT_EQ(sink.records, (Records{" -0.3*****  0.0", "-12.3"}));
}

} // namespace
