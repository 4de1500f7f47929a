// Antennas built from elements at known places on the turntable, for the
// tests of the continuous figures: the far field of an array whose elements
// each have a raised-cosine pattern ((1 + cos(phi - facing)) / 2)^order
// (a finite trigonometric series: band-limited by construction) and sit
// r metres off the turntable axis towards a turntable angle, which turns
// their phase by k r cos(phi - towards). The truth of every figure is found
// here from the formula, finely scanned and refined by golden sections and
// bisection, with code of its own (none of the program's).
#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <vector>

namespace array_test {

inline constexpr double pi = std::numbers::pi;
inline constexpr double deg = pi / 180.0;

struct Element {
    double order = 2;       // of the raised cosine (a whole number)
    double facing_deg = 0;  // where the element's own pattern peaks
    double r_m = 0;         // distance from the turntable axis
    double towards_deg = 0; // and its direction
    std::complex<double> weight = 1.0;
};

struct Array {
    std::vector<Element> elements;
    double mhz = 1000;
    double turned_deg = 0; // the whole antenna turned on the turntable

    double k() const { return 2 * pi * mhz / 299.8; }
    std::complex<double> field(double angle_deg) const {
        std::complex<double> sum = 0;
        for (const Element& e : elements) {
            const double t = (angle_deg - turned_deg - e.facing_deg) * deg;
            const double shape = std::pow((1 + std::cos(t)) / 2, e.order);
            const double along = (angle_deg - turned_deg - e.towards_deg) * deg;
            sum += e.weight * shape * std::polar(1.0, k() * e.r_m * std::cos(along));
        }
        return sum;
    }
    double power(double angle_deg) const { return std::norm(field(angle_deg)); }
    std::vector<std::complex<double>> samples(const std::vector<double>& angles) const {
        std::vector<std::complex<double>> v;
        for (const double a : angles) v.push_back(field(a));
        return v;
    }
};

inline std::vector<double> every(double step_deg) {
    std::vector<double> a;
    for (int i = 0; i * step_deg < 360 - 1e-9; ++i) a.push_back(i * step_deg);
    return a;
}

inline double wrap(double a) {
    return std::fmod(std::fmod(a, 360.0) + 360.0, 360.0);
}
inline double apart(double a, double b) {
    return std::fabs(std::remainder(a - b, 360.0));
}

// The extremum of f (a maximum when `highest`) in [lo, hi] by golden
// sections.
template <class F>
double golden(F f, double lo, double hi, bool highest) {
    const double g = (std::sqrt(5.0) - 1) / 2;
    const auto better = [&](double x, double y) { return highest ? f(x) > f(y) : f(x) < f(y); };
    while (hi - lo > 1e-10) {
        const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        if (better(x1, x2)) {
            hi = x2;
        } else {
            lo = x1;
        }
    }
    return (lo + hi) / 2;
}

struct Extreme {
    double angle_deg, level_db;
};

// The truth of the continuous pattern, scanned every `fine` degrees.
struct Truth {
    const Array& a;
    double fine = 0.005;
    double peak_deg = 0, peak_power = 0;
    std::vector<Extreme> minima, maxima; // every local one, refined
    std::vector<double> p;               // the power on the scan

    explicit Truth(const Array& array) : a(array) {
        const int n = static_cast<int>(std::lround(360 / fine));
        p.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = a.power(i * fine);
        const auto at = [&](int i) { return p[static_cast<std::size_t>((i % n + n) % n)]; };
        const auto pw = [&](double x) { return a.power(x); };
        for (int i = 0; i < n; ++i) {
            if (at(i) >= at(i - 1) && at(i) > at(i + 1)) {
                const double x = wrap(golden(pw, (i - 1) * fine, (i + 1) * fine, true));
                maxima.push_back({x, 0});
            } else if (at(i) <= at(i - 1) && at(i) < at(i + 1)) {
                const double x = wrap(golden(pw, (i - 1) * fine, (i + 1) * fine, false));
                minima.push_back({x, 0});
            }
        }
        for (const Extreme& m : maxima) {
            if (a.power(m.angle_deg) > peak_power)
                peak_power = a.power(m.angle_deg), peak_deg = m.angle_deg;
        }
        for (Extreme& m : maxima) m.level_db = level(m.angle_deg);
        for (Extreme& m : minima) m.level_db = level(m.angle_deg);
    }
    double level(double angle_deg) const {
        return 10 * std::log10(a.power(angle_deg) / peak_power);
    }
    // Offset from the peak (ascending when dir = +1) where the level first
    // falls to `threshold`, by a fine walk and bisection.
    std::optional<double> crossing(double threshold, int dir) const {
        for (double d = fine; d <= 180; d += fine) {
            if (level(peak_deg + dir * d) <= threshold) {
                double lo = d - fine, hi = d;
                while (hi - lo > 1e-10) {
                    const double mid = (lo + hi) / 2;
                    (level(peak_deg + dir * mid) <= threshold ? hi : lo) = mid;
                }
                return (lo + hi) / 2;
            }
        }
        return std::nullopt;
    }
    std::optional<double> width(double threshold) const {
        const auto up = crossing(threshold, 1), down = crossing(threshold, -1);
        if (!up || !down) return std::nullopt;
        return *up + *down;
    }
    // How far the pattern rises above the minimum at x walking one way
    // before it falls below it again.
    double rise(double x, int dir) const {
        const auto n = static_cast<long>(p.size());
        const long from = std::lround(x / fine);
        // The scan point may sit lower than the refined one by rounding.
        const double floor = std::min(a.power(x), p[static_cast<std::size_t>(from % n)]);
        double top = floor;
        for (long s = 1; s < n; ++s) {
            const double q = p[static_cast<std::size_t>(((from + dir * s) % n + n) % n)];
            if (q < floor) break;
            top = std::max(top, q);
        }
        return 10 * std::log10(top / floor);
    }
    // The first null each side: offsets from the peak.
    std::optional<std::pair<double, double>> first_nulls() const {
        std::optional<double> up, down;
        for (const Extreme& m : minima) {
            if (rise(m.angle_deg, 1) < 0.5 || rise(m.angle_deg, -1) < 0.5) continue;
            const double u = wrap(m.angle_deg - peak_deg), d = wrap(peak_deg - m.angle_deg);
            if (u > 0 && u <= 180 + 1e-6 && (!up || u < *up)) up = u;
            if (d > 0 && d <= 180 + 1e-6 && (!down || d < *down)) down = d;
        }
        if (!up || !down) return std::nullopt;
        return std::pair(*up, *down);
    }
    // The highest maximum outside the main lobe.
    std::optional<Extreme> sidelobe() const {
        const auto nulls = first_nulls();
        if (!nulls) return std::nullopt;
        std::optional<Extreme> best;
        for (const Extreme& m : maxima) {
            const double u = wrap(m.angle_deg - peak_deg), d = wrap(peak_deg - m.angle_deg);
            if (u < nulls->first || d < nulls->second) continue;
            if (!best || m.level_db > best->level_db) best = m;
        }
        return best;
    }
    // The highest level within `window` degrees of the back of the peak.
    double worst_back(double window) const {
        double worst = std::max(level(peak_deg + 180 - window), level(peak_deg + 180 + window));
        for (const Extreme& m : maxima) {
            if (apart(m.angle_deg, peak_deg + 180) <= window) worst = std::max(worst, m.level_db);
        }
        return worst;
    }
};

} // namespace array_test
