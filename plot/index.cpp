// The file names of the plots and the index page that shows them.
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
std::string index_html(const ComplexAmplitudeFile& file) {
    const std::size_t angles = angle_series_count(file);
    const std::size_t heights = file.series_count() - angles;
    const std::string name =
        file.directory.empty() ? "(no directory name)" : display_name(file.directory);
    std::string s =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>" +
        xml_text(name) +
        " \u2014 kolva-plot</title>\n"
        "<style>\n"
        "body { font-family: sans-serif; margin: 1.5em; color: #222; }\n"
        "nav a { margin-right: 0.8em; }\n"
        ".plots { display: flex; flex-wrap: wrap; gap: 1em; align-items: flex-start; }\n"
        "img { max-width: 100%; height: auto; border: 1px solid #ddd; }\n"
        "</style>\n</head>\n<body>\n<h1>" +
        xml_text(name) + "</h1>\n<p>CMPLXAMP.TXT: " + std::to_string(file.series_count()) +
        " series (" + std::to_string(angles) + " angle, " + std::to_string(heights) +
        " height) at " + std::to_string(file.frequency_count()) + " frequencies.</p>\n";
    if (file.frequency_count() == 0) {
        s += "<p>The file holds no frequencies: there is nothing to plot.</p>\n";
    } else {
        s += "<nav>";
        for (std::size_t j = 0; j < file.frequency_count(); ++j) {
            s += "<a href=\"#f" + std::to_string(j + 1) + "\">" +
                 short_decimal(file.frequencies_mhz[j]) + " MHz</a>";
        }
        s += "</nav>\n";
    }
    for (std::size_t j = 0; j < file.frequency_count(); ++j) {
        const std::string mhz = short_decimal(file.frequencies_mhz[j]) + " MHz";
        s += "<section id=\"f" + std::to_string(j + 1) + "\">\n<h2>" + mhz +
             "</h2>\n<div class=\"plots\">\n";
        const std::string polar = polar_file_name(file, j);
        s += "<a href=\"" + polar + "\"><img src=\"" + polar +
             "\" width=\"600\" height=\"640\" alt=\"Pattern at " + mhz + "\"/></a>\n";
        if (heights > 0) {
            const std::string hg = height_gain_file_name(file, j);
            s += "<a href=\"" + hg + "\"><img src=\"" + hg +
                 "\" width=\"720\" alt=\"Height gain at " + mhz + "\"/></a>\n";
        }
        s += "</div>\n</section>\n";
    }
    s += "</body>\n</html>\n";
    return s;
}

} // namespace kolva_plot
