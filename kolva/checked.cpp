#include "kolva/checked.hpp"

#include <cmath>

#include "textio/runctl.hpp"

namespace kolva {

double divided(double a, double b, std::source_location where) {
    if (b == 0.0) textio::raise_report("KO", 1, "floating-point divide by zero", where);
    return finite(a / b, where);
}

double finite(double x, std::source_location where) {
    if (std::isinf(x) || std::isnan(x))
        textio::raise_report("KO", 2, "floating-point overflow", where);
    return x;
}

} // namespace kolva
