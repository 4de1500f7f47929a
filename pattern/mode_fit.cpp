#include "pattern/mode_fit.hpp"
#include "pattern/product.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kolva_pattern {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
// An order ends the orders a cut can fit when less than this part of its
// column's length is left after the lower orders: beyond it the fit
// amplifies the noise more than tenfold.
constexpr double fewest_left = 0.1;
// The mode count keeps every order that carries more than this part of the
// cut's energy (an amplitude of 1e-8 of its RMS): an order below it changes
// no figure, and keeping every order above it makes the pattern between
// the samples the interpolation of the readings themselves, noise and all,
// rather than a guess at where the antenna's band ends.
constexpr double rounding_floor = 1e-16;

// Column c holds the mode n(c): 0, 1, -1, 2, -2, ...
int mode_of_column(Eigen::Index c) {
    const auto n = static_cast<int>((c + 1) / 2);
    return c % 2 == 1 ? n : -n;
}

Eigen::MatrixXcd mode_matrix(const Cut& cut, Eigen::Index columns) {
    const auto rows = static_cast<Eigen::Index>(cut.size());
    Eigen::MatrixXcd a(rows, columns);
    for (Eigen::Index i = 0; i < rows; ++i) {
        const std::complex<double> turn =
            std::polar(1.0, cut.angle_deg[static_cast<std::size_t>(i)] * degree);
        std::complex<double> up = 1.0;
        a(i, 0) = up;
        for (Eigen::Index c = 1; c < columns; c += 2) {
            up = times(up, turn);
            a(i, c) = up;
            if (c + 1 < columns) a(i, c + 1) = std::conj(up);
        }
    }
    return a;
}

Eigen::VectorXcd samples(const Cut& cut) {
    Eigen::VectorXcd y(static_cast<Eigen::Index>(cut.size()));
    for (std::size_t i = 0; i < cut.size(); ++i) y(static_cast<Eigen::Index>(i)) = cut.value[i];
    return y;
}

// The highest order whose two columns keep enough of their length after
// the lower orders.
int orders_told_apart(const Eigen::MatrixXcd& r, int top, double rows) {
    for (int n = 1; n <= top; ++n) {
        for (const Eigen::Index c : {Eigen::Index{2 * n - 1}, Eigen::Index{2 * n}}) {
            if (std::abs(r(c, c)) < fewest_left * std::sqrt(rows)) return n - 1;
        }
    }
    return top;
}

// Whether the top orders and the misfit have decayed, and which mode
// count to keep.
void check_band(ModeFit& fit, std::size_t rows) {
    const int top = fit.fit_orders;
    fit.checked_orders = std::max(2, (top + 7) / 8);
    if (top < fewest_orders) return;
    const double limit = decayed_fraction * fit.mean_power;
    bool decayed = true;
    for (int n = top - fit.checked_orders + 1; n <= top; ++n) {
        decayed = decayed && fit.order_energy[static_cast<std::size_t>(n)] < limit;
    }
    const double floor = rounding_floor * fit.mean_power * static_cast<double>(rows);
    const std::size_t left = rows - static_cast<std::size_t>(2 * top + 1);
    if (left > 0) decayed = decayed && fit.misfit / static_cast<double>(left) < limit;
    fit.band_limited = decayed;
    fit.modes = 0;
    for (int n = top; n > 0; --n) {
        if (fit.order_energy[static_cast<std::size_t>(n)] > floor) {
            fit.modes = n;
            break;
        }
    }
}

// A whole turn in equal steps with every angle measured: its modes are
// orthogonal on the samples, and the fit is the discrete Fourier transform.
bool even_turn(const Cut& cut) {
    const double step = 360.0 / static_cast<double>(cut.size());
    return cut.full_circle() &&
           std::all_of(cut.gap_after_deg.begin(), cut.gap_after_deg.end(),
                       [&](double g) { return std::abs(g - step) <= 1e-9 * step; });
}

// c_n for |n| <= top, at index n + top, from the samples of an even turn.
std::vector<std::complex<double>> transform(const Cut& cut, int top) {
    const auto t = static_cast<std::size_t>(top);
    std::vector<std::complex<double>> c(2 * t + 1, {0, 0});
    const double m = static_cast<double>(cut.size());
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const std::complex<double> back = std::polar(1.0, -cut.angle_deg[i] * degree);
        const std::complex<double> y = cut.value[i] / m;
        std::complex<double> down = 1.0;
        c[t] += y;
        for (std::size_t n = 1; n <= t; ++n) {
            down = times(down, back);
            c[t + n] += times(y, down);
            c[t - n] += times(y, std::conj(down));
        }
    }
    return c;
}

