// The reader of measurement records over the records of the largest
// workload (bench/make_largest): 10,000 records of 35 bytes, CR LF lines,
// held in memory, so that the figure is the reader's own work and not the
// file system's. Reports the time per record and per byte.
#include "kolva/readdat.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "textio/console.hpp"

namespace {

// The records of the 100 series that bench/make_largest writes, one after
// the other.
std::string largest_workload() {
    std::string bytes;
    char line[80];
    for (int a = 0; a < 36; ++a) {
        for (int h = 0; h <= 64 / 36 + 1 && bytes.size() < 349986; ++h) {
            const double angle = a * 10.0, height = h * 10.0;
            for (int i = 0; i < 100; ++i) {
                const double mhz = 100.0 + 10.0 * i;
                const double db = -20.0 - 10.0 * std::fabs(std::sin(angle * 0.0174533)) +
                                  0.01 * height - 0.005 * i;
                const double phase =
                    std::fmod(angle * 3.7 + mhz * 0.9 + height * 11.0, 360.0) - 180.0;
                const int n =
                    std::snprintf(line, sizeof line, "%.3f 0 %.4f dB %.3f deg\r\n", mhz, db, phase);
                bytes.append(line, static_cast<std::size_t>(n));
            }
        }
    }
    return bytes;
}

// The records as a file channel hands them over: views into the bytes, each
// followed by the CR of its line end.
class Records final : public textio::RecordSource {
public:
    explicit Records(std::string_view bytes) : bytes_(bytes) {}
    textio::ReadError get_line(std::string_view& line, std::source_location) override {
        const std::size_t end = bytes_.find('\n', pos_);
        if (end == std::string_view::npos) return textio::ReadError::end_of_file;
        line = bytes_.substr(pos_, end - 1 - pos_);
        pos_ = end + 1;
        return textio::ReadError::none;
    }
    void rewind() { pos_ = 0; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

void Readdat(benchmark::State& state) {
    static const std::string bytes = largest_workload();
    Records records(bytes);
    textio::Console console(STDIN_FILENO, STDOUT_FILENO);
    std::int64_t count = 0;
    for (auto _ : state) {
        records.rewind();
        for (;;) {
            std::int32_t status = 0;
            double frequency = 0, amplitude = 0, phase = 0;
            kolva::readdat(records, console, status, frequency, amplitude, phase);
            if (status != 1) break;
            benchmark::DoNotOptimize(frequency + amplitude + phase);
            ++count;
        }
    }
    state.counters["records"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = benchmark::Counter(
        static_cast<double>(bytes.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Readdat);

} // namespace
