// The legend of the drawing kit: where each entry's swatch, marker and words
// stand for the place a plot gives, and what it draws for each kind of
// entry.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/legend.hpp"
#include "plot/svg.hpp"

namespace {

using kolva_plot::LegendEntry;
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

} // namespace
