// An antenna directory on disk as the model reads it: the PATHLEN and HEIGHT
// records of ANTPAR.TXT, and the measurement files in the order a run numbers
// them. Written from the rules of the files alone, for plain directories
// such as the shipped example: names as a run forms them (upper case), data
// records of the form "MHz 0 AMP dB PHASE deg|mdeg". Anything else is a
// std::logic_error naming the file, never a guess.
#pragma once

#include <string>
#include <vector>

#include "support/antenna.hpp"

namespace e2e {

struct Antenna {
    double plen = 0;             // PATHLEN value, metres
    std::vector<Series> angles;  // angle files, by increasing angle
    std::vector<Series> heights; // height files, by height, then angle
};

Antenna read_antenna(const std::string& folder);

// What a run on `folder` shows and writes when the operator names it `name`.
Expected expect_antenna_run(const std::string& folder, const std::string& name);

} // namespace e2e
