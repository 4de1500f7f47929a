// A number a lab writes by hand into a gain table or a datasheet's limits.
#include "plot/number_field.hpp"

#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace {

TEST(NumberField, Table) {
    const struct {
        std::string_view text;
        std::optional<double> value;
    } cases[] = {
        {"3.5", 3.5},   {" +2 \r", 2.0}, {"\t-0.25", -0.25}, {"1e3", 1000.0},
        {"+-3.5", {}},  {"++1", {}},     {"--1", {}},        {"", {}},
        {"3.5 dB", {}}, {"inf", {}},     {"nan", {}},        {"1e400", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(kolva_plot::number_field(c.text), c.value);
    }
}

} // namespace
