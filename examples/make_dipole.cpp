// Writes the measurement files of a simulated antenna measurement: a
// horizontal dipole near its resonance, on a turntable over flat ground,
// received from a transmitter antenna 30 m away at 3 m height.
//
//   make_dipole DIR    writes DIR/ANTPAR.TXT and the measurement files
//
// The field at the receiver is the dipole's element pattern times the
// two-ray sum of the direct wave and the wave reflected by the ground
// (horizontal polarisation: reflection coefficient -1). The turntable axis
// stands 0.25 m behind the dipole's phase centre, which adds the phase
// k * 0.25 * cos(angle); the PATHLEN record moves the phase reference.
//
// Angle files: every 10 degrees at the HEIGHT of 2.0 m, phases in degrees.
// Height files: a height scan at 0 and 90 degrees from 0.5 m to 2.0 m in
// steps of 0.5 m, written by the height mast's own receiver chain: 3 dB more
// gain and 20 degrees more phase, phases in millidegrees. The scan at 2.0 m
// and 0 degrees repeats an angle file, which lets the program calibrate the
// height series against the angle series.
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double light_speed = 299.792458; // metres per microsecond: MHz gives metres
constexpr double dipole_length = 0.95;     // metres: resonant near 150 MHz
constexpr double range = 30.0;             // metres to the transmitter
constexpr double transmitter_height = 3.0; // metres
constexpr double axis_offset = 0.25;       // metres from the turntable axis
constexpr double angle_height = 2.0;       // metres: the HEIGHT record
constexpr double frequencies[] = {140.0, 145.0, 150.0, 155.0, 160.0};

// Far field of a thin linear dipole of the given length, psi measured from
// its axis; normalised so that broadside of a half-wave dipole gives 1.
double element_pattern(double k, double psi) {
    const double s = std::sin(psi);
    if (std::fabs(s) < 1e-9) return 0.0;
    const double half = k * dipole_length / 2.0;
    return (std::cos(half * std::cos(psi)) - std::cos(half)) / s;
}

// Received field for the dipole at the given turntable angle and height.
std::complex<double> received(double mhz, double angle_deg, double height) {
    const double k = 2.0 * pi * mhz / light_speed;
    const double angle = angle_deg * pi / 180.0;
    // At angle 0 the dipole lies across the line to the transmitter.
    const double psi = angle + pi / 2.0;
    const double r1 = std::hypot(range, transmitter_height - height);
    const double r2 = std::hypot(range, transmitter_height + height);
    const std::complex<double> j(0.0, 1.0);
    const std::complex<double> rays = std::exp(-j * k * r1) / r1 - std::exp(-j * k * r2) / r2;
    const std::complex<double> offset = std::exp(j * k * axis_offset * std::cos(angle));
    // Scattering from the turntable and mast fills the nulls off the ends of
    // the dipole about 30 dB below broadside.
    const std::complex<double> scatter = 0.03 * std::exp(j * 0.7);
    return (element_pattern(k, psi) + scatter) * rays * offset * 3.0;
}

void write_record(std::FILE* f, double mhz, std::complex<double> e, double gain_db,
                  double phase_deg, bool millidegrees) {
    const double magnitude = std::abs(e);
    const double db = (magnitude > 0 ? 20.0 * std::log10(magnitude) : -200.0) + gain_db;
    double phase = std::arg(e) * 180.0 / pi + phase_deg;
    while (phase > 180.0) phase -= 360.0;
    while (phase <= -180.0) phase += 360.0;
    if (millidegrees) {
        std::fprintf(f, "%.1f 0 %.3f dB %.0f mdeg\r\n", mhz, db, phase * 1000.0);
    } else {
        std::fprintf(f, "%.1f 0 %.3f dB %.2f deg\r\n", mhz, db, phase);
    }
}

bool write_file(const std::string& path, double angle, double height, double gain_db,
                double phase_deg, bool millidegrees) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    for (double mhz : frequencies) {
        write_record(f, mhz, received(mhz, angle, height), gain_db, phase_deg, millidegrees);
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dipole DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::FILE* par = std::fopen((dir + "/ANTPAR.TXT").c_str(), "wb");
    if (!par) {
        std::perror(dir.c_str());
        return 1;
    }
    // Keyword in columns 1-11, control number in 12-15, value in 16-30.
    std::fprintf(par, "%-11s%4d%15.10f\r\n", "PATHLEN", 0, 0.25);
    std::fprintf(par, "%-11s%4d%15.10f\r\n", "HEIGHT", 5, angle_height);
    std::fprintf(par, "%-11s%4d%15.10f\r\n", "TOWER", 0, transmitter_height);
    std::fclose(par);

    bool ok = true;
    for (int tenths = 0; tenths < 3600; tenths += 100) {
        char name[16];
        std::snprintf(name, sizeof name, "/%04d.DAT", tenths);
        ok = ok && write_file(dir + name, tenths / 10.0, angle_height, 0.0, 0.0, false);
    }
    for (int decimetres = 5; decimetres <= 20; decimetres += 5) {
        for (int degrees : {0, 90}) {
            char name[20];
            std::snprintf(name, sizeof name, "/%03dH%03dM.DAT", degrees, decimetres);
            ok = ok && write_file(dir + name, degrees, decimetres / 10.0, 3.0, 20.0, true);
        }
    }
    if (!ok) {
        std::perror(dir.c_str());
        return 1;
    }
    return 0;
}
