// The C library's sin, cos, sincos, pow, atan2 and sqrt on arguments like
// those of a run, printed bit for bit, so that the same program built for
// Linux and for Windows shows where the two libraries round differently.
// (The compiler turns a sin and a cos of the same angle into one sincos
// call, which is the library's own code too.)
//
//   math_compare sample N SEED   N calls of each function on arguments drawn
//                                like a run's (turntable phases, levels in dB,
//                                path lengths, complex parts)
//   math_compare replay          the calls listed on standard input, one per
//                                line: "NAME X [Y]", arguments as 16 hex digits
//
// Each output line is "NAME X [Y] RESULT", all as 16 hex digits of the
// double.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double from_bits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// The functions by name; volatile pointers keep the compiler from folding
// or inlining a call, so that the library's own code answers.
double (*volatile sin_fn)(double) = std::sin;
double (*volatile cos_fn)(double) = std::cos;
double (*volatile sqrt_fn)(double) = std::sqrt;
double (*volatile pow_fn)(double, double) = std::pow;
double (*volatile atan2_fn)(double, double) = std::atan2;
void (*volatile sincos_fn)(double, double*, double*) = ::sincos;

void print1(const char* name, double x, double r) {
    std::printf("%s %016" PRIx64 " %016" PRIx64 "\n", name, bits(x), bits(r));
}

void print2(const char* name, double x, double y, double r) {
    std::printf("%s %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", name, bits(x), bits(y),
                bits(r));
}

void print_sincos(double x) {
    double s = 0, c = 0;
    sincos_fn(x, &s, &c);
    print1("sincos.sin", x, s);
    print1("sincos.cos", x, c);
}

bool call(const std::string& name, double x, double y) {
    if (name == "sincos") {
        print_sincos(x);
    } else if (name == "sin") {
        print1("sin", x, sin_fn(x));
    } else if (name == "cos") {
        print1("cos", x, cos_fn(x));
    } else if (name == "sqrt") {
        print1("sqrt", x, sqrt_fn(x));
    } else if (name == "pow") {
        print2("pow", x, y, pow_fn(x, y));
    } else if (name == "atan2") {
        print2("atan2", x, y, atan2_fn(x, y));
    } else {
        return false;
    }
    return true;
}

// splitmix64: the same stream on every host.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // An integer in [lo, hi].
    long long in(long long lo, long long hi) {
        return lo + static_cast<long long>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
};

// The single-precision pi the turntable files' phases are converted with.
constexpr double single_pi = 3.141592025756836;
constexpr double pi = 3.141592653589793;

// A phase as a file gives it: degrees with two decimals or millidegrees.
double file_phase(Random& r) {
    return r.next() % 2 ? static_cast<double>(r.in(-18000, 18000)) / 100.0
                        : static_cast<double>(r.in(-180000, 180000)) / 1000.0;
}

// A level in dB with three decimals, as a network analyser writes it.
double file_level(Random& r) {
    return static_cast<double>(r.in(-120000, 20000)) / 1000.0;
}

// A complex part of a measured value: a level between 1e-6 and 10 with
// random digits, either sign. Only +, * and / make it, which round alike
// everywhere, so that both hosts see the same arguments.
double part(Random& r) {
    double scale = 1.0;
    for (long long k = r.in(0, 6); k > 0; --k) scale /= 10.0;
    const double digits = static_cast<double>(r.in(-10000000, 10000000)) / 1000000.0;
    return digits * scale;
}

int sample(long n, std::uint64_t seed) {
    Random r{seed};
    for (long i = 0; i < n; ++i) {
        const double exponent = file_level(r) / 20.0;
        print2("pow", 10.0, exponent, pow_fn(10.0, exponent));
        // A turntable phase in radians, or one after the path length has
        // moved the reference: PATHLEN up to 10 m with three decimals,
        // frequencies up to 3 GHz.
        const double radians = (file_phase(r) * single_pi) / 180.0;
        const double plen = static_cast<double>(r.in(0, 10000)) / 1000.0;
        const double mhz = static_cast<double>(r.in(300, 30000)) / 10.0;
        const double moved = (((pi * 2.0) * plen) * mhz) / 299.8 + radians;
        const double angle = i % 2 ? radians : moved;
        print1("sin", angle, sin_fn(angle));
        print1("cos", angle, cos_fn(angle));
        print_sincos(angle);
        const double re = part(r);
        const double im = part(r);
        print2("atan2", im, re, atan2_fn(im, re));
        const double power = (re * re) + im * im;
        print1("sqrt", power, sqrt_fn(power));
    }
    return 0;
}

int replay() {
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        char name[16];
        std::uint64_t x = 0, y = 0;
        const int got = std::sscanf(line, "%15s %" SCNx64 " %" SCNx64, name, &x, &y);
        if (got < 2 || !call(name, from_bits(x), from_bits(y))) {
            std::fprintf(stderr, "math_compare: cannot read: %s", line);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "sample") == 0) {
        return sample(std::atol(argv[2]), std::strtoull(argv[3], nullptr, 0));
    }
    if (argc == 2 && std::strcmp(argv[1], "replay") == 0) return replay();
    std::fprintf(stderr, "usage: math_compare sample N SEED | math_compare replay\n");
    return 2;
}
