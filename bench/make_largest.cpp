// Writes the largest antenna directory that the program's limits allow:
// 100 series (36 angle files every 10 degrees, 64 height files) at 100
// frequencies each, CR LF lines, HEIGHT 80.0 m with a step of 1 decimetre, so
// that discovery makes 960 height sweeps. The height file at 0 degrees and
// 80.0 m has the angle file 0000.DAT as its twin for the calibration.
//
//   make_largest DIR          the full workload
//   make_largest DIR --empty  ANTPAR.TXT only (the cost of trying names)
//   make_largest DIR --empty --step 0
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "largest_workload.hpp"

namespace {

void write_file(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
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
    largest::for_each_series([&dir](const char* name, double angle, double height) {
        write_file(dir + "/" + name, largest::series_records(angle, height));
    });
    return 0;
}
