#include "support/antenna.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;

namespace {

std::string right(std::string_view text, int width) {
    const auto w = static_cast<std::size_t>(width);
    if (text.size() >= w) return std::string(text);
    return std::string(w - text.size(), ' ') + std::string(text);
}

// Adds one unit in the last place of a string of decimal digits; returns
// true when the carry runs out of the front (the caller prepends a "1").
bool increment(std::string& digits) {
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
    const int k = static_cast<int>((phase - reference) / turn);
    phase = phase - static_cast<double>(k) * turn;
    if (phase - reference < -pi) phase = phase + turn;
    if (phase - reference > pi) phase = phase - turn;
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

std::string fixed(double value, int width, int decimals) {
    const auto w = static_cast<std::size_t>(width);
    if (std::isnan(value) || std::isinf(value)) {
        std::string s = std::signbit(value) ? "-" : "";
        s += std::isnan(value) ? "nan" : "inf";
        return right(s, width);
    }
    // The exact decimal expansion of the double (1100 places hold every one).
    std::vector<char> buf(1500);
    std::snprintf(buf.data(), buf.size(), "%.1100f", std::fabs(value));
    const std::string exact(buf.data());
    const auto dot = exact.find('.');
    std::string whole = exact.substr(0, dot);
    const std::string frac = exact.substr(dot + 1);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));

    int k = static_cast<int>(whole.size()); // significant digits before the point
    int kept_decimals = decimals;
    if (k + decimals > 16) kept_decimals = 16 - k;
    if (kept_decimals < 0) throw std::logic_error("fixed: value too large for this oracle");
    const std::string digits = whole + frac;
    const auto n = static_cast<std::size_t>(k + kept_decimals);
    std::string kept = digits.substr(0, n);
    if (digits[n] >= '5') {
        if (increment(kept)) {
            kept.insert(kept.begin(), '1');
            ++k;
        }
    }
    std::string int_part = kept.substr(0, static_cast<std::size_t>(k));
    std::string frac_part = kept.substr(static_cast<std::size_t>(k));
    frac_part.resize(static_cast<std::size_t>(decimals), '0');
    if (int_part.empty()) int_part = "0";

    const bool nonzero = (int_part + frac_part).find_first_not_of("0") != std::string::npos;
    const std::string sign = std::signbit(value) && nonzero ? "-" : "";
    std::string form = sign + int_part + "." + frac_part;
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
    return sign * value;
}

std::string Expected::console(std::string_view dir) const {
    return prompt_text() + echo + report + records({" ", std::string(dir), saving, "OK"});
}

