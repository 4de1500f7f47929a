/*
 * Reads the limits file and decides whether a value meets a limit. parse_limits sends each line
 * through csv_fields and limit_of, whose faults are thrown as plain strings; it catches them and
 * adds the file's name and line in a LimitsError, so the first fault ends the reading. limit_of
 * refuses the combinations that Limit::holds could not judge.
 */
#include "batch/limits.hpp"

#include <algorithm>
#include <cmath>

#include "batch/csv.hpp"
#include "pattern/cut.hpp"
#include "plot/number_field.hpp"
#include "plot/text.hpp"

namespace kolva_batch {

namespace {

// A number of the limits file; empty is open. Throws the text of the fault.
std::optional<double> bound(std::string_view field, const char* what) {
    field = kolva_plot::trimmed_field(field);
    if (field.empty()) return std::nullopt;
    const std::optional<double> v = kolva_plot::number_field(field);
    // The fault must be a std::string: a bare literal would pass by the catch in parse_limits.
    if (!v) throw std::string(what) + " is not a number: '" + std::string(field) + "'";
    return v;
}

Limit limit_of(const std::vector<std::string>& fields, const std::vector<std::string>& figures) {
    if (fields.size() != 3 && fields.size() != 5) {
        throw std::string("expected figure,min,max[,frequency_min_mhz,frequency_max_mhz], found " +
                          std::to_string(fields.size()) + " fields");
    }
    Limit l;
    l.figure = fields[0];
    // The name must match exactly; unlike the numbers, it is not trimmed.
    if (std::find(figures.begin(), figures.end(), l.figure) == figures.end()) {
        std::string known;
        for (const std::string& f : figures) known += (known.empty() ? "" : ", ") + f;
        throw "no figure '" + l.figure + "' (the figures: " + known + ")";
    }
    l.min = bound(fields[1], "min");
    l.max = bound(fields[2], "max");
    if (fields.size() == 5) {
        l.frequency_min_mhz = bound(fields[3], "frequency_min_mhz");
        l.frequency_max_mhz = bound(fields[4], "frequency_max_mhz");
    }
    if (l.frequency_min_mhz && l.frequency_max_mhz && *l.frequency_min_mhz > *l.frequency_max_mhz)
        throw std::string("frequency_min_mhz is above frequency_max_mhz");
    l.direction = is_direction(l.figure);
    if (l.direction) {
        if (l.min.has_value() != l.max.has_value())
            throw std::string("a direction lies on the circle: give both min and max");
        // A whole turn leads back to the start, so -180 to 180 could not be told from a single
        // direction.
        if (l.min && std::fabs(*l.max - *l.min) >= 360)
            throw std::string("a direction's arc from min to max must be less than a whole turn");
    } else if (l.min && l.max && *l.min > *l.max) {
        throw std::string("min is above max");
    }
    return l;
}

std::string bound_text(const std::optional<double>& v) {
    return v ? kolva_plot::short_decimal(*v) : "";
}

} // namespace

bool is_direction(std::string_view figure) {
    return figure == "peak_deg" || figure == "null_deg" || figure == "centre_deg" ||
           figure == "sidelobe_deg";
}

bool Limit::applies_at(double f) const {
    return (!frequency_min_mhz || f >= *frequency_min_mhz) &&
           (!frequency_max_mhz || f <= *frequency_max_mhz);
}

bool Limit::holds(std::optional<double> value) const {
    // Comes before the bounds, so even a limit open at both ends demands a finite value.
    if (!value || !std::isfinite(*value)) return false;
    // Both angles are measured upwards from min. For 355 to 5 the arc is 10: the value 2 lies 7
    // along it and holds, 20 lies 25 along and fails. Testing min is enough, because limit_of
    // demands both ends or neither.
    if (direction && min)
        return kolva_pattern::normal_angle(*value - *min) <=
               kolva_pattern::normal_angle(*max - *min);
    return (!min || *value >= *min) && (!max || *value <= *max);
}

std::string Limit::text() const {
    std::string s = figure + " [" + bound_text(min) + ", " + bound_text(max) + "]";
    if (frequency_min_mhz || frequency_max_mhz) {
        s += " at " + bound_text(frequency_min_mhz) + "-" + bound_text(frequency_max_mhz) + " MHz";
    }
    return s;
}

std::vector<Limit> parse_limits(std::string_view text, std::string_view name,
                                const std::vector<std::string>& figures) {
    std::vector<Limit> limits;
    int number = 0;
    for (std::string_view line : csv_lines(text)) {
        // Counted before lines are skipped, so the number in a message is the line's place in the
        // file.
        ++number;
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.starts_with('#'))
            continue;
        if (number == 1 && line.starts_with("figure")) continue;
        try {
            Limit l = limit_of(csv_fields(line), figures);
            l.line = number;
            limits.push_back(std::move(l));
        } catch (const std::string& fault) {
            throw LimitsError{std::string(name) + " line " + std::to_string(number) + ": " + fault};
        }
    }
    return limits;
}

} // namespace kolva_batch
