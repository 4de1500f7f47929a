// The numeric fields over the values of a measurement run: amplitudes,
// phases and frequencies, in the formats of the echo lines, the report and
// CMPLXAMP.TXT. Each is set beside std::to_chars with the same number of
// decimals and snprintf("%.*f"), which give the speed to aim for (their
// rounding of exact halves differs, so their text is not the program's). The
// fields are timed both with w and d chosen at run time and with w and d
// settled when the program is built, as the program's own layouts write them.
#include "textio/fixed.hpp"
#include "textio/quick_fields.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace {

const std::vector<double>& run_values() {
    static const std::vector<double> values = [] {
        std::mt19937_64 random(1);
        std::uniform_real_distribution<double> amplitude(1e-3, 10.0), phase(-3.2, 3.2),
            frequency(10.0, 3000.0);
        std::vector<double> v;
        for (int i = 0; i < 4096; ++i) {
            switch (i % 3) {
            case 0:
                v.push_back(amplitude(random));
                break;
            case 1:
                v.push_back(phase(random));
                break;
            default:
                v.push_back(frequency(random));
                break;
            }
        }
        return v;
    }();
    return values;
}

// Values of the messages that take the exponent form (tiny differences, large
// counts), for the cost of the exact route.
const std::vector<double>& message_values() {
    static const std::vector<double> values = [] {
        std::mt19937_64 random(2);
        std::uniform_real_distribution<double> exponent(-9.0, 9.0);
        std::vector<double> v;
        while (v.size() < 4096) {
            const double x = std::pow(10.0, exponent(random));
            if (x < 0x1p-11 || x >= 1000000.0) v.push_back(x);
        }
        return v;
    }();
    return values;
}

template <typename Format, typename Value = double>
void run(benchmark::State& state, Format format, const std::vector<Value>& values = run_values()) {
    char out[64];
    std::size_t i = 0;
    for (auto _ : state) {
        format(values[i], out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        i = (i + 1) & (values.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void fixed_field(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int d = static_cast<int>(state.range(1));
    run(state, [&](double v, char* out) { textio::fixed_field(v, w, d, out); });
}

// The field of a layout settled when the program is built, as the program's
// lines write it.
template <int w, int d>
void compiled_fixed_field(benchmark::State& state) {
    run(state, [](double v, char* out) { textio::fixed_field<w, d>(v, out); });
}

void to_chars_fixed(benchmark::State& state) {
    const int d = static_cast<int>(state.range(1));
    run(state,
        [&](double v, char* out) { std::to_chars(out, out + 64, v, std::chars_format::fixed, d); });
}

void snprintf_fixed(benchmark::State& state) {
    const int d = static_cast<int>(state.range(1));
    run(state, [&](double v, char* out) { std::snprintf(out, 64, "%.*f", d, v); });
}

// The indices of a run's records (1 to 100, as the echo's I4 writes them)
// and counts of every size, for Iw.
const std::vector<std::int32_t>& integer_values() {
    static const std::vector<std::int32_t> values = [] {
        std::mt19937_64 random(3);
        std::vector<std::int32_t> v;
        for (int i = 0; i < 4096; ++i)
            v.push_back(i % 4 == 3 ? static_cast<std::int32_t>(random())
                                   : static_cast<std::int32_t>(1 + random() % 100));
        return v;
    }();
    return values;
}

void integer_field(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    run(
        state, [&](std::int32_t v, char* out) { textio::integer_field(v, w, out); },
        integer_values());
}

template <int w>
void compiled_integer_field(benchmark::State& state) {
    run(
        state, [](std::int32_t v, char* out) { textio::integer_field<w>(v, out); },
        integer_values());
}

void to_chars_integer(benchmark::State& state) {
    run(
        state, [](std::int32_t v, char* out) { std::to_chars(out, out + 64, v); },
        integer_values());
}

void free_real_field(benchmark::State& state) {
    run(state, [](double v, char* out) { textio::free_real_field(v, out); });
}

void free_real_exponent_form(benchmark::State& state) {
    run(
        state, [](double v, char* out) { textio::free_real_field(v, out); }, message_values());
}

void to_chars_scientific(benchmark::State& state) {
    run(
        state,
        [](double v, char* out) {
            std::to_chars(out, out + 64, v, std::chars_format::scientific, 15);
        },
        message_values());
}

} // namespace

// Arguments: w, d.
// The layouts of the program: CMPLXAMP.TXT (F15.10), the echo of a loaded
// record (F10.3, F15.8, F10.2) and the report (F7.2, F9.2).
static void program_layouts(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "d"});
    for (const auto& [w, d] : {std::pair{15, 10}, {15, 8}, {10, 3}, {10, 2}, {9, 2}, {7, 2}})
        b->Args({w, d});
}

BENCHMARK(fixed_field)->Apply(program_layouts);
BENCHMARK_TEMPLATE(compiled_fixed_field, 15, 10);
BENCHMARK_TEMPLATE(compiled_fixed_field, 15, 8);
BENCHMARK_TEMPLATE(compiled_fixed_field, 10, 3);
BENCHMARK_TEMPLATE(compiled_fixed_field, 10, 2);
BENCHMARK_TEMPLATE(compiled_fixed_field, 9, 2);
BENCHMARK_TEMPLATE(compiled_fixed_field, 7, 2);
BENCHMARK(to_chars_fixed)->Apply(program_layouts);
BENCHMARK(snprintf_fixed)->Apply(program_layouts);
// Iw: the echo's I4 and the report's I5, the free-form integer's 12 columns.
BENCHMARK(integer_field)->ArgName("w")->Arg(4)->Arg(12);
BENCHMARK_TEMPLATE(compiled_integer_field, 4);
BENCHMARK_TEMPLATE(compiled_integer_field, 5);
BENCHMARK(to_chars_integer);
BENCHMARK(free_real_field);
BENCHMARK(to_chars_fixed)->ArgNames({"w", "d"})->Args({25, 16});
BENCHMARK(snprintf_fixed)->ArgNames({"w", "d"})->Args({25, 16});
BENCHMARK(free_real_exponent_form);
BENCHMARK(to_chars_scientific);
