// Layout items are checked when the program is compiled: an item that cannot
// be written into a record of 1024 columns, or whose width would not survive
// the 16-bit storage, is not a constant and so does not compile. The checks
// are static_asserts: a wrong bound fails this file's build.
#include <cstdint>
#include <type_traits>

#include <gtest/gtest.h>

#include "textio/layout.hpp"

namespace {

using namespace textio;

template <int W>
concept text_item = requires {
    typename std::integral_constant<int, A(W).width>;
};
template <int W>
concept integer_item = requires {
    typename std::integral_constant<int, I(W).width>;
};
template <int W, int D>
concept fixed_item = requires {
    typename std::integral_constant<int, F(W, D).width>;
};
template <int N>
concept repeated_item = requires {
    typename std::integral_constant<int, rep(N, I(4)).repeat>;
};

// One column up to the whole record; 65540 would wrap to 4 in 16 bits.
static_assert(text_item<1> && text_item<1024>);
static_assert(!text_item<0> && !text_item<1025> && !text_item<-1> && !text_item<65540>);
static_assert(integer_item<1> && integer_item<1024>);
static_assert(!integer_item<0> && !integer_item<1025> && !integer_item<65540>);

// Fw.d: the decimals leave at least one column of the field.
static_assert(fixed_item<1, 0> && fixed_item<15, 10> && fixed_item<1024, 1023>);
static_assert(!fixed_item<15, 15> && !fixed_item<15, -1> && !fixed_item<1025, 10>);
static_assert(!fixed_item<0, 0> && !fixed_item<65551, 10>);

// A repeat count from 1 to the largest 16-bit count.
static_assert(repeated_item<1> && repeated_item<32767>);
static_assert(!repeated_item<0> && !repeated_item<32768> && !repeated_item<-1>);

TEST(LayoutItems, WidthsAndCountsAreStoredAsWritten) {
    constexpr Item whole_record = F(1024, 1023);
    EXPECT_EQ(whole_record.kind, ItemKind::fixed);
    EXPECT_EQ(whole_record.width, 1024);
    EXPECT_EQ(whole_record.digits, 1023);
    constexpr Item most = rep(32767, A(1024));
    EXPECT_EQ(most.repeat, 32767);
    EXPECT_EQ(most.width, 1024);
    EXPECT_EQ(most.kind, ItemKind::text);
}

} // namespace
