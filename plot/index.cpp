// The titles and file names of the plots of one frequency.
#include <cmath>
#include <cstdio>

#include "plot/levels.hpp"
#include "plot/plots.hpp"
#include "plot/text.hpp"

namespace kolva_plot {

namespace {

std::string stem(const ComplexAmplitudeFile& file, std::size_t j) {
    char number[16];
    std::snprintf(number, sizeof number, "%03zu", j + 1);
    const double f = file.frequencies_mhz[j];
    std::string s = number;
    if (std::isfinite(f)) {
        s += '-';
        s += short_decimal(f);
        s += "MHz";
    }
    return s;
}

} // namespace

std::string plot_title(const ComplexAmplitudeFile& file, std::size_t j) {
    const std::string mhz = short_decimal(file.frequencies_mhz[j]) + " MHz";
    return file.directory.empty() ? mhz : display_name(file.directory) + " \u2014 " + mhz;
}

bool has_height_series(const ComplexAmplitudeFile& file) {
    return angle_series_count(file) < file.series_count();
}

std::string polar_file_name(const ComplexAmplitudeFile& file, std::size_t j) {
    return "polar-" + stem(file, j) + ".svg";
}

std::string height_gain_file_name(const ComplexAmplitudeFile& file, std::size_t j) {
    return "height-gain-" + stem(file, j) + ".svg";
}

// Written as well-formed XML too (void elements closed with "/>"), so that
// the page parses the same in an HTML and in an XML parser.
} // namespace kolva_plot
