// What the real kolva-plot binary tells on stderr of the figures it could
// not read from the continuous pattern: an under-sampled frequency, a
// suspect reading named with its series, angle, frequency and measurement,
// and nothing for the frequencies it reconstructed; and the method column
// of the table for each.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pattern/array_model.hpp"
#include "plot/plot_binary.hpp"
#include "plot/plot_support.hpp"
#include "support/e2e.hpp"

namespace {

using namespace array_test;

// Column `name` of every row of a CSV table.
std::vector<std::string> column(const std::string& table, const std::string& name) {
    std::istringstream in(table);
    std::string line;
    std::getline(in, line);
    std::size_t index = 0;
    {
        std::stringstream h(line);
        std::string n;
        while (std::getline(h, n, ',') && n != name) ++index;
    }
    std::vector<std::string> values;
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string v;
        for (std::size_t i = 0; i <= index; ++i) std::getline(row, v, ',');
        values.push_back(v);
    }
    return values;
}

TEST(FiguresNotes, UnderSampledAndSuspectAreTold) {
    const std::vector<double> angles = every(10);
    const Array on_axis{{Element{4, 0, 0, 0, 1.0}, Element{0, 0, 0, 0, 1e-3}}, 1000, 0};
    const Array far_off{{Element{2, 0, 0.6, 30, 1.0}, Element{0, 0, 0, 0, 1e-3}}, 3000, 0};
    Array bad_copy = on_axis;
    const Array& bad = bad_copy;
    bad_copy.mhz = 1100;

    kolva_plot::ComplexAmplitudeFile f;
    f.directory = "HORN";
    f.angles_deg = angles;
    f.heights_m.assign(angles.size(), 2.0);
    for (const Array* a : {&on_axis, &far_off, &bad}) {
        f.frequencies_mhz.push_back(a->mhz);
        f.amplitudes.push_back(a->samples(angles));
    }
    // Series 4, at 30 degrees on the beam's flank, 12 dB low at 1100 MHz.
    f.amplitudes[2][3] *= std::pow(10.0, -12.0 / 20);

    e2e::TempDir dir;
    dir.write("MODEL.TXT", plot_test::cmplxamp_bytes(f));
    const plot_test::Outcome r =
        plot_test::run_plot(dir.path(), {"--no-plots", "--figures", "-", "MODEL.TXT"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(column(r.out, "method"), (std::vector<std::string>{"modes", "samples", "samples"}));
    EXPECT_EQ(column(r.out, "modes"), (std::vector<std::string>{"4", "", ""}));

    std::vector<std::string> told;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);) {
        if (line.starts_with("kolva-plot: ")) told.push_back(line);
    }
    ASSERT_EQ(told.size(), 3u) << r.err;
    EXPECT_TRUE(told[0].starts_with("kolva-plot: figures from the samples at 3000 MHz: "
                                    "under-sampled"))
        << told[0];
    EXPECT_TRUE(told[1].starts_with("kolva-plot: figures from the samples at 1100 MHz: the "
                                    "reading at 30.00 deg is 12.00 dB below"))
        << told[1];
    EXPECT_EQ(told[2], "kolva-plot: suspect reading in HORN: series 4 (angle 30) at 1100 MHz is "
                       "12.00 dB below the pattern the other readings give, which alone are "
                       "band-limited; not repaired");
}

} // namespace
