/*
 * Works out the console text and CMPLXAMP.TXT contents expected from a set of measured series, and
 * builds the matching input files. Samples stay decimal text until load_samples parses them,
 * echoes them and turns them into complex amplitudes. normalise and calibrate_heights then change
 * those amplitudes in place, so both must run, in that order, before report_text and cmplxamp_text
 * print them. Series are addressed by index throughout, angle series first and height series after
 * them. Numbers are printed through fixed and integer, and records ends lines with CR LF.
 */
#include "support/antenna.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace e2e {

namespace {

// Pads on the left but never cuts: text wider than the field comes back whole and pushes later
// columns along.
std::string right(std::string_view text, int width) {
    const auto w = static_cast<std::size_t>(width);
    if (text.size() >= w) return std::string(text);
    return std::string(w - text.size(), ' ') + std::string(text);
}

// Adds one unit in the last place of a string of decimal digits; returns
// true when the carry runs out of the front (the caller prepends a "1").
bool increment(std::string& digits) {
    // Works from the last digit forward: "199" becomes "200" and returns false, "99" becomes "00"
    // and returns true. An empty string also returns true, which lets fixed round 0.6 to 1 at no
    // decimals.
    for (auto i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    return true;
}

// The zero defaults matter: load_samples grows short series with resize, so a sample that was not
// given counts as no signal.
struct Amp {
    double re = 0;
    double im = 0;
};

double power(const Amp& a) {
    return a.re * a.re + a.im * a.im;
}

const double pi = 3.141592653589793;

// Brings a phase within half a turn of a reference and lets the reference
// follow it when the two lie within a quarter turn.
void fixpi(double& phase, double& reference, int& jumps) {
    const double turn = pi * 2.0;
    const double quarter = pi * 0.5;
    // The cast drops the fraction, leaving a difference of less than one turn either way, so a
    // single correction below is enough. With phase 3.0 and reference -3.0, k is 0 and the
    // difference 6.0 exceeds pi, so phase becomes about -3.283.
    const int k = static_cast<int>((phase - reference) / turn);
    phase = phase - static_cast<double>(k) * turn;
    if (phase - reference < -pi) phase = phase + turn;
    if (phase - reference > pi) phase = phase - turn;
    // On a jump the phase stays adjusted but the reference does not move. The count grows until a
    // phase within a quarter turn sets it back to 0.
    if (std::fabs(phase - reference) > quarter) {
        jumps = jumps + 1;
        return;
    }
    reference = phase;
    jumps = 0;
}

std::string numbers_by_five(const std::vector<double>& values) {
    if (values.empty()) return "\r\n";
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += fixed(values[i], 15, 10);
        // The second test ends a short last line without adding a blank one after a full line: 7
        // values give lines of 5 and 2, 10 values give two lines.
        if (i % 5 == 4 || i + 1 == values.size()) out += "\r\n";
    }
    return out;
}

} // namespace

std::string pad(std::string_view text, std::size_t n) {
    std::string s(text.substr(0, std::min(n, text.size())));
    s.resize(n, ' ');
    return s;
}