Expected expect_run(std::string_view dir, double plen, const std::vector<Series>& angles,
                    const std::vector<Series>& heights) {
    std::vector<Series> all = angles;
    all.insert(all.end(), heights.begin(), heights.end());
    const std::size_t nang = angles.size();
    const std::size_t nser = all.size();
    Expected e;

    // Loading: echo, frequency list, conversion to complex amplitudes.
    std::vector<double> frq;
    std::vector<std::vector<Amp>> camp(nser);
    for (std::size_t k = 0; k < nser; ++k) {
        const Series& s = all[k];
        for (std::size_t j = 0; j < s.samples.size(); ++j) {
            const Sample& x = s.samples[j];
            const double f = number_value(x.mhz);
            const double db = number_value(x.db);
            double deg = number_value(x.phase);
            if (x.unit.rfind("mdeg", 0) == 0) deg = deg / 1000.0;
            e.echo += integer(static_cast<long long>(j + 1), 4) + fixed(f, 10, 3) +
                      fixed(db, 15, 8) + fixed(deg, 15, 8) + fixed(s.height, 10, 2) +
                      fixed(s.angle, 10, 2) + "\r\n";
            if (j < frq.size()) {
                if (f != frq[j]) throw std::logic_error("expect_run: frequency lists differ");
            } else {
                frq.push_back(f);
            }
            const double lin = std::pow(10.0, db / 20.0);
            const double rad = (deg * 3.141592025756836) / 180.0;
            camp[k].resize(std::max(camp[k].size(), j + 1));
            camp[k][j] = {std::cos(rad) * lin, std::sin(rad) * lin};
        }
    }
    const std::size_t nfrq = frq.size();
    for (auto& c : camp) c.resize(nfrq);

    // Normalisation per frequency and the path phase.
    for (std::size_t f = 0; f < nfrq; ++f) {
        double p = 0;
        for (std::size_t s = 0; s < nang; ++s)
            p = (p + camp[s][f].re * camp[s][f].re) + camp[s][f].im * camp[s][f].im;
        const double norm = std::sqrt(p) / static_cast<double>(nang);
        for (std::size_t s = 0; s < nser; ++s) {
            Amp& c = camp[s][f];
            double a = std::sqrt(power(c));
            double phase = 0;
            if (a > 1.0E-25) phase = std::atan2(c.im, c.re);
            a = a / norm;
            phase = ((((pi * 2.0) * plen) * frq[f]) / 299.8) + phase;
            c = {a * std::cos(phase), a * std::sin(phase)};
        }
    }

    // Height calibration against the first height series with a twin.
    if (nser > nang) {
        std::size_t h = 0, r = 0;
        bool found = false;
        for (h = nang; h < nser && !found; ++h) {
            for (r = 0; r < nang; ++r) {
                if (all[h].angle == all[r].angle && all[h].height == all[r].height) {
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
        if (!found) throw std::logic_error("expect_run: no reference series");
        double ph = 0, pr = 0;
        for (std::size_t f = 0; f < nfrq; ++f) {
            ph = (ph + camp[h][f].re * camp[h][f].re) + camp[h][f].im * camp[h][f].im;
            pr = (pr + camp[r][f].re * camp[r][f].re) + camp[r][f].im * camp[r][f].im;
        }
        const double level = std::sqrt(pr / ph);
        for (std::size_t s = nang; s < nser; ++s)
            for (auto& c : camp[s]) c = {c.re * level, c.im * level};
        double wh = 0, wr = 0, sw = 0, sd = 0;
        int jumps = 0;
        for (std::size_t f = 0; f < nfrq; ++f) {
            const Amp& ch = camp[h][f];
            const Amp& cr = camp[r][f];
            wh = (wh + ch.re * ch.re) + ch.im * ch.im;
            double phase_h = std::atan2(ch.im, ch.re);
            wr = (wr + cr.re * cr.re) + cr.im * cr.im;
            const double phase_r = std::atan2(cr.im, cr.re);
            double copy = phase_r;
            fixpi(phase_h, copy, jumps);
            if (jumps == 0) {
                sw = (sw + wh) + wr;
                sd = sd + (wh + wr) * (phase_h - phase_r);
            }
        }
        const double d = sd / sw;
        for (std::size_t s = nang; s < nser; ++s) {
            for (auto& c : camp[s]) {
                const double a = std::sqrt(power(c));
                const double phase = std::atan2(c.im, c.re) - d;
                c = {a * std::cos(phase), a * std::sin(phase)};
            }
        }
    }

    // The frequency report.
    for (std::size_t j = 0; j < nfrq; ++j) {
        const Amp c2 = nser >= 2 ? camp[1][j] : Amp{};
        const Amp c1 = nser >= 1 ? camp[0][j] : Amp{};
        const double q = c2.re * c2.re + c2.im * c2.im;
        const double p2 = q > 1.0E-25 ? std::atan2(c2.im, c2.re) : 0.0;
        const double a1 = std::sqrt(c1.re * c1.re + c1.im * c1.im);
        const double p1 = a1 > 1.0E-25 ? std::atan2(c1.im, c1.re) : 0.0;
        e.report += integer(static_cast<long long>(j + 1), 5) + fixed(a1, 7, 2) + fixed(p1, 9, 2) +
                    fixed(p2, 9, 2) + "\r\n";
        if ((j + 1) % 20 == 0) e.report += "Press enter to continue";
    }

    // CMPLXAMP.TXT.
    const auto S = static_cast<long long>(nser);
    const auto F = static_cast<long long>(nfrq);
    e.cmplxamp = integer(S, 5) + integer(F, 5) + integer(static_cast<long long>(dir.size()), 5) +
                 "\r\n" + std::string(dir) + "\r\n";
    for (std::size_t j = 0; j < nfrq; ++j) {
        e.cmplxamp += fixed(frq[j], 15, 10) + "  MHz\r\n";
        std::vector<double> parts;
        for (std::size_t s = 0; s < nser; ++s) {
            parts.push_back(camp[s][j].re);
            parts.push_back(camp[s][j].im);
        }
        e.cmplxamp += numbers_by_five(parts);
    }
    std::vector<double> angs, hgts;
    for (const auto& s : all) {
        angs.push_back(s.angle);
        hgts.push_back(s.height);
    }
    e.cmplxamp +=
        "ANGLE VALUES:\r\n" + numbers_by_five(angs) + "HEIGHT VALUES:\r\n" + numbers_by_five(hgts);
    e.saving = " SAVING" + integer(S, 4) + " SERIES MEASURED AT" + integer(F, 4) + " FREQUENCIES";
    e.series = static_cast<int>(nser);
    e.frequencies = static_cast<int>(nfrq);
    return e;
}

void expect_run_matches(const TempDir& t, const Expected& expected, std::source_location where) {
    const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()),
                                       "the run checked here");
    const Outcome run = run_kolva(t.path(), "ANT\n");
    EXPECT_EQ(run.console, expected.console("ANT"));
    EXPECT_EQ(t.read("ANT/CMPLXAMP.TXT"), expected.cmplxamp);
}

Outcome run_kolva_interrupted(const std::string& cwd, std::string_view before,
                              std::string_view wait_for, std::string_view after) {
    std::signal(SIGPIPE, SIG_IGN); // the program may end before it has read everything
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const auto outputs = output_files_before(cwd);
    const int pid = spawn_kolva(cwd, in[0], out[1]);
    auto give = [&](std::string_view bytes) {
        if (!bytes.empty()) (void)!::write(in[1], bytes.data(), bytes.size());
    };
    Outcome o;
    char buf[65536];
    give(before);
    // Read until the console shows the awaited text (at most ten seconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (o.console.find(wait_for) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        o.console.append(buf, static_cast<std::size_t>(n));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    give(after);
    ::close(in[1]);
    read_to_end(out[0], o.console);
    reap(pid, o);
    check_written_output(cwd, outputs);
    return o;
}

std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            files[rel] = "<dir>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[rel] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
}

