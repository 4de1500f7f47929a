// Helpers of the kolva-plot tests: files in the layout of CMPLXAMP.TXT, the
// SVG renderer, and reading attributes back out of an SVG.
#pragma once

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "plot/cmplxamp_file.hpp"
#include "png.hpp"
#include "support/e2e.hpp"
#include "textio/fixed.hpp"

namespace plot_test {

inline std::string slurp(const std::filesystem::path& p) {
    return e2e::read_file(p.string());
}

inline std::string example_file() {
    return slurp(std::filesystem::path(KOLVA_SOURCE_DIR) / "examples" / "expected" /
                 "DIPOLE-CMPLXAMP.TXT");
}

// The file as kolva writes it, with kolva's own numeric fields: reading a
// file and writing it back this way must give its bytes.
inline std::string cmplxamp_bytes(const kolva_plot::ComplexAmplitudeFile& f) {
    const auto number = [](double v) {
        char field[15];
        textio::fixed_field(v, 15, 10, field);
        return std::string(field, 15);
    };
    const auto count = [](std::size_t v) {
        char field[5];
        textio::integer_field(static_cast<std::int32_t>(v), 5, field);
        return std::string(field, 5);
    };
    std::vector<std::string> r;
    const auto five_per_record = [&](const std::vector<double>& values, bool empty_when_none) {
        if (values.empty() && empty_when_none) r.emplace_back();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i % 5 == 0) r.emplace_back();
            r.back() += number(values[i]);
        }
    };
    r.push_back(count(f.series_count()) + count(f.frequency_count()) + count(f.directory.size()));
    r.push_back(f.directory);
    for (std::size_t j = 0; j < f.frequency_count(); ++j) {
        r.push_back(number(f.frequencies_mhz[j]) + "  MHz");
        std::vector<double> parts;
        for (const auto& c : f.amplitudes[j]) {
            parts.push_back(c.real());
            parts.push_back(c.imag());
        }
        five_per_record(parts, false);
    }
    r.emplace_back("ANGLE VALUES:");
    five_per_record(f.angles_deg, true);
    r.emplace_back("HEIGHT VALUES:");
    five_per_record(f.heights_m, true);
    return e2e::records(r);
}

// The largest file kolva writes: 100 series (at 3.6 degree steps, one
// height) at 100 frequencies, so that a report writes some two hundred files
// and a stop finds it in the middle of one. A cardioid that turns with
// frequency.
inline std::string large_file(const std::string& name) {
    kolva_plot::ComplexAmplitudeFile f;
    f.directory = name;
    for (int k = 0; k < 100; ++k) {
        f.angles_deg.push_back(3.6 * k);
        f.heights_m.push_back(1.0);
    }
    for (int j = 0; j < 100; ++j) {
        f.frequencies_mhz.push_back(100.0 + j);
        std::vector<std::complex<double>> row;
        for (int k = 0; k < 100; ++k) {
            const double a = (3.6 * k + j) * std::numbers::pi / 180;
            row.push_back(std::polar(0.5 * (1 + std::cos(a)) + 0.01, a));
        }
        f.amplitudes.push_back(row);
    }
    return cmplxamp_bytes(f);
}

inline bool have_renderer() {
    return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0;
}

// Renders an SVG document with rsvg-convert and decodes the PNG it makes.
inline std::optional<png::Image> render(const std::string& svg, std::string& error) {
    e2e::TempDir dir;
    dir.write("plot.svg", svg);
    const std::string command = "rsvg-convert -b white -o '" + dir.path() + "/plot.png' '" +
                                dir.path() + "/plot.svg' 2>'" + dir.path() + "/err.txt'";
    if (std::system(command.c_str()) != 0) {
        error = "rsvg-convert failed: " + dir.read("err.txt");
        return std::nullopt;
    }
    return png::decode(dir.read("plot.png"), error);
}

// The value of the attribute `name` of the first element that carries
// `marker` (such as class="pattern"), or nothing.
inline std::optional<std::string> attribute(const std::string& svg, const std::string& marker,
                                            const std::string& name) {
    const std::size_t at = svg.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = svg.rfind('<', at);
    const std::size_t end = svg.find('>', at);
    const std::string element = svg.substr(start, end - start);
    std::smatch m;
    if (!std::regex_search(element, m, std::regex("[ ]" + name + "=\"([^\"]*)\""))) {
        return std::nullopt;
    }
    return m[1].str();
}

// The x,y pairs of a points attribute.
inline std::vector<std::pair<double, double>> points_of(const std::string& points) {
    std::vector<std::pair<double, double>> v;
    const std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
    for (std::sregex_iterator it(points.begin(), points.end(), pair), end; it != end; ++it) {
        v.emplace_back(std::stod((*it)[1].str()), std::stod((*it)[2].str()));
    }
    return v;
}

} // namespace plot_test