// Rounds on the exact decimal digits, halves away from zero, and prints at most 16 digits from the
// number itself. For 0.125 with two decimals the kept digits are "12" and the next is 5, giving
// 0.13, where printf would normally give 0.12.
std::string fixed(double value, int width, int decimals) {
    const auto w = static_cast<std::size_t>(width);
    if (std::isnan(value) || std::isinf(value)) {
        std::string s = std::signbit(value) ? "-" : "";
        s += std::isnan(value) ? "nan" : "inf";
        return right(s, width);
    }
    // The exact decimal expansion of the double (1100 places hold every one).
    std::vector<char> buf(1500);
    // A finite double has at most 309 digits before the point, so these, the point, 1100 decimals
    // and the terminator fit in 1500. The sign is handled separately below.
    std::snprintf(buf.data(), buf.size(), "%.1100f", std::fabs(value));
    const std::string exact(buf.data());
    const auto dot = exact.find('.');
    std::string whole = exact.substr(0, dot);
    const std::string frac = exact.substr(dot + 1);
    // For values below 1 this removes the whole part entirely, so k is 0 and the zero before the
    // point does not count as a digit.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));

    int k = static_cast<int>(whole.size()); // significant digits before the point
    int kept_decimals = decimals;
    // Decimals beyond the 16th digit are not taken from the number; the resize below fills them
    // with zeros.
    if (k + decimals > 16) kept_decimals = 16 - k;
    if (kept_decimals < 0) throw std::logic_error("fixed: value too large for this oracle");
    const std::string digits = whole + frac;
    const auto n = static_cast<std::size_t>(k + kept_decimals);
    std::string kept = digits.substr(0, n);
    if (digits[n] >= '5') {
        if (increment(kept)) {
            kept.insert(kept.begin(), '1');
            // The carry adds a digit before the point: 9.96 at one decimal keeps "99", which
            // becomes "100", and k going from 1 to 2 makes it 10.0.
            ++k;
        }
    }
    std::string int_part = kept.substr(0, static_cast<std::size_t>(k));
    std::string frac_part = kept.substr(static_cast<std::size_t>(k));
    frac_part.resize(static_cast<std::size_t>(decimals), '0');
    if (int_part.empty()) int_part = "0";

    // A negative value that rounds to zero loses its minus: -0.001 at two decimals prints as 0.00.
    const bool nonzero = (int_part + frac_part).find_first_not_of("0") != std::string::npos;
    const std::string sign = std::signbit(value) && nonzero ? "-" : "";
    std::string form = sign + int_part + "." + frac_part;
    // The zero before the point is given up only when that makes the number fit: -0.125 in width 4
    // with two decimals becomes -.13. Anything still too wide is printed as asterisks.
    if (form.size() == w + 1 && int_part == "0") form = sign + "." + frac_part;
    if (form.size() > w) return std::string(w, '*');
    return right(form, width);
}

std::string integer(long long value, int width) {
    const std::string s = std::to_string(value);
    if (s.size() > static_cast<std::size_t>(width)) return std::string(width, '*');
    return right(s, width);
}

std::string text_and_int(std::string_view text, long long value) {
    return std::string(text) + integer(value, 12);
}

std::string antpar_record(std::string_view keyword, std::string_view control,
                          std::string_view value) {
    // The keyword is cut or filled to 11 characters, so the control number ends in column 15 and
    // the value in column 30, provided neither exceeds its field.
    return pad(keyword, 11) + right(control, 4) + right(value, 15);
}

std::string antpar_file(std::string_view pathlen, std::string_view height_step,
                        std::string_view height) {
    return records(
        {antpar_record("PATHLEN", "0", pathlen), antpar_record("HEIGHT", height_step, height)});
}

std::string data_record(const Sample& s) {
    return s.mhz + " 0 " + s.db + " dB " + s.phase + " " + s.unit;
}

std::string measurement_file(const std::vector<Sample>& samples) {
    std::vector<std::string> lines;
    for (const auto& s : samples) lines.push_back(data_record(s));
    return records(lines);
}

// Takes an optional minus, digits and at most one point; no plus sign, exponent or spaces. Whole
// part and fraction are read as integers and joined by one division and one addition, so "12.345"
// is 345/1000 + 12. The last bit can differ from a library conversion.
double number_value(std::string_view text) {
    double sign = 1.0;
    if (!text.empty() && text.front() == '-') {
        sign = -1.0;
        text.remove_prefix(1);
    }
    const auto dot = text.find('.');
    long long whole = 0;
    for (char c : text.substr(0, dot)) whole = whole * 10 + (c - '0');
    double value = static_cast<double>(whole);
    if (dot != std::string_view::npos) {
        long long f = 0;
        long long scale = 1;
        for (char c : text.substr(dot + 1)) {
            f = f * 10 + (c - '0');
            scale *= 10;
        }
        value = static_cast<double>(f) / static_cast<double>(scale) + value;
    }
    // Applied last so that "-0.5", whose whole part is 0, still comes out negative.
    return sign * value;
}

