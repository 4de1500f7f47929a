// Discovery tries every name a measurement file may have, and nearly all of
// them are missing: 3600 angle names plus 360 per height sweep. The name index
// passes over a miss in a few nanoseconds, so that a run with many sweeps is
// not slower to the operator than one without; the host file system's own
// look-up, behind it, is timed beside it for comparison.
//
// A directory is listed once per run, and a listing must cost about the same
// whatever names the directory holds: names crafted to look alike to a hash
// (ones that differ only where '[' and '{' differ) are timed against as many
// ordinary names.
#include "kolva/name_index.hpp"
#include "textio/hostfs.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr long misses_per_pass = 400000;

// An antenna directory of 100 measurement files, named in lower case as they
// arrive from DOS media: 36 angle files every 10 degrees and 64 height files,
// 8 angles at 8 heights from 0.5 to 4.0 metres.
class Antenna {
public:
    Antenna() {
        std::string t = (fs::temp_directory_path() / "hostfs-bench.XXXXXX").string();
        if (mkdtemp(t.data()) == nullptr) std::abort();
        top_ = t;
        fs::create_directory(top_ / "ant1");
        char name[16];
        for (int a = 0; a < 3600; a += 100) {
            std::snprintf(name, sizeof name, "%04d.dat", a);
            std::ofstream(top_ / "ant1" / name) << "100.0 0 -20.0 dB 10.0 deg\r\n";
        }
        for (int a = 0; a < 360; a += 45) {
            for (int h = 5; h <= 40; h += 5) {
                std::snprintf(name, sizeof name, "%03dh%03dm.dat", a, h);
                std::ofstream(top_ / "ant1" / name) << "100.0 0 -20.0 dB 10.0 deg\r\n";
            }
        }
        dos_ = top_.string();
        for (char& c : dos_) {
            if (c == '/') c = '\\';
        }
        dos_ += "\\ANT1\\";
    }
    ~Antenna() { fs::remove_all(top_); }

    const std::string& dos_dir() const { return dos_; }

private:
    fs::path top_;
    std::string dos_;
};

// The path field as discovery fills it: the directory and a backslash stay,
// the digits of the name are rewritten in place for every try.
struct PathField {
    char text[96];
    std::size_t dir_length;

    explicit PathField(const std::string& dir) : dir_length(dir.size()) {
        dir.copy(text, dir.size());
    }
    std::string_view angle_name(int a) {
        char* p = text + dir_length;
        p[0] = static_cast<char>('0' + a / 1000);
        p[1] = static_cast<char>('0' + a / 100 % 10);
        p[2] = static_cast<char>('0' + a / 10 % 10);
        p[3] = static_cast<char>('0' + a % 10);
        std::memcpy(p + 4, ".DAT", 4);
        return {text, dir_length + 8};
    }
    std::string_view height_name(int a, int h) {
        char* p = text + dir_length;
        p[0] = static_cast<char>('0' + a / 100);
        p[1] = static_cast<char>('0' + a / 10 % 10);
        p[2] = static_cast<char>('0' + a % 10);
        p[3] = 'H';
        p[4] = static_cast<char>('0' + h / 100);
        p[5] = static_cast<char>('0' + h / 10 % 10);
        p[6] = static_cast<char>('0' + h % 10);
        std::memcpy(p + 7, "M.DAT", 5);
        return {text, dir_length + 12};
    }
};

// 400,000 names that are not there, in discovery's order: the angle names
// between the files, then sweeps at heights above the highest file. Each is
// handed to attempt; returns how many of them opened.
template <typename Attempt>
long try_missing_names(PathField& field, Attempt attempt) {
    long left = misses_per_pass;
    long opened = 0;
    auto next = [&](std::string_view path) {
        opened += attempt(path) ? 1 : 0;
        return --left > 0;
    };
    while (left > 0) {
        for (int a = 1; a < 3600 && left > 0; ++a) {
            if (a % 100 != 0) next(field.angle_name(a));
        }
        for (int h = 41; h < 1000 && left > 0; ++h) {
            for (int a = 0; a < 360 && next(field.height_name(a, h)); ++a) {
            }
        }
    }
    return opened;
}

