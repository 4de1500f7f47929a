#include "pattern/mode_fit.hpp"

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
// The mode count keeps every order above this many times the energy of
// the decayed ones.
constexpr double above_floor = 10.0;

// Column c holds the mode n(c): 0, 1, -1, 2, -2, ...
int mode_of_column(Eigen::Index c) {
    const auto n = static_cast<int>((c + 1) / 2);
    return c % 2 == 1 ? n : -n;
}

Eigen::MatrixXcd mode_matrix(const Cut& cut, Eigen::Index columns) {
    const auto rows = static_cast<Eigen::Index>(cut.size());
    Eigen::MatrixXcd a(rows, columns);
    for (Eigen::Index i = 0; i < rows; ++i) {
        const double phi = cut.angle_deg[static_cast<std::size_t>(i)] * degree;
        for (Eigen::Index c = 0; c < columns; ++c) {
            a(i, c) = std::polar(1.0, mode_of_column(c) * phi);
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
    double floor = 0;
    bool decayed = true;
    for (int n = top - fit.checked_orders + 1; n <= top; ++n) {
        const double e = fit.order_energy[static_cast<std::size_t>(n)];
        decayed = decayed && e < limit;
        floor += e / fit.checked_orders;
    }
    const std::size_t left = rows - static_cast<std::size_t>(2 * top + 1);
    if (left > 0) decayed = decayed && fit.misfit / static_cast<double>(left) < limit;
    fit.band_limited = decayed;
    fit.modes = 0;
    for (int n = top - fit.checked_orders; n > 0; --n) {
        if (fit.order_energy[static_cast<std::size_t>(n)] > above_floor * floor) {
            fit.modes = n;
            break;
        }
    }
}

} // namespace

ModeFit fit_modes(const Cut& cut) {
    ModeFit fit;
    const std::size_t m = cut.size();
    if (m < 3) return fit;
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

std::optional<std::size_t> most_outlying(const Cut& cut, const ModeFit& fit) {
    const int order = fit.fit_orders - fit.checked_orders - 1;
    if (order < 0 || cut.size() < 3) return std::nullopt;
    const Eigen::Index p = 2 * order + 1;
    const Eigen::MatrixXcd a = mode_matrix(cut, p);
    const Eigen::VectorXcd y = samples(cut);
    const Eigen::HouseholderQR<Eigen::MatrixXcd> qr(a);
    const Eigen::MatrixXcd q = qr.householderQ() * Eigen::MatrixXcd::Identity(a.rows(), p);
    const Eigen::VectorXcd residual = y - q * (q.adjoint() * y);
    std::optional<std::size_t> worst;
    double largest = 0;
    for (Eigen::Index i = 0; i < a.rows(); ++i) {
        const double left = 1.0 - q.row(i).squaredNorm(); // one less its leverage
        if (left <= 1e-9) continue;
        const double s = std::norm(residual(i)) / left;
        if (s > largest) largest = s, worst = static_cast<std::size_t>(i);
    }
    return worst;
}

} // namespace kolva_pattern
