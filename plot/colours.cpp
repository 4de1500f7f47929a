/*
 * Chooses colours, widths and dashes by a curve's index, from fixed tables and with no state kept
 * between calls. curve_colour hands small sets to palette_colour and blends along the ramp for
 * larger ones; curve_stroke works on its own.
 */
#include "plot/colours.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace kolva_plot {

namespace {

const char* const palette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                               "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

struct Rgb {
    double r, g, b;
};
const Rgb ramp[] = {{0x3b, 0x0f, 0x70}, {0x1f, 0x4e, 0x9c}, {0x21, 0x91, 0x8c},
                    {0x3a, 0xa8, 0x4a}, {0xd6, 0x8a, 0x00}, {0xc0, 0x28, 0x2d}};

} // namespace

std::string palette_colour(std::size_t i) {
    static_assert(std::size(palette) == palette_size);
    return palette[i % palette_size];
}

std::string curve_colour(std::size_t i, std::size_t n) {
    if (n <= palette_size) return palette_colour(i);
    // i must be below n. For n = 11, curve 5 has t = 2.5, halfway between ramp stops 2 and 3.
    const double t = static_cast<double>(i) / static_cast<double>(n - 1) *
                     static_cast<double>(std::size(ramp) - 1);
    // The last curve has t = 5, so k is held at 4 to keep ramp[k + 1] inside the table.
    const std::size_t k = std::min(static_cast<std::size_t>(t), std::size(ramp) - 2);
    const double f = t - static_cast<double>(k);
    const auto mix = [&](double a, double b) {
        return static_cast<int>(std::lround(a + (b - a) * f));
    };
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", mix(ramp[k].r, ramp[k + 1].r),
                  mix(ramp[k].g, ramp[k + 1].g), mix(ramp[k].b, ramp[k + 1].b));
    return s;
}

Stroke curve_stroke(std::size_t i, std::size_t n) {
    static const char* const dashes[] = {"", "9 3", "3 2.5", "10 3 2 3"};
    constexpr double widest = 3.6, narrowest = 1.5;
    const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0;
    return {widest - (widest - narrowest) * t, dashes[i % std::size(dashes)]};
}

} // namespace kolva_plot
