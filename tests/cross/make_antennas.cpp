// Writes many small antenna directories with varied parameters, for running
// the Linux and the Windows build on the same data (tools/compare-windows).
//
//   make_antennas DIR COUNT SEED   writes DIR/A0001 ... one directory each
//
// Each directory has its own drawing from a fixed pseudo-random stream:
// 2 to 12 frequencies between 30 and 3000 MHz, 3 to 24 angle files, levels
// between -90 and +10 dB with three decimals, phases in degrees (two
// decimals) or millidegrees, a path length of 0 to 5 m; every third one
// also has height sweeps at two angles, one of them the twin of 0000.DAT at
// the HEIGHT of the angle files (the same antenna through the mast's
// receiver chain), so that the height calibration runs.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    long in(long lo, long hi) {
        return lo + static_cast<long>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
};

struct Antenna {
    std::vector<long> tenths_of_mhz; // ascending
    long plen_mm = 0;
    long height_dm = 20;
    bool heights = false;
    bool millidegrees = false;
};

// One measurement record: frequency, level in thousandths of a dB, phase in
// hundredths of a degree or in millidegrees.
struct Record {
    long tenths_of_mhz;
    long millidecibels;
    long phase;
};

bool write_records(const Antenna& a, const std::vector<Record>& records, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    for (const Record& x : records) {
        const long db = x.millidecibels;
        std::fprintf(f, "%ld.%ld 0 %s%ld.%03ld dB ", x.tenths_of_mhz / 10, x.tenths_of_mhz % 10,
                     db < 0 ? "-" : "", std::labs(db) / 1000, std::labs(db) % 1000);
        if (a.millidegrees) {
            std::fprintf(f, "%ld mdeg\r\n", x.phase);
        } else {
            std::fprintf(f, "%s%ld.%02ld deg\r\n", x.phase < 0 ? "-" : "", std::labs(x.phase) / 100,
                         std::labs(x.phase) % 100);
        }
    }
    return std::fclose(f) == 0;
}

std::vector<Record> draw_series(Random& r, const Antenna& a) {
    std::vector<Record> records;
    for (const long t : a.tenths_of_mhz) {
        const long db = r.in(-90000, 10000);
        const long phase = a.millidegrees ? r.in(-180000, 180000) : r.in(-18000, 18000);
        records.push_back(Record{t, db, phase});
    }
    return records;
}

// The same antenna seen through the height mast's receiver chain: 3 dB more
// gain, 20 degrees more phase (wrapped into the half-open turn), and a little
// noise of its own.
std::vector<Record> through_mast(Random& r, const Antenna& a, std::vector<Record> records) {
    const long turn = a.millidegrees ? 360000 : 36000;
    for (Record& x : records) {
        x.millidecibels += 3000 + r.in(-50, 50);
        x.phase += turn / 18 + r.in(-100, 100);
        if (x.phase > turn / 2) x.phase -= turn;
    }
    return records;
}

bool write_antenna(Random& r, const std::string& dir) {
    Antenna a;
    const long frequencies = r.in(2, 12);
    long t = r.in(300, 3000);
    for (long i = 0; i < frequencies; ++i) {
        a.tenths_of_mhz.push_back(t);
        t += r.in(1, 2500);
        if (t > 30000) break;
    }
    a.plen_mm = r.in(0, 5000);
    a.heights = r.in(0, 2) == 0;
    a.height_dm = 5 * r.in(1, 8);
    a.millidegrees = r.in(0, 1) == 1;

    std::FILE* par = std::fopen((dir + "/ANTPAR.TXT").c_str(), "wb");
    if (!par) return false;
    std::fprintf(par, "%-11s%4d%11ld.%03ld\r\n", "PATHLEN", 0, a.plen_mm / 1000, a.plen_mm % 1000);
    std::fprintf(par, "%-11s%4d%13ld.%01ld\r\n", "HEIGHT", a.heights ? 5 : 0, a.height_dm / 10,
                 a.height_dm % 10);
    if (std::fclose(par) != 0) return false;

    const long angles = r.in(3, 24);
    const long step = 3600 / angles;
    bool ok = true;
    std::vector<Record> first;
    for (long k = 0; k < angles; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/%04ld.DAT", k * step);
        const std::vector<Record> records = draw_series(r, a);
        if (k == 0) first = records;
        ok = ok && write_records(a, records, dir + name);
    }
    if (a.heights) {
        // Sweeps at 0 degrees and at the second angle file's angle, in steps
        // of 5 dm up to the angle files' height: the one at that height and
        // 0 degrees is the twin of 0000.DAT.
        const long second = step / 10;
        for (long dm = 5; dm <= a.height_dm; dm += 5) {
            for (const long degrees : {0L, second}) {
                char name[64];
                std::snprintf(name, sizeof name, "/%03ldH%03ldM.DAT", degrees, dm);
                const bool twin = degrees == 0 && dm == a.height_dm;
                ok = ok && write_records(a, twin ? through_mast(r, a, first) : draw_series(r, a),
                                         dir + name);
            }
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_antennas DIR COUNT SEED\n");
        return 2;
    }
    const std::string root = argv[1];
    const long count = std::atol(argv[2]);
    Random r{std::strtoull(argv[3], nullptr, 0)};
    for (long i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/A%04ld", i);
        const std::string dir = root + name;
        if ((::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) || !write_antenna(r, dir)) {
            std::perror(dir.c_str());
            return 1;
        }
    }
    return 0;
}
