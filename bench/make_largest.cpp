// Writes the largest antenna directory that the program's limits allow:
// 100 series (36 angle files every 10 degrees, 64 height files) at 100
// frequencies each, CR LF lines, HEIGHT 80.0 m with a step of 1 decimetre, so
// that discovery makes 960 height sweeps. The height file at 0 degrees and
// 80.0 m has the angle file 0000.DAT as its twin for the calibration.
//
//   make_largest DIR          the full workload
//   make_largest DIR --empty  ANTPAR.TXT only (the cost of trying names)
//   make_largest DIR --empty --step 0
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void write_series(const std::string& path, double angle, double height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    for (int i = 0; i < 100; ++i) {
        const double mhz = 100.0 + 10.0 * i;
        const double db =
            -20.0 - 10.0 * std::fabs(std::sin(angle * 0.0174533)) + 0.01 * height - 0.005 * i;
        const double phase = std::fmod(angle * 3.7 + mhz * 0.9 + height * 11.0, 360.0) - 180.0;
        std::fprintf(f, "%.3f 0 %.4f dB %.3f deg\r\n", mhz, db, phase);
    }
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_largest DIR [--empty] [--step N]\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool empty = false;
    int step = 1;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--empty") == 0) empty = true;
        if (std::strcmp(argv[i], "--step") == 0 && i + 1 < argc) step = std::atoi(argv[++i]);
    }
    std::FILE* par = std::fopen((dir + "/ANTPAR.TXT").c_str(), "wb");
    if (!par) {
        std::perror(dir.c_str());
        return 1;
    }
    std::fprintf(par, "%-11s%4d%15.10f\r\n", "PATHLEN", 0, 1.25);
    std::fprintf(par, "%-11s%4d%15.10f\r\n", "HEIGHT", step, 80.0);
    std::fclose(par);
    if (empty) return 0;
    for (int a = 0; a < 36; ++a) {
        char name[16];
        std::snprintf(name, sizeof name, "/%04d.DAT", a * 100);
        write_series(dir + name, a * 10.0, 80.0);
    }
    for (int h = 1; h <= 8; ++h) {
        for (int a = 0; a < 8; ++a) {
            char name[20];
            std::snprintf(name, sizeof name, "/%03dH%03dM.DAT", a * 10, h * 100);
            write_series(dir + name, a * 10.0, h * 10.0);
        }
    }
    return 0;
}
