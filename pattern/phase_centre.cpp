#include "pattern/phase_centre.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "pattern/beam.hpp"
#include "pattern/phase.hpp"
#include "pattern/wavenumber.hpp"

namespace kolva_pattern {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr std::size_t fewest_points = 4;

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

// Solves m x = v by elimination with partial pivoting; nothing when a pivot
// is negligible against the matrix (the angles cannot separate the terms).
std::optional<Vector> solve(Matrix m, Vector v) {
    double scale = 0;
    for (const auto& row : m) {
        for (const double e : row) scale = std::max(scale, std::fabs(e));
    }
    if (!(scale > 0)) return std::nullopt;
    for (std::size_t c = 0; c < 3; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < 3; ++r) {
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
        }
        if (!(std::fabs(m[pivot][c]) > 1e-12 * scale)) return std::nullopt;
        std::swap(m[c], m[pivot]);
        std::swap(v[c], v[pivot]);
        for (std::size_t r = c + 1; r < 3; ++r) {
            const double f = m[r][c] / m[c][c];
            for (std::size_t k = c; k < 3; ++k) m[r][k] -= f * m[c][k];
            v[r] -= f * v[c];
        }
    }
    Vector x{};
    for (std::size_t c = 3; c-- > 0;) {
        double s = v[c];
        for (std::size_t k = c + 1; k < 3; ++k) s -= m[c][k] * x[k];
        x[c] = s / m[c][c];
    }
    return x;
}

} // namespace

double fitted_phase_deg(const PhaseCentre& centre, double angle_deg) {
    const double t = angle_deg * degree;
    return (centre.phi0_rad + centre.a_rad * std::cos(t) + centre.b_rad * std::sin(t)) / degree;
}

std::vector<std::size_t> main_lobe(const Cut& cut) {
    if (cut.empty()) return {};
    const auto inside = [&](std::size_t i) { return cut.level_db[i] >= tenth_power_db; };
    // Up from the peak, then down from it, never taking a point twice.
    std::vector<std::size_t> up{cut.peak};
    for (std::size_t i = cut.peak; up.size() < cut.size();) {
        if (!cut.linked_after[i] || !inside(cut.next(i))) break;
        i = cut.next(i);
        up.push_back(i);
    }
    std::vector<std::size_t> down;
    for (std::size_t i = cut.peak; up.size() + down.size() < cut.size();) {
        const std::size_t j = cut.previous(i);
        if (!cut.linked_after[j] || !inside(j)) break;
        i = j;
        down.push_back(i);
    }
    std::vector<std::size_t> lobe(down.rbegin(), down.rend());
    lobe.insert(lobe.end(), up.begin(), up.end());
    return lobe;
}

std::optional<PhaseCentre> phase_centre(const Cut& cut, double frequency_mhz) {
    const double k = wavenumber_per_m(frequency_mhz);
    if (!(k > 0) || !std::isfinite(k)) return std::nullopt;
    std::vector<std::size_t> lobe = main_lobe(cut);
    if (lobe.size() < fewest_points) return std::nullopt;

    std::vector<double> phases;
    for (const std::size_t i : lobe) phases.push_back(phase_deg(cut.value[i]));
    const std::vector<double> unwrapped = unwrap_deg(phases);

    // Angles from the peak keep the three columns well apart for a narrow
    // lobe; the answer is turned back by the peak's angle at the end.
    const double peak = cut.angle_deg[cut.peak];
    const std::complex<double> p = cut.value[cut.peak];
    const double peak_power = p.real() * p.real() + p.imag() * p.imag();
    Matrix m{};
    Vector v{};
    std::vector<Vector> rows;
    std::vector<double> weights;
    for (std::size_t n = 0; n < lobe.size(); ++n) {
        const std::complex<double> z = cut.value[lobe[n]];
        const double w = (z.real() * z.real() + z.imag() * z.imag()) / peak_power;
        const double t = (cut.angle_deg[lobe[n]] - peak) * degree;
        const Vector x{1.0, std::cos(t), std::sin(t)};
        const double phi = unwrapped[n] * degree;
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t c = 0; c < 3; ++c) m[r][c] += w * x[r] * x[c];
            v[r] += w * x[r] * phi;
        }
        rows.push_back(x);
        weights.push_back(w);
    }
    const std::optional<Vector> x = solve(m, v);
    if (!x) return std::nullopt;

    PhaseCentre c;
    double residual = 0;
    double total = 0;
    for (std::size_t n = 0; n < lobe.size(); ++n) {
        const double fit = (*x)[0] + (*x)[1] * rows[n][1] + (*x)[2] * rows[n][2];
        const double e = unwrapped[n] * degree - fit;
        residual += weights[n] * e * e;
        total += weights[n];
    }
    const double kr = std::sqrt((*x)[1] * (*x)[1] + (*x)[2] * (*x)[2]);
    const double alpha = std::atan2((*x)[2], (*x)[1]) + peak * degree;
    c.distance_m = kr / k;
    c.direction_deg = normal_angle(alpha / degree);
    c.rms_deg = std::sqrt(residual / total) / degree;
    c.phi0_rad = (*x)[0];
    c.a_rad = kr * std::cos(alpha);
    c.b_rad = kr * std::sin(alpha);
    c.lobe = std::move(lobe);
    return c;
}

} // namespace kolva_pattern

namespace kolva_pattern {

std::string no_centre_reason(const Cut& cut, double frequency_mhz) {
    if (phase_centre(cut, frequency_mhz)) return "";
    return "no phase centre: the main lobe has too few angles or its phase no single answer";
}

} // namespace kolva_pattern
