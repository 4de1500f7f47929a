// The scales of an x-y plot as a reader takes them: the numbers of the tick
// labels on each axis and where they stand, so that a point can be read off
// the plot as a value and compared with the model's.
#pragma once

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace plot_test {

// A linear axis through its labelled ticks: (value, coordinate) pairs.
struct Axis {
    std::vector<std::pair<double, double>> ticks;
    // The value at a coordinate, through the first and last ticks.
    double value_at(double at) const {
        const auto& [v0, c0] = ticks.front();
        const auto& [v1, c1] = ticks.back();
        return v0 + (at - c0) * (v1 - v0) / (c1 - c0);
    }
};

// The y axis: labels right-aligned at 9 px left of the frame, their
// baseline 4 px under their tick.
inline Axis y_axis(const std::string& svg) {
    Axis a;
    const std::regex label(
        R"re(<text x="[-0-9.]+" y="([-0-9.]+)" text-anchor="end" font-size="12" fill="#333333">(-?[0-9.]+)</text>)re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), label), end; it != end; ++it) {
        a.ticks.emplace_back(std::stod((*it)[2].str()), std::stod((*it)[1].str()) - 4);
    }
    return a;
}

// The x axis of plain numbers: labels centred under their tick.
inline Axis x_axis(const std::string& svg) {
    Axis a;
    const std::regex label(
        R"re(<text x="([-0-9.]+)" y="[-0-9.]+" text-anchor="middle" font-size="12" fill="#333333">(-?[0-9.]+)</text>)re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), label), end; it != end; ++it) {
        a.ticks.emplace_back(std::stod((*it)[2].str()), std::stod((*it)[1].str()));
    }
    return a;
}

} // namespace plot_test
