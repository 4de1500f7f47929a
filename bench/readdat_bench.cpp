// The reader of measurement records over the records of the largest
// workload (bench/make_largest): 10,000 records of 35 bytes, CR LF lines,
// held in memory, so that the figure is the reader's own work and not the
// file system's. Reports the time per record and per byte.
#include "kolva/readdat.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unistd.h>

#include "largest_workload.hpp"
#include "textio/console.hpp"

namespace {

// The statement the benchmark's own calls name.
constexpr textio::Statement bench_statement{"readdat_bench.cpp", 1};

// The records of the 100 series of the largest workload, one file after the
// other.
std::string largest_workload() {
    std::string bytes;
    largest::for_each_series([&bytes](const char*, double angle, double height) {
        bytes += largest::series_records(angle, height);
    });
    return bytes;
}

// The records as a file channel hands them over: views into the bytes, each
// followed by the CR of its line end.
class Records final : public textio::RecordSource {
public:
    explicit Records(std::string_view bytes) : bytes_(bytes) {}
    textio::ReadError get_line(std::string_view& line, const textio::Statement&) override {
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
            kolva::readdat(records, console, status, frequency, amplitude, phase, bench_statement);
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