std::string Expected::console(std::string_view dir) const {
    // If the report ends with the pause prompt, which has no line end, the " " record completes
    // that line.
    return prompt_text() + echo + report + records({" ", std::string(dir), saving, "OK"});
}

namespace {

// The samples as loaded: one list of frequencies, the complex amplitudes of
// every series at each of them.
struct Loaded {
    std::vector<double> frq;
    // Indexed by series, then frequency. After load_samples each row is as long as frq.
    std::vector<std::vector<Amp>> camp;
};

// Loading: the echo of each sample, the frequency list, the conversion to
// complex amplitudes.
Loaded load_samples(const std::vector<Series>& all, std::string& echo) {
    Loaded l;
    l.camp.resize(all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Series& s = all[k];
        for (std::size_t j = 0; j < s.samples.size(); ++j) {
            const Sample& x = s.samples[j];
            const double f = number_value(x.mhz);
            const double db = number_value(x.db);
            double deg = number_value(x.phase);
            // Only the start of the unit is compared. The echo below shows degrees, so 45000 mdeg
            // appears as 45.
            if (x.unit.rfind("mdeg", 0) == 0) deg = deg / 1000.0;
            echo += integer(static_cast<long long>(j + 1), 4) + fixed(f, 10, 3) + fixed(db, 15, 8) +
                    fixed(deg, 15, 8) + fixed(s.height, 10, 2) + fixed(s.angle, 10, 2) + "\r\n";
            if (j < l.frq.size()) {
                // Frequencies must agree exactly at each position. A longer series extends the
                // list, and shorter ones are filled with zero amplitudes at the end.
                if (f != l.frq[j]) throw std::logic_error("expect_run: frequency lists differ");
            } else {
                l.frq.push_back(f);
            }
            const double lin = std::pow(10.0, db / 20.0);
            // This literal differs from pi above. At 180 degrees the angle differs by about
            // 6.3E-7, enough to show in ten-decimal output, so the two are not interchangeable.
            const double rad = (deg * 3.141592025756836) / 180.0;
            l.camp[k].resize(std::max(l.camp[k].size(), j + 1));
            l.camp[k][j] = {std::cos(rad) * lin, std::sin(rad) * lin};
        }
    }
    for (auto& c : l.camp) c.resize(l.frq.size());
    return l;
}

// Normalisation per frequency and the path phase.
void normalise(Loaded& l, std::size_t nang, double plen) {
    for (std::size_t f = 0; f < l.frq.size(); ++f) {
        double p = 0;
        // Only angle series enter the sum, though height series are divided by the result too.
        // Angle amplitudes 3 and 4 give a norm of 5/2 and become 1.2 and 1.6. The brackets fix the
        // order of the additions; regrouping can change the last bits.
        for (std::size_t s = 0; s < nang; ++s)
            p = (p + l.camp[s][f].re * l.camp[s][f].re) + l.camp[s][f].im * l.camp[s][f].im;
        const double norm = std::sqrt(p) / static_cast<double>(nang);
        for (auto& series : l.camp) {
            Amp& c = series[f];
            double a = std::sqrt(power(c));
            double phase = 0;
            if (a > 1.0E-25) phase = std::atan2(c.im, c.re);
            a = a / norm;
            // The path adds a phase proportional to frequency: a plen of 1 at 149.9 MHz adds half
            // a turn.
            phase = ((((pi * 2.0) * plen) * l.frq[f]) / 299.8) + phase;
            c = {a * std::cos(phase), a * std::sin(phase)};
        }
    }
}

// The first height series with an angle series of the same angle and
// height: its index and its twin's.
std::pair<std::size_t, std::size_t> reference_pair(const std::vector<Series>& all,
                                                   std::size_t nang) {
    for (std::size_t h = nang; h < all.size(); ++h) {
        for (std::size_t r = 0; r < nang; ++r) {
            // Angle and height are compared exactly. The earliest height series wins, then its
            // earliest twin.
            if (all[h].angle == all[r].angle && all[h].height == all[r].height) return {h, r};
        }
    }
    throw std::logic_error("expect_run: no reference series");
}

// Height calibration against the first height series with a twin: the level
// of the twins' powers, then the mean phase difference weighted by power
// over the frequencies where no jump was needed.
void calibrate_heights(std::vector<std::vector<Amp>>& camp, const std::vector<Series>& all,
                       std::size_t nang) {
    const auto [h, r] = reference_pair(all, nang);
    double ph = 0, pr = 0;
    for (std::size_t f = 0; f < camp[h].size(); ++f) {
        ph = (ph + camp[h][f].re * camp[h][f].re) + camp[h][f].im * camp[h][f].im;
        pr = (pr + camp[r][f].re * camp[r][f].re) + camp[r][f].im * camp[r][f].im;
    }
    // Scales amplitudes, hence the root: total powers of 9 for the angle twin and 4 for the height
    // twin give 1.5. Every height series gets this factor; angle series stay as they are.
    const double level = std::sqrt(pr / ph);
    for (std::size_t s = nang; s < camp.size(); ++s)
        for (auto& c : camp[s]) c = {c.re * level, c.im * level};
    double wh = 0, wr = 0, sw = 0, sd = 0;
    int jumps = 0;
    for (std::size_t f = 0; f < camp[h].size(); ++f) {
        const Amp& ch = camp[h][f];
        const Amp& cr = camp[r][f];
        wh = (wh + ch.re * ch.re) + ch.im * ch.im;
        double phase_h = std::atan2(ch.im, ch.re);
        wr = (wr + cr.re * cr.re) + cr.im * cr.im;
        const double phase_r = std::atan2(cr.im, cr.re);
        // fixpi may move its reference, so it gets a copy and phase_r stays intact for the
        // difference below. With a fresh copy each time, jumps is 0 exactly when this frequency's
        // phases lie within a quarter turn.
        double copy = phase_r;
        fixpi(phase_h, copy, jumps);
        if (jumps == 0) {
            // wh and wr are running sums that also grow over skipped frequencies. With power 1 in
            // each twin everywhere, the weights are 2, 4, 6 and so on.
            sw = (sw + wh) + wr;
            sd = sd + (wh + wr) * (phase_h - phase_r);
        }
    }
    const double d = sd / sw;
    for (std::size_t s = nang; s < camp.size(); ++s) {
        for (auto& c : camp[s]) {
            const double a = std::sqrt(power(c));
            // Subtracting the height twin's mean lead brings it onto the angle twin: phases 0.5
            // and 0.2 at a single frequency give d = 0.3, and 0.5 becomes 0.2.
            const double phase = std::atan2(c.im, c.re) - d;
            c = {a * std::cos(phase), a * std::sin(phase)};
        }
    }
}

// The frequency report: the first series' magnitude and phase, the
// second's phase, a pause every 20 lines.
std::string report_text(const std::vector<std::vector<Amp>>& camp, std::size_t nfrq) {
    std::string report;
    for (std::size_t j = 0; j < nfrq; ++j) {
        // With fewer than two series the absent columns print as zeros.
        const Amp c2 = camp.size() >= 2 ? camp[1][j] : Amp{};
        const Amp c1 = !camp.empty() ? camp[0][j] : Amp{};
        const double q = c2.re * c2.re + c2.im * c2.im;
        const double p2 = q > 1.0E-25 ? std::atan2(c2.im, c2.re) : 0.0;
        const double a1 = std::sqrt(c1.re * c1.re + c1.im * c1.im);
        const double p1 = a1 > 1.0E-25 ? std::atan2(c1.im, c1.re) : 0.0;
        report += integer(static_cast<long long>(j + 1), 5) + fixed(a1, 7, 2) + fixed(p1, 9, 2) +
                  fixed(p2, 9, 2) + "\r\n";
        if ((j + 1) % 20 == 0) report += "Press enter to continue";
    }
    return report;
}

std::string cmplxamp_text(std::string_view dir, const Loaded& l, const std::vector<Series>& all) {
    std::string text = integer(static_cast<long long>(all.size()), 5) +
                       integer(static_cast<long long>(l.frq.size()), 5) +
                       integer(static_cast<long long>(dir.size()), 5) + "\r\n" + std::string(dir) +
                       "\r\n";
    for (std::size_t j = 0; j < l.frq.size(); ++j) {
        text += fixed(l.frq[j], 15, 10) + "  MHz\r\n";
        std::vector<double> parts;
        // Real and imaginary parts follow series order, the same order as the angle and height
        // lists at the end. A pair can split across lines: three series give six numbers, the last
        // imaginary part alone on the second line.
        for (const auto& series : l.camp) {
            parts.push_back(series[j].re);
            parts.push_back(series[j].im);
        }
        text += numbers_by_five(parts);
    }
    std::vector<double> angs, hgts;
    for (const auto& s : all) {
        angs.push_back(s.angle);
        hgts.push_back(s.height);
    }
    return text + "ANGLE VALUES:\r\n" + numbers_by_five(angs) + "HEIGHT VALUES:\r\n" +
           numbers_by_five(hgts);
}

} // namespace

