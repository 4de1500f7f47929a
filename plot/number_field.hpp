// A number in a table that a lab writes by hand (a reference antenna's gain
// table, a datasheet's limits): blanks around it and a leading '+' are
// allowed, as a spreadsheet or an editor leaves them.
#pragma once

#include <optional>
#include <string_view>

namespace kolva_plot {

// The field less the blanks (spaces, tabs, a CR) around it.
std::string_view trimmed_field(std::string_view field);

// The finite decimal number the field holds, whole; absent otherwise.
std::optional<double> number_field(std::string_view field);

} // namespace kolva_plot
