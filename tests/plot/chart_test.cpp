// The drawing kit of the plots: where a value lands in a chart's frame, the
// mark of a place without data, and the reference level of a comparison on
// the polar frame.
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/chart.hpp"
#include "plot/compare.hpp"
#include "plot/polar_frame.hpp"
#include "plot/svg.hpp"
#include "plot_support.hpp"

namespace {

using kolva_plot::Chart;
using kolva_plot::Scale;

// A value at either end of a scale lands 10 px inside the frame, so that no
// marker is drawn on the frame's line; values between map linearly.
TEST(ChartKit, ValuesLandTenPixelsInsideTheFrame) {
    struct Case {
        double left, right, top, bottom;
        Scale xs, ys;
        double x, y, want_px, want_py;
    };
    const Case cases[] = {
        {78, 690, 80, 380, {0, 360, 30, 0}, {-20, 0, 5, 0}, 0, -20, 88, 370},
        {78, 690, 80, 380, {0, 360, 30, 0}, {-20, 0, 5, 0}, 360, 0, 680, 90},
        {78,
         690,
         80,
         380,
         {0, 360, 30, 0},
         {-20, 0, 5, 0},
         90,
         -5,
         88 + 592.0 / 4,
         90 + 280 * 0.25},
        {78,
         560,
         80,
         392,
         {0.5, 3, 0.5, 1},
         {-40, 0, 10, 0},
         1.75,
         -30,
         88 + 462.0 / 2,
         382 - 292 * 0.25},
        {10, 110, 0, 100, {-1, 1, 0.5, 1}, {-1, 1, 0.5, 1}, -1, 1, 20, 10},
    };
    for (const Case& k : cases) {
        const Chart c{k.left, k.right, k.top, k.bottom, k.xs, k.ys};
        EXPECT_NEAR(c.px(k.x), k.want_px, 1e-9) << k.x;
        EXPECT_NEAR(c.py(k.y), k.want_py, 1e-9) << k.y;
    }
}

// The cross of a place without data: its two diagonals across the box from
// the given corner, the given attributes before and after the path.
TEST(ChartKit, NoDataCrossSpansItsBox) {
    kolva_plot::svg::Document doc(100, 100, "t");
    kolva_plot::draw_cross(doc, 10.5, 20.25, 8, R"(class="no-data")", R"(stroke="#888888")");
    kolva_plot::draw_cross(doc, 1, 2, 10, "", R"(stroke="#555555")");
    const std::string svg = doc.finish();
    EXPECT_NE(
        svg.find(R"(<path class="no-data" d="M10.50 20.25 l8 8 m0 -8 l-8 8" stroke="#888888"/>)"),
        std::string::npos)
        << svg;
    EXPECT_NE(svg.find(R"(<path d="M1.00 2.00 l10 10 m0 -10 l-10 10" stroke="#555555"/>)"),
              std::string::npos)
        << svg;
}

// A comparison at received levels is drawn relative to the larger of the two
// peaks: that peak on the 0 dB ring, the other as far inside it as it is
// weaker. The cut is a cardioid (1 + cos a) / 2 with its peak at 0 degrees,
// scaled by `first` and `second`.
TEST(ComparePlot, LargerPeakOnTheZeroDecibelRing) {
    struct Case {
        double first, second;
    };
    for (const Case k : {Case{1.0, 0.5}, Case{0.25, 1.0}, Case{0.8, 0.8}}) {
        SCOPED_TRACE(::testing::Message() << k.first << " " << k.second);
        kolva_plot::ComplexAmplitudeFile a;
        a.directory = "A";
        a.frequencies_mhz = {300};
        for (int d = 0; d < 360; d += 10) a.angles_deg.push_back(d);
        a.heights_m.assign(a.angles_deg.size(), 2);
        kolva_plot::ComplexAmplitudeFile b = a;
        a.amplitudes.emplace_back();
        b.amplitudes.emplace_back();
        for (const double deg : a.angles_deg) {
            const double m = (1 + std::cos(deg * 3.14159265358979323846 / 180)) / 2 + 0.01;
            a.amplitudes[0].push_back(k.first * m);
            b.amplitudes[0].push_back(k.second * m);
        }
        kolva_plot::Comparison c = kolva_plot::compare(a, b);
        c.absolute = true;
        const std::string svg = kolva_plot::compare_polar_svg(c, 0, -40, "A", "B");
        const kolva_plot::PolarFrame frame;
        const double larger = std::max(k.first, k.second);
        for (const auto& [cls, scale] : {std::pair{"class=\"compare-first\"", k.first},
                                         std::pair{"class=\"compare-second\"", k.second}}) {
            const auto points =
                plot_test::points_of(plot_test::attribute(svg, cls, "points").value_or(""));
            ASSERT_EQ(points.size(), 36u) << cls;
            // The first point is the peak at 0 degrees, straight up.
            const double r = frame.outer * (1 + 20 * std::log10(scale / larger) / 40);
            EXPECT_NEAR(points[0].first, frame.cx, 0.006) << cls;
            EXPECT_NEAR(points[0].second, frame.cy - r, 0.006) << cls;
        }
    }
}

} // namespace