Expected expect_run(std::string_view dir, double plen, const std::vector<Series>& angles,
                    const std::vector<Series>& heights) {
    std::vector<Series> all = angles;
    // Appending the heights makes every index below nang an angle series, which normalise and
    // calibrate_heights rely on.
    all.insert(all.end(), heights.begin(), heights.end());
    const std::size_t nang = angles.size();
    Expected e;
    Loaded l = load_samples(all, e.echo);
    normalise(l, nang, plen);
    // Skipped without height series, since reference_pair throws when it finds no twin. Any height
    // series therefore requires one that shares angle and height with an angle series.
    if (all.size() > nang) calibrate_heights(l.camp, all, nang);
    e.report = report_text(l.camp, l.frq.size());
    e.cmplxamp = cmplxamp_text(dir, l, all);
    const auto S = static_cast<long long>(all.size());
    const auto F = static_cast<long long>(l.frq.size());
    e.saving = " SAVING" + integer(S, 4) + " SERIES MEASURED AT" + integer(F, 4) + " FREQUENCIES";
    e.series = static_cast<int>(all.size());
    e.frequencies = static_cast<int>(l.frq.size());
    return e;
}

// The last line gets its CR LF too, an empty string gives a blank line, and an empty list gives
// empty text.
std::string records(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) {
        s += l;
        s += "\r\n";
    }
    return s;
}

