// The measurement report: index.html of the output folder. First what a lab
// asks of a measurement, at a glance (the figures table, all patterns on one
// plot, the figures against frequency), then one section per frequency with
// its plots; with a comparison, both sets of figures side by side and the
// plots of one measurement against the other.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pattern/figures.hpp"
#include "plot/antenna_parameters.hpp"
#include "plot/cmplxamp_file.hpp"
#include "plot/compare.hpp"
#include "plot/report_plots.hpp"

namespace kolva_plot {

struct Report {
    // The header: the file read, the parameters of its antenna directory
    // (nothing when kolva-plot was given the file itself) and the version
    // of kolva-plot that wrote the page.
    std::string source;
    std::optional<AntennaParameters> parameters;
    std::string version;

    const ComplexAmplitudeFile* file = nullptr;
    const std::vector<kolva_pattern::Figures>* figures = nullptr;
    std::vector<std::string> figure_plot_files; // figures-*.svg, in order
    // Files of the folder that the page links (empty: not written).
    std::string figures_csv, values_csv;
    // The comparison, when there is one, with the names of both sides and
    // the figures of each side's common part.
    const Comparison* comparison = nullptr;
    const std::vector<kolva_pattern::Figures>* first_figures = nullptr;
    const std::vector<kolva_pattern::Figures>* second_figures = nullptr;
    std::string first_name, second_name;
    // The gain by substitution at each frequency (dBi), when asked for, and
    // the reference directory it was measured against.
    const std::vector<double>* gain_dbi = nullptr;
    std::string gain_reference;
};

// The page, by the file names of plots.hpp, report_plots.hpp and
// compare.hpp, written as well-formed XML too (void elements closed with
// "/>"). A header block (class "header") first: the source, the angles
// (scan_summary.hpp), PATHLEN and HEIGHT, the version and the method of the
// figures. Each frequency's section begins with its row of the figures
// table, then whether its pattern was reconstructed (or why not) and its
// suspect readings, then its plots side by side where the window is wide
// enough (1280 px: three plots in a row). Figures the data cannot give read
// "n/a"; every link and every frequency keeps to one line.
std::string report_html(const Report& report);

} // namespace kolva_plot
