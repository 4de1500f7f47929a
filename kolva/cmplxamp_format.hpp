// The layout of CMPLXAMP.TXT, the one statement of it that kolva writes by
// and kolva-plot reads by. Stored data sets and downstream programs find
// every number by record and column, so none of this ever changes.
//
//   record 1       the numbers of series, of frequencies and of characters
//                  of the directory name, I5 each
//   record 2       the directory name
//   per frequency  the frequency, F15.10, and "  MHz"; then the complex
//                  amplitudes of the series, re and im, F15.10 each, five
//                  numbers to a record
//   "ANGLE VALUES:", then the angles, five to a record
//   "HEIGHT VALUES:", then the heights, five to a record
//
// A list of no numbers is one empty record. The counts never exceed the
// limits of kolva's tables and of its path field.
#pragma once

#include <string_view>

#include "kolva/pathfield.hpp"
#include "kolva/store.hpp"

namespace kolva::cmplxamp_format {

inline constexpr int count_width = 5;
inline constexpr int number_width = 15;
inline constexpr int decimals = 10;
inline constexpr int numbers_per_record = 5;
inline constexpr std::string_view frequency_unit = "  MHz";
inline constexpr std::string_view angle_caption = "ANGLE VALUES:";
inline constexpr std::string_view height_caption = "HEIGHT VALUES:";

inline constexpr int max_series = MAXAZ;
inline constexpr int max_frequencies = MAXFRQ;
inline constexpr int max_name_length = PathField::max_name;

} // namespace kolva::cmplxamp_format