// Spaces are part of the expected text, including the one that ends the "ANTPAR.TXT file " line.
// The final prompt also ends with CR LF, so the echo starts on a new line.
std::string prompt_text() {
    return records({
        "",
        "",
        " This program reads all the measured data for one",
        " antenna and produces the file CMPLXAMP.TXT",
        "",
        " The antenna is specified by a directory name, and all data",
        " has to be placed as files under this directory under names",
        " XXXX.DAT where XXXX is angle of measurement in tenths of",
        " a degree (0000 to 3600 are permitted values for XXXX)",
        "",
        " All XXX.DAT files are assumed to be measured at the height",
        " specified by the HEIGHT parameter in ANTPAR.TXT",
        "",
        " Additional data files of the format XXXHYYYM.DAT where XXX",
        " is the angle in degrees and YYY is the height above ground",
        " in decimeters (same reference point as for the TOWER",
        " parameter) are also processed if control number for the",
        " HEIGHT parameter is not 0. (control number is step size in",
        " decimeters in the stepping of YYY when looking for files)",
        "",
        " The PATHLEN parameter in ANTPAR.TXT is used to move the",
        " phase reference point towards the transmitter.",
        " Each directory/antenna has its own ANTPAR.TXT file ",
        "",
        " ENTER NAME OF DIRECTORY TO PROCESS:",
    });
}

} // namespace e2e
