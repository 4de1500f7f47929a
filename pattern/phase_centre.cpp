#include "pattern/phase_centre.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pattern/beam.hpp"
#include "pattern/phase.hpp"
#include "pattern/wavenumber.hpp"

namespace kolva_pattern {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr std::size_t fewest_points = 4;

// A step of more than a quarter turn between neighbours on the lobe could
// as well be the other way round: the unwrapping cannot tell, and the phase
// it follows is not the antenna's.
constexpr double widest_phase_step_deg = 90.0;

// The lobe's phases unwrapped along it, or nothing when a step between
// neighbours passes the widest that can be followed.
std::optional<std::vector<double>> lobe_phases(const Cut& cut,
                                               const std::vector<std::size_t>& lobe) {
    std::vector<double> phases;
    for (const std::size_t i : lobe) phases.push_back(phase_deg(cut.value[i]));
    std::vector<double> unwrapped = unwrap_deg(phases);
    for (std::size_t n = 1; n < unwrapped.size(); ++n) {
        if (std::abs(unwrapped[n] - unwrapped[n - 1]) > widest_phase_step_deg) return std::nullopt;
    }
    return unwrapped;
}

// The standard errors of r and alpha from the covariance of (phi0, a, b),
// and whether r is larger than its own.
void standard_errors(PhaseCentre& c, const Eigen::Matrix3d& covariance, double a, double b,
                     double k) {
    const double kr = std::hypot(a, b);
    if (!(kr > 0)) {
        c.distance_se_m = std::sqrt(std::max(0.0, 0.5 * (covariance(1, 1) + covariance(2, 2)))) / k;
        c.direction_se_deg = 0;
        c.has_direction = false;
        return;
    }
    const Eigen::Vector3d along(0, a / kr, b / kr);
    const Eigen::Vector3d across(0, -b / (kr * kr), a / (kr * kr));
    c.distance_se_m = std::sqrt(std::max(0.0, along.dot(covariance * along))) / k;
    c.direction_se_deg = std::sqrt(std::max(0.0, across.dot(covariance * across))) / degree;
    c.has_direction = c.distance_m > c.distance_se_m;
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
    // Counting both runs ends the walk on a full circle: when every level is inside the lobe, up
    // already holds all the points and this loop does not start.
    for (std::size_t i = cut.peak; up.size() + down.size() < cut.size();) {
        const std::size_t j = cut.previous(i);
        // The link between two neighbours is stored at the lower one, so going down it is read at
        // j, not at i.
        if (!cut.linked_after[j] || !inside(j)) break;
        i = j;
        down.push_back(i);
    }
    // down was gathered from the peak outwards. Reversed, it ascends towards the peak, which is
    // the first entry of up.
    std::vector<std::size_t> lobe(down.rbegin(), down.rend());
    lobe.insert(lobe.end(), up.begin(), up.end());
    return lobe;
}

std::optional<PhaseCentre> phase_centre(const Cut& cut, double frequency_mhz, std::string* why) {
    const auto none = [&](const std::string& words) -> std::optional<PhaseCentre> {
        if (why) *why = words;
        return std::nullopt;
    };
    const double k = wavenumber_per_m(frequency_mhz);
    if (!(k > 0) || !std::isfinite(k))
        return none("no phase centre: no wavelength at this frequency");
    std::vector<std::size_t> lobe = main_lobe(cut);
    if (lobe.size() < fewest_points) {
        return none("no phase centre: fewer than " + std::to_string(fewest_points) +
                    " angles within 10 dB of the peak");
    }
    const std::optional<std::vector<double>> unwrapped = lobe_phases(cut, lobe);
    if (!unwrapped) {
        return none("no phase centre: the phase steps by more than a quarter turn between "
                    "neighbouring angles on the main lobe (the step is too coarse for the "
                    "antenna's distance from the axis)");
    }

    // Angles from the peak keep the three columns well apart for a narrow
    // lobe; the answer is turned back by the peak's angle at the end.
    const double peak = cut.angle_deg[cut.peak];
    const double peak_power = std::norm(cut.value[cut.peak]);
    const auto n = static_cast<Eigen::Index>(lobe.size());
    Eigen::MatrixXd x(n, 3);
    Eigen::VectorXd phi(n), w(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const std::size_t p = lobe[static_cast<std::size_t>(i)];
        const double t = (cut.angle_deg[p] - peak) * degree;
        x.row(i) << 1.0, std::cos(t), std::sin(t);
        phi(i) = (*unwrapped)[static_cast<std::size_t>(i)] * degree;
        w(i) = std::norm(cut.value[p]) / peak_power;
    }
    const Eigen::Matrix3d normal = x.transpose() * w.asDiagonal() * x;
    const Eigen::FullPivLU<Eigen::Matrix3d> lu(normal);
    if (lu.rank() < 3)
        return none("no phase centre: the angles on the main lobe give the fit no single answer");
    const Eigen::Vector3d fit = lu.solve(x.transpose() * w.asDiagonal() * phi);
    const Eigen::VectorXd left = phi - x * fit;
    const double residual = left.dot(w.asDiagonal() * left);

    PhaseCentre c;
    const double kr = std::hypot(fit(1), fit(2));
    const double alpha = std::atan2(fit(2), fit(1)) + peak * degree;
    c.distance_m = kr / k;
    c.direction_deg = normal_angle(alpha / degree);
    c.rms_deg = std::sqrt(residual / w.sum()) / degree;
    // Power weights are inverse-variance weights for noise added to the
    // field, so the residual per degree of freedom scales the inverse normal
    // matrix into the covariance of the fit.
    const double variance = residual / static_cast<double>(n - 3);
    standard_errors(c, variance * lu.inverse(), fit(1), fit(2), k);
    c.phi0_rad = fit(0);
    c.a_rad = kr * std::cos(alpha);
    c.b_rad = kr * std::sin(alpha);
    c.lobe = std::move(lobe);
    return c;
}

} // namespace kolva_pattern
