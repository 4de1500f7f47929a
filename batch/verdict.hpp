// A unit's rows of the batch summary and its verdict: every figure of
// every frequency against the limits that apply there, or the run's own
// words when it did not end with OK.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/limits.hpp"
#include "batch/unit.hpp"

namespace kolva_batch {

struct SummaryRow {
    std::string frequency_mhz;        // empty when nothing was read
    std::vector<std::string> figures; // as kolva-plot writes them, one per figure column
    bool pass = false;
    std::string failed; // the limits that failed, or the run's words
};

struct UnitVerdict {
    std::string directory;
    std::string status;
    std::vector<SummaryRow> rows; // at least one
    bool pass = false;
};

// The figure columns of the summary: kolva-plot's figures table less its
// frequency, in its order, and gain_dbi and gain_dbd with a gain reference.
std::vector<std::string> figure_columns(bool gain);

UnitVerdict judge(const std::string& directory, const UnitResult& result,
                  const std::vector<Limit>& limits, const std::vector<std::string>& columns);

// The value of a figure field, absent when empty.
std::optional<double> figure_value(const std::string& field);

// The summary: a header, then one line per row of every unit, in the order
// given, with the columns directory, status, frequency_mhz, the figures,
// verdict and failed.
std::string summary_csv(const std::vector<UnitVerdict>& units,
                        const std::vector<std::string>& columns);

} // namespace kolva_batch
