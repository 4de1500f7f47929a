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

// The ten well-separated colours, curve i taking colour i modulo ten.
inline constexpr std::size_t palette_size = 10;
std::string palette_colour(std::size_t i);

// How curve i of n is stroked where all n may lie on one another (the
// patterns of an overlay): the first drawn widest and each after it
// narrower, so that a curve drawn over another leaves its edges showing,
// and a dash pattern of its own among four (solid, long, short,
// dash-dot), so that two that coincide still read apart.
struct Stroke {
    double width;
    std::string dasharray; // empty: solid
};
Stroke curve_stroke(std::size_t i, std::size_t n);

} // namespace kolva_plot