void report_per_miss(benchmark::State& state) {
    state.counters["misses"] = static_cast<double>(misses_per_pass);
    state.counters["time_per_miss"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * misses_per_pass,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MissingNames(benchmark::State& state) {
    const Antenna antenna;
    PathField field(antenna.dos_dir());
    textio::HostFs host;
    long opened = 0;
    for (auto _ : state) {
        opened += try_missing_names(field, [&host](std::string_view path) {
            const int fd = host.open_existing(path).fd;
            if (fd < 0) return false;
            close(fd);
            return true;
        });
    }
    if (opened != 0) state.SkipWithError("a name meant to be missing was found");
    report_per_miss(state);
}
BENCHMARK(BM_MissingNames)->Unit(benchmark::kMillisecond);

// The same names as discovery passes them: a name goes to the host file
// system only when the index of the directory's names may hold it.
void BM_MissingNamesThroughTheIndex(benchmark::State& state) {
    const Antenna antenna;
    PathField field(antenna.dos_dir());
    textio::HostFs host;
    kolva::NameIndex index;
    index.build(host, antenna.dos_dir() + "0000.DAT");
    long opened = 0;
    for (auto _ : state) {
        opened += try_missing_names(field, [&](std::string_view path) {
            const char* name = path.data() + field.dir_length;
            const bool may = path.size() - field.dir_length == 8 ? index.may_hold_angle(name)
                                                                 : index.may_hold_height(name);
            if (!may) return false;
            const int fd = host.open_existing(path).fd;
            if (fd < 0) return false;
            close(fd);
            return true;
        });
    }
    if (opened != 0) state.SkipWithError("a name meant to be missing was found");
    report_per_miss(state);
}
BENCHMARK(BM_MissingNamesThroughTheIndex)->Unit(benchmark::kMillisecond);

// The caller's share of the above: forming the same names in the path field
// and handing each to a function the compiler cannot see into.
[[gnu::noinline]] bool opaque(std::string_view path) {
    benchmark::DoNotOptimize(path.data());
    benchmark::ClobberMemory();
    return false;
}

void BM_FormingNamesOnly(benchmark::State& state) {
    const Antenna antenna;
    PathField field(antenna.dos_dir());
    for (auto _ : state) benchmark::DoNotOptimize(try_missing_names(field, opaque));
    report_per_miss(state);
}
BENCHMARK(BM_FormingNamesOnly)->Unit(benchmark::kMillisecond);

// The fixed cost of a run: listing the root, the temporary folder and the
// antenna directory, and opening one file that is there.
void BM_FirstOpen(benchmark::State& state) {
    const Antenna antenna;
    PathField field(antenna.dos_dir());
    for (auto _ : state) {
        textio::HostFs host;
        const int fd = host.open_existing(field.angle_name(0)).fd;
        if (fd < 0) {
            state.SkipWithError("0000.DAT not found");
            break;
        }
        close(fd);
    }
}
BENCHMARK(BM_FirstOpen)->Unit(benchmark::kMicrosecond);

// 131,072 names of 17 characters in one directory, made once for all runs of
// the benchmark: every choice of '[' or '{' in each place (the two differ only
// in bit 0x20, as 'A' and 'a' do), or the numbers 0 to 131,071 with leading
// zeros.
constexpr int crowd = 1 << 17;

class Crowd {
public:
    explicit Crowd(bool alike) {
        std::string t = (fs::temp_directory_path() / "hostfs-crowd.XXXXXX").string();
        if (mkdtemp(t.data()) == nullptr) std::abort();
        top_ = t;
        for (int i = 0; i < crowd; ++i) {
            char name[18];
            if (alike) {
                for (int b = 0; b < 17; ++b) name[b] = (i >> b & 1) != 0 ? '{' : '[';
                name[17] = '\0';
            } else {
                std::snprintf(name, sizeof name, "%017d", i);
            }
            const int fd = ::open((top_ / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) std::abort();
            close(fd);
        }
        dos_ = top_.string();
        for (char& c : dos_) {
            if (c == '/') c = '\\';
        }
        dos_ += "\\X";
    }
    ~Crowd() { fs::remove_all(top_); }

    const std::string& dos_name() const { return dos_; }

private:
    fs::path top_;
    std::string dos_;
};

const Crowd& crowd_of(bool alike) {
    static const Crowd ordinary(false);
    static const Crowd crafted(true);
    return alike ? crafted : ordinary;
}

// A run's listing of the directory, as discovery takes it: a fresh host file
// system, every name handed out once.
void list_crowd(benchmark::State& state, bool alike) {
    const Crowd& c = crowd_of(alike);
    long names = 0;
    for (auto _ : state) {
        textio::HostFs host;
        names = 0;
        host.for_each_name(c.dos_name(), [&names](std::string_view) { ++names; });
    }
    if (names != crowd) state.SkipWithError("not every name was listed");
    state.counters["names"] = static_cast<double>(names);
}

void BM_ListingOrdinaryNames(benchmark::State& state) {
    list_crowd(state, false);
}
BENCHMARK(BM_ListingOrdinaryNames)->Unit(benchmark::kMillisecond);

void BM_ListingNamesAlikeButForBit0x20(benchmark::State& state) {
    list_crowd(state, true);
}
BENCHMARK(BM_ListingNamesAlikeButForBit0x20)->Unit(benchmark::kMillisecond);

} // namespace
