// The measurement files of the largest antenna directory that the program's
// limits allow: 100 series (36 angle files every 10 degrees at the HEIGHT of
// 80.0 m, 64 height files) at 100 frequencies each, CR LF lines. make_largest
// writes them into a directory; readdat_bench reads their records from memory.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace largest {

// The records of the series measured at `angle` degrees and `height` metres.
inline std::string series_records(double angle, double height) {
    std::string bytes;
    char line[80];
    for (int i = 0; i < 100; ++i) {
        const double mhz = 100.0 + 10.0 * i;
        const double db =
            -20.0 - 10.0 * std::fabs(std::sin(angle * 0.0174533)) + 0.01 * height - 0.005 * i;
        const double phase = std::fmod(angle * 3.7 + mhz * 0.9 + height * 11.0, 360.0) - 180.0;
        const int n =
            std::snprintf(line, sizeof line, "%.3f 0 %.4f dB %.3f deg\r\n", mhz, db, phase);
        bytes.append(line, static_cast<std::size_t>(n));
    }
    return bytes;
}

// each(file name, angle, height) for every series: the angle files, then
// the height files, eight angles at each of eight heights. The height file
// at 0 degrees and 80.0 m has the angle file 0000.DAT as its twin for the
// calibration.
template <typename Each>
void for_each_series(Each each) {
    char name[16];
    for (int a = 0; a < 36; ++a) {
        std::snprintf(name, sizeof name, "%04d.DAT", a * 100);
        each(name, a * 10.0, 80.0);
    }
    for (int h = 1; h <= 8; ++h) {
        for (int a = 0; a < 8; ++a) {
            std::snprintf(name, sizeof name, "%03dH%03dM.DAT", a * 10, h * 100);
            each(name, a * 10.0, h * 10.0);
        }
    }
}

} // namespace largest
