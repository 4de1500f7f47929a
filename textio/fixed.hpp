// The numeric fields of a record: Iw, Fw.d and the free-form integer and real.
//
// Every number that reaches a console line or CMPLXAMP.TXT is formed here.
// The digits are those of the exact binary value of the double, rounded half
// away from zero; stored data sets are compared byte for byte, so "close" is
// not good enough.
#pragma once

#include <cstdint>

namespace textio {

// Width of the free-form integer and real fields.
inline constexpr int free_integer_width = 12;
inline constexpr int free_real_width = 25;

// Iw: writes exactly w characters to out (w >= 1): the decimal integer
// right-aligned, or w asterisks when it does not fit.
void integer_field(std::int32_t value, int w, char* out);

// Fw.d: writes exactly w characters to out (w >= 1, 0 <= d < w): the value
// rounded to d decimals (at most 16 significant digits), right-aligned; a
// leading "0" dropped when the form is one column too wide; w asterisks when
// it still does not fit; "nan"/"inf" with the sign bit's minus.
void fixed_field(double value, int w, int d, char* out);
// Its routes, each a *_fixed_field: plain_fixed_field, the quick one for a
// value that fits its field, and general_fixed_field for any other value of
// at most 17 decimals (textio/quick_fields.hpp); exact_fixed_field below for
// the rest; rounded_fixed_field (textio/fixed.cpp) lays out a rounded value
// for the last two. fixed_field<w, d> (textio/quick_fields.hpp) is the same
// field with w and d settled when the program is built.

// Fw.d formed from the full exact decimal expansion of the value, whatever its
// size and d. fixed_field takes this route itself past its quick one (huge
// values, long decimal parts); it is declared here as the reference that the
// quick route must match digit for digit.
void exact_fixed_field(double value, int w, int d, char* out);

// The 12-column free-form integer.
void free_integer_field(std::int32_t value, char* out);

// The 25-column free-form real: F25.16 for zero, subnormals and magnitudes from
// 2^-11 up to (excluding) 1000000; the "D" exponent form otherwise.
void free_real_field(double value, char* out);

} // namespace textio
