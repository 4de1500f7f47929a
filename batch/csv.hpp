// The little CSV that the batch reads (limits, kolva-plot's figures table)
// and writes (the summary): fields separated by commas, a field that holds a
// comma, a quote or a line end written in quotes with its quotes doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolva_batch {

// The lines of a text, each without its LF or CR LF.
std::vector<std::string_view> csv_lines(std::string_view text);

// The fields of one line; quoted fields lose their quotes.
std::vector<std::string> csv_fields(std::string_view line);

// One field as it is written.
std::string csv_field(std::string_view text);

} // namespace kolva_batch
