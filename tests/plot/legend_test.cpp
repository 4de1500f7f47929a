// The legend of the drawing kit: where each entry's swatch, marker and words
// stand for the place a plot gives, and what it draws for each kind of
// entry.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/analysis.hpp"
#include "plot/compare.hpp"
#include "plot/legend.hpp"
#include "plot/plots.hpp"
#include "plot/report_plots.hpp"
#include "plot/svg.hpp"
#include "plot_support.hpp"

namespace {

using kolva_plot::LegendEntry;
using kolva_plot::LegendFlow;
using kolva_plot::LegendPlace;
using kolva_plot::Marker;
namespace legend = kolva_plot::legend;

// Entries down a column at the place's row distance, from its first
// baseline; half a row more before an entry set apart (and after it, for
// those that follow); a new column at the column distance once a column is
// full, from the first row again. The swatch stands `rise` above the
// baseline, the marker on its middle, the words `label_gap` after its end.
TEST(Legend, RowsStandWhereThePlaceAndTheKitsMeasuresPutThem) {
    struct Want {
        double x, y; // swatch's left end, baseline
    };
    struct Case {
        const char* what;
        LegendPlace place;
        std::vector<bool> set_apart;
        std::vector<Want> want;
    };
    const Case cases[] = {
        {"one column", {588, 104, 20}, {false, false, false}, {{588, 104}, {588, 124}, {588, 144}}},
        {"marks set apart",
         {588, 104, 20},
         {false, false, true, false},
         {{588, 104}, {588, 124}, {588, 154}, {588, 174}}},
        {"only marks", {436, 78, 20}, {true, false}, {{436, 88}, {436, 108}}},
        {"columns of two",
         {600, 96, 17, 2, 100},
         {false, false, false, false, false},
         {{600, 96}, {600, 113}, {700, 96}, {700, 113}, {800, 96}}},
        {"columns of one", {60, 620, 22, 1, 50}, {false, false}, {{60, 620}, {110, 620}}},
        {"no entries", {60, 620, 22}, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<LegendEntry> entries;
        for (const bool apart : k.set_apart) {
            LegendEntry e{"words", "#000000"};
            e.set_apart = apart;
            entries.push_back(e);
        }
        const auto rows = kolva_plot::legend_rows(k.place, entries);
        ASSERT_EQ(rows.size(), k.want.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(rows[i].x, k.want[i].x);
            EXPECT_DOUBLE_EQ(rows[i].y, k.want[i].y);
            EXPECT_DOUBLE_EQ(rows[i].swatch_y, k.want[i].y - legend::rise);
            EXPECT_DOUBLE_EQ(rows[i].marker_x, k.want[i].x + legend::swatch / 2);
            EXPECT_DOUBLE_EQ(rows[i].label_x, k.want[i].x + legend::swatch + legend::label_gap);
        }
    }
}

// Entries on a line, all on the place's baseline: each entry's swatch
// starts 14 px after the words of the one before, taken as 0.59 em a
// character (at 11 px 6.49 px, at 12 px 7.08, at 10 px 5.9), after that
// entry's swatch of 26 px and gap of 6; a degree sign is one character
// though two bytes. A line has no rows to set an entry apart from, nor
// columns to break into. Numbers worked by hand.
TEST(Legend, OnALineEachEntryStandsAfterTheWordsOfTheOneBefore) {
    struct Case {
        const char* what;
        LegendPlace place;
        std::vector<std::string> words;
        std::vector<double> want_x; // each swatch's left end
        bool set_apart = false;     // every entry but the first
    };
    const LegendPlace phase{.x = 78, .y = 462, .word_size = 11, .flow = LegendFlow::line};
    const Case cases[] = {
        {"under a phase plot",
         phase,
         {"measured", "phase-centre fit", "main lobe (within 10 dB of the peak)", "no data"},
         // 78 + 46 + 8 * 6.49; + 46 + 16 * 6.49; + 46 + 36 * 6.49
         {78, 175.92, 325.76, 605.40}},
        {"degrees at 12 px",
         {.x = 60, .y = 100, .word_size = 12, .flow = LegendFlow::line},
         {"0\u00B0", "90\u00B0", "A&B"},
         {60, 120.16, 187.40}}, // 60 + 46 + 2 * 7.08; + 46 + 3 * 7.08
        {"neither set apart nor in columns",
         {.x = 0,
          .y = 50,
          .row = 20,
          .rows_per_column = 1,
          .column = 300,
          .word_size = 10,
          .flow = LegendFlow::line},
         {"ab", "cd", "e"},
         {0, 57.8, 115.6}, // 46 + 2 * 5.9; + 46 + 2 * 5.9
         true},
        {"no entries", phase, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<LegendEntry> entries;
        for (const std::string& w : k.words) {
            LegendEntry e{w, "#000000"};
            e.set_apart = k.set_apart && !entries.empty();
            entries.push_back(e);
        }
        const auto rows = kolva_plot::legend_rows(k.place, entries);
        ASSERT_EQ(rows.size(), k.want_x.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(rows[i].x, k.want_x[i], 1e-9);
            EXPECT_DOUBLE_EQ(rows[i].y, k.place.y);
            EXPECT_DOUBLE_EQ(rows[i].swatch_y, k.place.y - legend::rise);
            EXPECT_NEAR(rows[i].marker_x, k.want_x[i] + legend::swatch / 2, 1e-9);
            EXPECT_NEAR(rows[i].label_x, k.want_x[i] + legend::swatch + legend::label_gap, 1e-9);
        }
    }
}

// One legend of every kind of entry, element by element: the heading 20 px
// above the first baseline; a swatch 26 px long 4 px above its baseline in
// its colour, width and dash; a dot, an open dot or a cross of 10 px on
// the swatch's middle; the words 6 px after the swatch. An entry of width
// 0 has its marker alone. Numbers worked by hand from those measures.
TEST(Legend, DrawsEachEntrysStrokeMarkerAndWords) {
    kolva_plot::svg::Document doc(720, 470, "t");
    const std::vector<LegendEntry> entries = {
        {"0\u00B0", "#1f77b4", 2, "", Marker::dot},
        {"second", "#d62728", 2.5, "7 4"},
        {"below -40 dB", "#555555", 0, "", Marker::open_dot, true},
        {"no data", "#555555", 0, "", Marker::cross},
    };
    kolva_plot::draw_legend(doc, {.x = 588, .y = 104, .row = 20, .heading = "angle"}, entries);
    const std::string svg = doc.finish();
    const std::string want =
        "<g class=\"legend\">\n"
        "<text x=\"588.00\" y=\"84.00\" font-size=\"13\" font-weight=\"bold\" "
        "fill=\"#222222\">angle</text>\n"
        "<line x1=\"588.00\" y1=\"100.00\" x2=\"614.00\" y2=\"100.00\" stroke=\"#1f77b4\" "
        "stroke-width=\"2.00\"/>\n"
        "<circle cx=\"601.00\" cy=\"100.00\" r=\"3.50\" fill=\"#1f77b4\"/>\n"
        "<text x=\"620.00\" y=\"104.00\" font-size=\"12\" fill=\"#222222\">0\u00B0</text>\n"
        "<line x1=\"588.00\" y1=\"120.00\" x2=\"614.00\" y2=\"120.00\" stroke=\"#d62728\" "
        "stroke-width=\"2.50\" stroke-dasharray=\"7 4\"/>\n"
        "<text x=\"620.00\" y=\"124.00\" font-size=\"12\" fill=\"#222222\">second</text>\n"
        "<circle cx=\"601.00\" cy=\"150.00\" r=\"3.50\" fill=\"#ffffff\" stroke=\"#555555\" "
        "stroke-width=\"1.5\"/>\n"
        "<text x=\"620.00\" y=\"154.00\" font-size=\"12\" fill=\"#222222\">below -40 dB</text>\n"
        "<path d=\"M596.00 165.00 l10 10 m0 -10 l-10 10\" stroke=\"#555555\" "
        "stroke-width=\"2.5\"/>\n"
        "<text x=\"620.00\" y=\"174.00\" font-size=\"12\" fill=\"#222222\">no data</text>\n"
        "</g>\n";
    EXPECT_NE(svg.find(want), std::string::npos) << svg;
}

// A legend on one line in 11 px words, as under the phase plot: a stroke, an
// area and a cross. The area is a box the swatch's 26 px long and 12 px
// high, 6 px above and below the swatch's line, in the entry's colour and
// without a stroke. From 78: the next entry at 78 + 46 + 8 * 6.49 = 175.92,
// the one after at 175.92 + 46 + 4 * 6.49 = 247.88, its cross from 13 - 5 px
// after that.
TEST(Legend, DrawsALineWithAnAreaInSmallerWords) {
    kolva_plot::svg::Document doc(720, 470, "t");
    const std::vector<LegendEntry> entries = {
        {"measured", "#1f4e9c", 1.5},
        {"lobe", "#fbe3e3", 0, "", Marker::area},
        {"no data", "#888888", 0, "", Marker::cross},
    };
    kolva_plot::draw_legend(doc, {.x = 78, .y = 462, .word_size = 11, .flow = LegendFlow::line},
                            entries);
    const std::string svg = doc.finish();
    const std::string want =
        "<g class=\"legend\">\n"
        "<line x1=\"78.00\" y1=\"458.00\" x2=\"104.00\" y2=\"458.00\" stroke=\"#1f4e9c\" "
        "stroke-width=\"1.50\"/>\n"
        "<text x=\"110.00\" y=\"462.00\" font-size=\"11\" fill=\"#222222\">measured</text>\n"
        "<rect x=\"175.92\" y=\"452.00\" width=\"26.00\" height=\"12.00\" fill=\"#fbe3e3\"/>\n"
        "<text x=\"207.92\" y=\"462.00\" font-size=\"11\" fill=\"#222222\">lobe</text>\n"
        "<path d=\"M255.88 453.00 l10 10 m0 -10 l-10 10\" stroke=\"#888888\" "
        "stroke-width=\"2.5\"/>\n"
        "<text x=\"279.88\" y=\"462.00\" font-size=\"11\" fill=\"#222222\">no data</text>\n"
        "</g>\n";
    EXPECT_NE(svg.find(want), std::string::npos) << svg;
}

// Without a heading the group opens on the first swatch; words are escaped
// as every text of the SVG is.
TEST(Legend, NoHeadingAndEscapedWords) {
    kolva_plot::svg::Document doc(600, 680, "t");
    kolva_plot::draw_legend(doc, {.x = 60, .y = 620, .row = 22},
                            {{"A&B <lab>", "#1f4e9c", 2.5, ""}});
    const std::string svg = doc.finish();
    EXPECT_NE(svg.find("<g class=\"legend\">\n<line x1=\"60.00\" y1=\"616.00\" x2=\"86.00\" "
                       "y2=\"616.00\" stroke=\"#1f4e9c\" stroke-width=\"2.50\"/>\n"
                       "<text x=\"92.00\" y=\"620.00\" font-size=\"12\" "
                       "fill=\"#222222\">A&amp;B &lt;lab&gt;</text>\n</g>\n"),
              std::string::npos)
        << svg;
}

// ---- in a browser ---------------------------------------------------------

const char chromium[] = "/usr/bin/chromium";

// Each plot inline in a page, and a script that measures, as the browser
// lays the text out, each legend's box: inside the plot's document, and
// clear of the chart's frame or of the polar plot's 0 dB ring; and each of
// its words clear of every other element of the legend, so that on a line
// the estimate of their width leaves them short of the next swatch.
const char measure_script[] = R"(<script>
window.addEventListener('load', () => {
  const out = [];
  for (const fig of document.querySelectorAll('div[data-plot]')) {
    const svg = fig.querySelector('svg');
    const vb = svg.viewBox.baseVal;
    const legends = svg.querySelectorAll('g.legend');
    const l = legends[0].getBBox();
    const plot = svg.querySelector('rect[fill="none"]') ||
                 svg.querySelector('circle.ring[data-db="0"]');
    const p = plot.getBBox();
    const inside = l.x >= 0 && l.y >= 0 && l.x + l.width <= vb.width &&
                   l.y + l.height <= vb.height;
    const clear = l.x >= p.x + p.width || l.y >= p.y + p.height ||
                  l.x + l.width <= p.x || l.y + l.height <= p.y;
    const apart = (a, b) => a.x >= b.x + b.width || a.y >= b.y + b.height ||
                            a.x + a.width <= b.x || a.y + a.height <= b.y;
    const parts = [...legends[0].children];
    const words = parts.every(t => t.tagName !== 'text' ||
                                   parts.every(o => o === t || apart(t.getBBox(), o.getBBox())));
    out.push(fig.dataset.plot + ':' + legends.length + (inside ? ' inside' : ' outside') +
             (clear ? ' clear' : ' over') + (words ? ' apart' : ' touching'));
  }
  const d = document.createElement('div');
  d.id = 'check';
  d.setAttribute('data-legends', out.join('|'));
  document.body.appendChild(d);
});
</script>)";

// The example's plots with a legend, as a browser draws them: each has one,
// inside its document and clear of what it explains, its words clear of
// its other entries. The phase plots with all four entries on their line
// too, an angle without data making the fourth.
TEST(Legend, InABrowserInsideItsPlotAndClearOfIt) {
    if (!std::filesystem::exists(chromium)) GTEST_SKIP() << chromium << " is not installed";
    std::string error;
    const auto read = kolva_plot::read_cmplxamp(plot_test::example_file(), error);
    ASSERT_TRUE(read) << error;
    const kolva_plot::ComplexAmplitudeFile& f = *read;
    const auto figures = kolva_plot::file_figures(f);
    std::vector<std::pair<std::string, std::string>> plots = {
        {"overlay", kolva_plot::overlay_svg(f, -40, figures)},
        {"compare", kolva_plot::compare_polar_svg(kolva_plot::compare(f, f), 0, -40,
                                                  "DIPOLE-MEASURED-IN-THE-MORNING",
                                                  "DIPOLE-MEASURED-IN-THE-AFTERNOON")},
        {"height-gain", kolva_plot::height_gain_svg(f, 0, -40)},
    };
    for (auto& p : kolva_plot::figure_plots(f, figures)) plots.emplace_back(p.name, p.svg);
    kolva_plot::ComplexAmplitudeFile back_lost = f; // no data behind the dipole
    const auto back = std::find(f.angles_deg.begin(), f.angles_deg.end(), 180.0);
    ASSERT_NE(back, f.angles_deg.end());
    for (auto& level : back_lost.amplitudes)
        level[static_cast<std::size_t>(back - f.angles_deg.begin())] = 0;
    const auto lost_figures = kolva_plot::file_figures(back_lost);
    for (std::size_t j = 0; j < f.frequencies_mhz.size(); ++j) {
        plots.emplace_back(kolva_plot::phase_file_name(f, j),
                           kolva_plot::phase_svg(f, j, figures[j]));
        plots.emplace_back("no data " + kolva_plot::phase_file_name(f, j),
                           kolva_plot::phase_svg(back_lost, j, lost_figures[j]));
    }
    std::string page = "<!DOCTYPE html><html><body>\n";
    std::string want;
    for (const auto& [name, svg] : plots) {
        page += "<div data-plot=\"" + name + "\">" + svg.substr(svg.find("<svg")) + "</div>\n";
        want += (want.empty() ? "" : "|") + name + ":1 inside clear apart";
    }
    page += std::string(measure_script) + "</body></html>\n";
    e2e::TempDir dir;
    dir.write("legends.html", page);
    std::string command = std::string(chromium) +
                          " --headless --disable-gpu --no-first-run --disable-sync"
                          " --disable-background-networking --disable-component-update"
                          " --virtual-time-budget=10000 --user-data-dir='" +
                          dir.path() + "/profile' --dump-dom";
    if (::geteuid() == 0) command += " --no-sandbox"; // the sandbox refuses root
    command += " 'file://" + dir.path() + "/legends.html' 2>/dev/null";
    std::string dom;
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) dom.append(buf, n);
    ASSERT_EQ(::pclose(p), 0);
    const auto found = plot_test::attribute(dom, "id=\"check\"", "data-legends");
    ASSERT_TRUE(found) << dom.substr(0, 2000);
    EXPECT_EQ(*found, want);
}

} // namespace
