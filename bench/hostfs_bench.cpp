// Discovery tries every name a measurement file may have, and nearly all of
// them are missing: 3600 angle names plus 360 per height sweep. A miss must
// cost a few nanoseconds, so that a run with many sweeps is not slower to the
// operator than one without.
#include "textio/files.hpp"
#include "textio/hostfs.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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
    textio::hostfs::forget_listings();
    long opened = 0;
    for (auto _ : state) {
        opened += try_missing_names(field, [](std::string_view path) {
            const int fd = textio::hostfs::open_existing(path).fd;
            if (fd < 0) return false;
            close(fd);
            return true;
        });
    }
    if (opened != 0) state.SkipWithError("a name meant to be missing was found");
    report_per_miss(state);
}
BENCHMARK(BM_MissingNames)->Unit(benchmark::kMillisecond);

// The same names through the input channel's "OLD" open, as discovery hands
// them over: the whole blank-padded path field.
void BM_MissingNamesThroughChannel(benchmark::State& state) {
    const Antenna antenna;
    PathField field(antenna.dos_dir());
    std::memset(field.text + field.dir_length, ' ', sizeof field.text - field.dir_length);
    textio::hostfs::forget_listings();
    textio::InputFile input;
    long opened = 0;
    for (auto _ : state) {
        opened += try_missing_names(field, [&](std::string_view) {
            const bool found = input.open_old({field.text, sizeof field.text});
            input.close();
            return found;
        });
    }
    if (opened != 0) state.SkipWithError("a name meant to be missing was found");
    report_per_miss(state);
}
BENCHMARK(BM_MissingNamesThroughChannel)->Unit(benchmark::kMillisecond);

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
        textio::hostfs::forget_listings();
        const int fd = textio::hostfs::open_existing(field.angle_name(0)).fd;
        if (fd < 0) {
            state.SkipWithError("0000.DAT not found");
            break;
        }
        close(fd);
    }
}
BENCHMARK(BM_FirstOpen)->Unit(benchmark::kMicrosecond);

} // namespace
