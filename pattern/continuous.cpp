#include "pattern/continuous.hpp"
#include "pattern/cut.hpp"
#include "pattern/product.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kolva_pattern {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr double precision_deg = 1e-9;
// Half a turn, with room for the refinement's last digits.
constexpr double half_turn = 180.0 + 1e-6;

// The pattern on its grid, with the power and level of its peak.
struct Grid {
    const Reconstruction* r;
    std::size_t size;
    double step_deg;
    std::vector<double> power;
    double peak_power = 0;
    double peak_deg = 0;

    double angle(std::size_t g) const { return static_cast<double>(g) * step_deg; }
    std::size_t wrap(std::ptrdiff_t g) const {
        const auto n = static_cast<std::ptrdiff_t>(size);
        return static_cast<std::size_t>(((g % n) + n) % n);
    }
    double level(double angle_deg) const { return level_db_at(*r, angle_deg, peak_power); }
    double grid_level(std::size_t g) const { return power_db(power[g] / peak_power); }
};

// d|E|^2 / dphi per radian: 2 Re(conj(E) E').
double slope(const Reconstruction& r, double angle_deg) {
    const double phi = angle_deg * degree;
    const std::complex<double> turn = std::polar(1.0, phi);
    const auto n_max = static_cast<std::size_t>(r.modes);
    std::complex<double> e = r.coefficients[n_max];
    std::complex<double> de = 0;
    std::complex<double> up = 1.0;
    const std::complex<double> i(0, 1);
    for (std::size_t n = 1; n <= n_max; ++n) {
        up = times(up, turn);
        const std::complex<double> plus = times(r.coefficients[n_max + n], up);
        const std::complex<double> minus = times(r.coefficients[n_max - n], std::conj(up));
        e += plus + minus;
        de += i * static_cast<double>(n) * (plus - minus);
    }
    return 2.0 * (std::conj(e) * de).real();
}

// The root of f between a and b (a < b, f changing sign), by bisection.
template <class F>
double bisect(F f, double a, double b) {
    double fa = f(a);
    while (b - a > precision_deg) {
        const double mid = 0.5 * (a + b);
        const double fm = f(mid);
        if ((fm > 0) == (fa > 0)) {
            a = mid, fa = fm;
        } else {
            b = mid;
        }
    }
    return 0.5 * (a + b);
}

// The extremum the grid brackets at point g, refined where the slope
// changes sign across its neighbours; the grid angle otherwise.
double refine_extremum(const Grid& grid, std::size_t g) {
    const double a = grid.angle(g) - grid.step_deg;
    const double b = grid.angle(g) + grid.step_deg;
    const auto s = [&](double x) { return slope(*grid.r, x); };
    if ((s(a) > 0) == (s(b) > 0)) return grid.angle(g);
    return normal_angle(bisect(s, a, b));
}

Grid make_grid(const Reconstruction& r) {
    Grid grid{
        &r, std::max<std::size_t>(720, 16 * static_cast<std::size_t>(2 * r.modes + 1)), 0, {}};
    grid.step_deg = 360.0 / static_cast<double>(grid.size);
    std::size_t best = 0;
    for (std::size_t g = 0; g < grid.size; ++g) {
        grid.power.push_back(power_at(r, grid.angle(g)));
        if (grid.power[g] > grid.power[best]) best = g;
    }
    grid.peak_deg = refine_extremum(grid, best);
    if (power_at(r, grid.peak_deg) < grid.power[best]) grid.peak_deg = grid.angle(best);
    grid.peak_power = power_at(r, grid.peak_deg);
    return grid;
}

// The grid point nearest an angle.
std::size_t nearest(const Grid& grid, double angle_deg) {
    return grid.wrap(std::lround(normal_angle(angle_deg) / grid.step_deg));
}

// The distance from the peak, ascending when `up` and else descending, to
// where the level first falls to `threshold` dB; within half a turn.
std::optional<double> reach(const Grid& grid, double threshold, bool up) {
    const double dir = up ? 1.0 : -1.0;
    const auto excess = [&](double d) { return grid.level(grid.peak_deg + dir * d) - threshold; };
    double before = 0;
    for (double d = grid.step_deg; d <= 180.0 + 1e-12; d += grid.step_deg) {
        if (excess(d) <= 0) return bisect(excess, before, d);
        before = d;
    }
    return std::nullopt;
}

std::optional<Beam> continuous_beam(const Grid& grid, double threshold) {
    const std::optional<double> up = reach(grid, threshold, true);
    const std::optional<double> down = reach(grid, threshold, false);
    if (!up || !down) return std::nullopt;
    return Beam{*up + *down, normal_angle(grid.peak_deg - *down),
                normal_angle(grid.peak_deg + *up)};
}

