// The datasheet's limits for a production line: which figure of a unit must
// lie between which values, and at which frequencies.
//
// A limits file is CSV, one limit a line:
//   figure,min,max[,frequency_min_mhz,frequency_max_mhz]
// The figure names a column of kolva-plot's figures table (peak_db,
// hpbw_deg, ...; gain_dbi and gain_dbd when a gain reference is given). An
// empty min or max is open; so is an empty frequency bound, and a limit
// without frequencies holds at every frequency. A first line that begins
// with "figure" is the header; blank lines and lines beginning with '#' are
// skipped.
//
// A direction (peak_deg, null_deg, centre_deg, sidelobe_deg) lies on the
// circle: a
// limit from min to max is the arc from min to max in increasing angle,
// so that "peak_deg,-5,5" and "peak_deg,355,5" both hold from 355 through 0
// to 5 degrees. Such a limit has both ends, less than a whole turn apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolva_batch {

struct Limit {
    std::string figure;
    std::optional<double> min, max;
    std::optional<double> frequency_min_mhz, frequency_max_mhz;
    bool direction = false; // on the circle
    int line = 0;           // in the limits file

    bool applies_at(double frequency_mhz) const;
    // The value within the limit; an absent value never is.
    bool holds(std::optional<double> value) const;
    // How it reads in a unit's list of failed limits: "peak_deg [-5, 5]",
    // "hpbw_deg [, 80] at 150-160 MHz".
    std::string text() const;
};

struct LimitsError {
    std::string text; // "FILE line N: ..."
};

// True for the figures that are directions on the circle.
bool is_direction(std::string_view figure);

// The limits of the file `name` holding `text`; `figures` are the columns a
// limit may name. Throws LimitsError.
std::vector<Limit> parse_limits(std::string_view text, std::string_view name,
                                const std::vector<std::string>& figures);

} // namespace kolva_batch