// The fit of an even turn: the transform, each order's energy in the
// samples M (|c_n|^2 + |c_-n|^2), the modes the check keeps.
ModeFit fit_even(const Cut& cut) {
    ModeFit fit;
    const std::size_t m = cut.size();
    const int top = static_cast<int>((m - 1) / 2);
    fit.fit_orders = top;
    fit.all_coefficients = transform(cut, top);
    double total = 0;
    for (const auto& v : cut.value) total += std::norm(v);
    fit.mean_power = total / static_cast<double>(m);
    double explained = 0;
    const auto t = static_cast<std::size_t>(top);
    for (std::size_t n = 0; n <= t; ++n) {
        double e = std::norm(fit.all_coefficients[t + n]);
        if (n > 0) e += std::norm(fit.all_coefficients[t - n]);
        e *= static_cast<double>(m);
        fit.order_energy.push_back(e);
        explained += e;
    }
    fit.misfit = std::max(0.0, total - explained);
    check_band(fit, m);
    const auto n = static_cast<std::size_t>(fit.modes);
    fit.coefficients.assign(fit.all_coefficients.begin() + static_cast<std::ptrdiff_t>(t - n),
                            fit.all_coefficients.begin() + static_cast<std::ptrdiff_t>(t + n + 1));
    return fit;
}

// The residual of the fit at the given order and the leverage of each
// sample, for an even turn from its transform, else by factorisation.
void residual_at(const Cut& cut, const ModeFit& fit, int order, Eigen::VectorXcd& residual,
                 std::vector<double>& leverage) {
    const auto m = static_cast<Eigen::Index>(cut.size());
    const Eigen::Index p = 2 * order + 1;
    residual = samples(cut);
    if (!fit.all_coefficients.empty()) {
        const auto t = static_cast<std::size_t>(fit.fit_orders);
        for (Eigen::Index i = 0; i < m; ++i) {
            const std::complex<double> turn =
                std::polar(1.0, cut.angle_deg[static_cast<std::size_t>(i)] * degree);
            std::complex<double> up = 1.0, e = fit.all_coefficients[t];
            for (std::size_t n = 1; n <= static_cast<std::size_t>(order); ++n) {
                up = times(up, turn);
                e += times(fit.all_coefficients[t + n], up) +
                     times(fit.all_coefficients[t - n], std::conj(up));
            }
            residual(i) -= e;
        }
        leverage.assign(cut.size(), static_cast<double>(p) / static_cast<double>(m));
        return;
    }
    const Eigen::MatrixXcd a = mode_matrix(cut, p);
    const Eigen::HouseholderQR<Eigen::MatrixXcd> qr(a);
    const Eigen::MatrixXcd q = qr.householderQ() * Eigen::MatrixXcd::Identity(m, p);
    residual -= q * (q.adjoint() * residual);
    leverage.clear();
    for (Eigen::Index i = 0; i < m; ++i) leverage.push_back(q.row(i).squaredNorm());
}

} // namespace

ModeFit fit_modes(const Cut& cut) {
    ModeFit fit;
    const std::size_t m = cut.size();
    if (m < 3) return fit;
    if (even_turn(cut)) return fit_even(cut);
    const int top = static_cast<int>((m - 1) / 2);
    const Eigen::MatrixXcd a = mode_matrix(cut, 2 * top + 1);
    const Eigen::VectorXcd y = samples(cut);
    const Eigen::HouseholderQR<Eigen::MatrixXcd> qr(a);
    const Eigen::MatrixXcd& r = qr.matrixQR();
    const Eigen::VectorXcd z = qr.householderQ().adjoint() * y;

    fit.fit_orders = orders_told_apart(r, top, static_cast<double>(m));
    fit.mean_power = y.squaredNorm() / static_cast<double>(m);
    double explained = 0;
    for (int n = 0; n <= fit.fit_orders; ++n) {
        double e = std::norm(z(0));
        if (n > 0) e = std::norm(z(2 * n - 1)) + std::norm(z(2 * n));
        fit.order_energy.push_back(e);
        explained += e;
    }
    fit.misfit = std::max(0.0, y.squaredNorm() - explained);
    check_band(fit, m);

    const Eigen::Index p = 2 * fit.modes + 1;
    const Eigen::VectorXcd c =
        r.topLeftCorner(p, p).triangularView<Eigen::Upper>().solve(z.head(p));
    fit.coefficients.assign(static_cast<std::size_t>(p), {0, 0});
    for (Eigen::Index col = 0; col < p; ++col) {
        fit.coefficients[static_cast<std::size_t>(mode_of_column(col) + fit.modes)] = c(col);
    }
    return fit;
}

std::optional<std::size_t> lone_outlier(const Cut& cut, const ModeFit& fit) {
    const int order = fit.fit_orders - fit.checked_orders - 1;
    if (order < 0 || cut.size() < 3) return std::nullopt;
    Eigen::VectorXcd residual;
    std::vector<double> leverage;
    residual_at(cut, fit, order, residual, leverage);
    std::optional<std::size_t> worst;
    double largest = 0;
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const double left = 1.0 - leverage[i];
        if (left <= 1e-9) continue;
        const double s = std::norm(residual(static_cast<Eigen::Index>(i))) / left;
        if (s > largest) largest = s, worst = i;
    }
    // A lone bad reading d at point j leaves the residual (I - P) d e_j, of
    // energy |r_j|^2 / (1 - h_jj); what the residual holds beyond that must
    // have decayed as the check asks of the misfit.
    if (!worst) return std::nullopt;
    const double beyond = residual.squaredNorm() - largest;
    const double left = static_cast<double>(cut.size()) - static_cast<double>(2 * order + 2);
    if (!(left > 0) || beyond > decayed_fraction * fit.mean_power * left) return std::nullopt;
    return worst;
}

} // namespace kolva_pattern
