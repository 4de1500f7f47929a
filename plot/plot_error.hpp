// A fault that ends a run of kolva-plot with exit status 1: the input cannot
// be read or the output cannot be written. The text is the whole message,
// without the program name.
#pragma once

#include <string>

namespace kolva_plot {

struct PlotError {
    std::string text;
};

} // namespace kolva_plot
