// A report's files drawn on every processor: the hundreds of plots of a
// large measurement are drawn several at a time, each written into its
// staged file as soon as it is drawn, while this thread begins the next
// files (the creation of names in one folder is one at a time in the file
// system anyway). The files go into the batch in the order given, as one
// thread would put them there: a failure names the first file, in that
// order, that could not be written, and the batch is then left to be
// discarded.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/output_folder.hpp"

namespace kolva_plot {

// A file of the folder: its name, and either its bytes or how to draw
// them (on any thread; the drawing reads only what outlives the call).
struct Drawing {
    std::string name;
    std::function<std::string()> draw;
    std::string_view bytes = {};
};

// Draws and stages every file of `drawings` in `folder`. Throws PlotError,
// or what a drawing threw.
void write_drawings(const OutputFolder& folder, const std::vector<Drawing>& drawings);

} // namespace kolva_plot
