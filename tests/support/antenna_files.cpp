#include "support/antenna_files.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void refuse(const fs::path& file, const std::string& why) {
    throw std::logic_error(file.string() + ": " + why);
}

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) refuse(file, "cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a DOS text file: CR LF or LF ends a line, Ctrl-Z ends the data.
std::vector<std::string> lines_of(const fs::path& file) {
    std::string text = bytes_of(file);
    text = text.substr(0, text.find('\x1a'));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Columns `first` to `last` (counted from 1) of a record, blanks where the
// record is shorter.
std::string columns(const std::string& record, std::size_t first, std::size_t last) {
    std::string field = record.size() >= first ? record.substr(first - 1, last - first + 1) : "";
    field.resize(last - first + 1, ' ');
    return field;
}

std::string without_blanks(const std::string& field) {
    std::string s;
    for (char c : field) {
        if (c != ' ') s += c;
    }
    return s;
}

bool plain_number(const std::string& text, bool point_allowed) {
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            digit = true;
        } else if (text[i] == '.' && point_allowed && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit || text.empty();
}

struct Parameter {
    int control = 0;
    double value = 0;
};

// The first record of `keyword`: keyword in columns 1-11 (any letter case,
// blank behind it), control number I4 in 12-15, value F15.10 in 16-30. A
// blank numeric field is 0; a value without a point has ten implied decimals.
Parameter parameter(const fs::path& file, const std::string& keyword) {
    for (const std::string& record : lines_of(file)) {
        std::string key = columns(record, 1, 11);
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (key.substr(0, key.find_last_not_of(' ') + 1) != keyword) continue;
        const std::string control = without_blanks(columns(record, 12, 15));
        const std::string value = without_blanks(columns(record, 16, 30));
        if (!plain_number(control, false) || !plain_number(value, true)) {
            refuse(file, keyword + " record is not a plain one");
        }
        Parameter p;
        p.control = control.empty() ? 0 : static_cast<int>(number_value(control));
        p.value = number_value(value);
        if (value.find('.') == std::string::npos) p.value = p.value / 1.0E10;
        return p;
    }
    refuse(file, "no " + keyword + " record");
}

Series series(const fs::path& file, double angle, double height) {
    Series s{angle, height, {}};
    for (const std::string& line : lines_of(file)) {
        std::istringstream in(line);
        std::vector<std::string> items{std::istream_iterator<std::string>(in), {}};
        if (items.empty()) continue;
        if (items.size() != 6 || items[1] != "0" || items[3] != "dB" ||
            (items[5] != "deg" && items[5] != "mdeg") || !plain_number(items[0], true) ||
            !plain_number(items[2], true) || !plain_number(items[4], true)) {
            refuse(file, "not a plain data record: " + line);
        }
        s.samples.push_back({items[0], items[2], items[4], items[5]});
    }
    return s;
}

std::string name_of(const char* pattern, int a, int b = 0) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, a, b);
    return name;
}

} // namespace

Antenna read_antenna(const std::string& folder) {
    const fs::path dir(folder);
    const fs::path antpar = dir / "ANTPAR.TXT";
    const Parameter pathlen = parameter(antpar, "PATHLEN");
    const Parameter height = parameter(antpar, "HEIGHT");
    Antenna a;
    a.plen = pathlen.value;
    // Angle files: the angle in tenths of a degree, 0000 to 3599; all of
    // them measured at the HEIGHT value.
    for (int tenths = 0; tenths < 3600; ++tenths) {
        const fs::path file = dir / name_of("%04d.DAT", tenths);
        if (fs::is_regular_file(file))
            a.angles.push_back(series(file, tenths / 10.0, height.value));
    }
    // Height files, when the HEIGHT control number (a step in decimetres) is
    // not 0: every whole degree at heights from 0 while below 1.2 times the
    // HEIGHT value; the sweep at 0 is always made.
    if (height.control < 0) refuse(antpar, "negative height step");
    if (height.control == 0) return a;
    int decimetres = 0;
    do {
        if (decimetres > 999) refuse(antpar, "heights beyond three digits");
        for (int degrees = 0; degrees < 360; ++degrees) {
            const fs::path file = dir / name_of("%03dH%03dM.DAT", degrees, decimetres);
            if (fs::is_regular_file(file)) {
                a.heights.push_back(series(file, degrees, decimetres / 10.0));
            }
        }
        decimetres += height.control;
    } while (decimetres < height.value * 12.0);
    return a;
}

Expected expect_antenna_run(const std::string& folder, const std::string& name) {
    const Antenna a = read_antenna(folder);
    return expect_run(name, a.plen, a.angles, a.heights);
}

} // namespace e2e