FileStates file_states(const std::string& root) {
    FileStates files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        FileState f;
        f.modified_ns =
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        if (S_ISDIR(st.st_mode)) {
            f.bytes = "<dir>";
            f.modified_ns = 0; // changes with every file the run creates in it
        } else if (S_ISFIFO(st.st_mode)) {
            f.bytes = "<fifo>";
        } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            f.bytes = "<device>";
        } else if (S_ISLNK(st.st_mode)) {
            f.bytes = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            f.bytes = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
        // by the entry's own path: a link is not its target
        files[entry.path().lexically_relative(root).string()] = f;
    }
    return files;
}

std::string changes(const FileStates& before, const std::string& root, std::string_view output) {
    std::string found;
    const FileStates after = file_states(root);
    for (const auto& [path, was] : before) {
        if (path == output) continue;
        const auto now = after.find(path);
        if (now == after.end()) {
            found += path + ": gone\n";
        } else if (now->second.bytes != was.bytes) {
            found += path + ": bytes changed\n";
        } else if (now->second.modified_ns != was.modified_ns) {
            found += path + ": written to (modification time changed)\n";
        }
    }
    for (const auto& [path, now] : after) {
        if (path != output && !before.count(path)) found += path + ": appeared\n";
    }
    return found;
}

Outcome run_kolva_watched(const std::string& cwd, std::string_view input, int seconds) {
    char in_name[] = "/tmp/kolva-in-XXXXXX";
    const int in_fd = ::mkstemp(in_name);
    if (in_fd < 0) throw std::runtime_error("mkstemp failed");
    if (::write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        throw std::runtime_error("write failed");
    ::lseek(in_fd, 0, SEEK_SET);
    ::unlink(in_name);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const int pid = spawn_kolva(cwd, in_fd, out[1]);
    Outcome o;
    char buf[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) {
            o.console.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(out[0]);
    reap(pid, o);
    return o;
}

std::optional<std::vector<std::string>> split_records(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos || lf == 0 || text[lf - 1] != '\r') return std::nullopt;
        const std::string_view line = text.substr(0, lf - 1);
        if (line.find('\n') != std::string_view::npos) return std::nullopt;
        out.emplace_back(line);
        text.remove_prefix(lf + 1);
    }
    return out;
}

bool is_error_report(std::string_view tail, std::string_view report) {
    const std::regex pattern("(" + std::string(report) +
                             ")\r\n - Executing line [0-9]+ in file [^\r\n]+\r\n");
    return std::regex_match(tail.begin(), tail.end(), pattern);
}

} // namespace e2e
