// The batch's report page: the yield, every unit with its verdict (the
// failures first), and for each figure at each frequency its spread across
// the units whose run ended with OK: min, median and max, and a strip plot
// with one dot per unit, red for a unit that failed.
#pragma once

#include <string>
#include <vector>

#include "batch/limits.hpp"
#include "batch/verdict.hpp"

namespace kolva_batch {

std::string batch_page(const std::vector<UnitVerdict>& units,
                       const std::vector<std::string>& columns, const std::vector<Limit>& limits);

} // namespace kolva_batch