// How far the pattern climbs above the level of the minimum at grid point
// g, walking one way until it falls lower or comes round.
double climb(const Grid& grid, std::size_t g, double floor_db, std::ptrdiff_t dir) {
    double highest = floor_db;
    for (std::size_t s = 1; s < grid.size; ++s) {
        const double l = grid.grid_level(
            grid.wrap(static_cast<std::ptrdiff_t>(g) + dir * static_cast<std::ptrdiff_t>(s)));
        if (l < floor_db) break;
        highest = std::max(highest, l);
    }
    return highest - floor_db;
}

struct Extremum {
    double angle_deg;
    double level_db;
};

// The grid's local minima (or maxima), refined.
std::vector<Extremum> extrema(const Grid& grid, bool minima) {
    std::vector<Extremum> found;
    for (std::size_t g = 0; g < grid.size; ++g) {
        const double p = grid.power[g];
        const double a = grid.power[grid.wrap(static_cast<std::ptrdiff_t>(g) - 1)];
        const double b = grid.power[grid.wrap(static_cast<std::ptrdiff_t>(g) + 1)];
        const bool is = minima ? (p <= a && p < b) : (p >= a && p > b);
        if (!is) continue;
        const double angle = refine_extremum(grid, g);
        found.push_back({angle, grid.level(angle)});
    }
    return found;
}

std::vector<Extremum> nulls(const Grid& grid) {
    std::vector<Extremum> deep;
    for (const Extremum& m : extrema(grid, true)) {
        const std::size_t g = nearest(grid, m.angle_deg);
        if (climb(grid, g, m.level_db, 1) >= null_depth_db &&
            climb(grid, g, m.level_db, -1) >= null_depth_db) {
            deep.push_back(m);
        }
    }
    return deep;
}

// Ascending distance from a to b, in [0, 360).
double ahead(double a, double b) {
    return normal_angle(b - a);
}

void lobes(const Grid& grid, Figures& f) {
    const std::vector<Extremum> deep = nulls(grid);
    std::optional<double> up, down;
    for (const Extremum& m : deep) {
        const double u = ahead(grid.peak_deg, m.angle_deg);
        const double d = ahead(m.angle_deg, grid.peak_deg);
        // A null right behind the peak is the first on both sides.
        if (u > 0 && u <= half_turn && (!up || u < *up)) up = u;
        if (d > 0 && d <= half_turn && (!down || d < *down)) down = d;
    }
    if (!up || !down) return;
    f.first_null =
        Beam{*up + *down, normal_angle(grid.peak_deg - *down), normal_angle(grid.peak_deg + *up)};
    for (const Extremum& m : extrema(grid, false)) {
        const double into = ahead(f.first_null->first_deg, m.angle_deg);
        if (into <= f.first_null->width_deg) continue; // on the main lobe
        if (!f.sidelobe_db || m.level_db > *f.sidelobe_db) {
            f.sidelobe_db = m.level_db;
            f.sidelobe_deg = m.angle_deg;
        }
    }
}

// The highest level within the window about the back of the peak.
double worst_back(const Grid& grid) {
    const double back = grid.peak_deg + 180.0;
    double worst = std::max(grid.level(back - back_window_deg), grid.level(back + back_window_deg));
    for (const Extremum& m : extrema(grid, false)) {
        if (std::abs(ahead(grid.peak_deg, m.angle_deg) - 180.0) <= back_window_deg) {
            worst = std::max(worst, m.level_db);
        }
    }
    return worst;
}

} // namespace

void read_continuous(const Reconstruction& r, Figures& f) {
    const Grid grid = make_grid(r);
    f.peak_db = power_db(grid.peak_power);
    f.peak_deg = grid.peak_deg;
    f.half_power = continuous_beam(grid, half_power_db());
    f.tenth_power = continuous_beam(grid, tenth_power_db);
    f.front_to_back_db = -grid.level(grid.peak_deg + 180.0);
    f.front_to_back_30_db = -worst_back(grid);
    std::size_t lowest = 0;
    for (std::size_t g = 1; g < grid.size; ++g) {
        if (grid.power[g] < grid.power[lowest]) lowest = g;
    }
    double null = refine_extremum(grid, lowest);
    if (grid.level(null) > grid.grid_level(lowest)) null = grid.angle(lowest);
    f.null_deg = null;
    f.null_db = grid.level(null);
    f.ripple_db = -*f.null_db;
    lobes(grid, f);
}

} // namespace kolva_pattern
