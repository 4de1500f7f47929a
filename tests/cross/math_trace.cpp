// kolva with every call of sin, cos, sincos, pow, atan2 and sqrt logged (linked with
// --wrap for each): the file KOLVA_MATH_TRACE names receives one line per
// call, "NAME X [Y]" in 16 hex digits, which math_compare replays on either
// host. What the run writes is unchanged.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
double __real_sin(double);
double __real_cos(double);
double __real_pow(double, double);
double __real_atan2(double, double);
double __real_sqrt(double);
void __real_sincos(double, double*, double*);
double __wrap_sin(double);
double __wrap_cos(double);
double __wrap_pow(double, double);
double __wrap_atan2(double, double);
double __wrap_sqrt(double);
void __wrap_sincos(double, double*, double*);
}

namespace {

std::FILE* trace() {
    static std::FILE* f = [] {
        const char* name = std::getenv("KOLVA_MATH_TRACE");
        return name != nullptr ? std::fopen(name, "w") : nullptr;
    }();
    return f;
}

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

void log1(const char* name, double x) {
    if (std::FILE* f = trace()) std::fprintf(f, "%s %016" PRIx64 "\n", name, bits(x));
}

void log2(const char* name, double x, double y) {
    if (std::FILE* f = trace()) {
        std::fprintf(f, "%s %016" PRIx64 " %016" PRIx64 "\n", name, bits(x), bits(y));
    }
}

} // namespace

double __wrap_sin(double x) {
    log1("sin", x);
    return __real_sin(x);
}

double __wrap_cos(double x) {
    log1("cos", x);
    return __real_cos(x);
}

double __wrap_pow(double x, double y) {
    log2("pow", x, y);
    return __real_pow(x, y);
}

double __wrap_atan2(double y, double x) {
    log2("atan2", y, x);
    return __real_atan2(y, x);
}

double __wrap_sqrt(double x) {
    log1("sqrt", x);
    return __real_sqrt(x);
}

void __wrap_sincos(double x, double* s, double* c) {
    log1("sincos", x);
    __real_sincos(x, s, c);
}
