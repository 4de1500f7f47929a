// Colours of curves that stand for frequencies or for the two measurements
// of a comparison.
#pragma once

#include <cstddef>
#include <string>

namespace kolva_plot {

// The colour of curve i of n: ten well-separated colours while there are no
// more than ten, else a ramp from violet through blue, green and orange to
// red in frequency order.
std::string curve_colour(std::size_t i, std::size_t n);

} // namespace kolva_plot
