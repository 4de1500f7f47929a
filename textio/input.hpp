// Conversion of the columns of a record read with the items Aw, Iw and Fw.d.
//
// A failure is a value, not an exception: the caller either takes its error
// branch or raises the run-time error report with the matching message.
#pragma once

#include <cstdint>
#include <string_view>

namespace textio {

enum class ReadError {
    none,
    end_of_file,      // "end of file" (read without error branch: IO-09)
    past_end_of_file, // "attempt to perform data transfer past end of file"
    bad_character,    // "bad character in input field"
    integer_overflow, // "integer overflow converting character data to integer"
    real_range,       // "range exceeded converting character data to floating-point"
    system,           // a failure of the file system; errno holds the cause
};

// The message of the run-time error report for a failed read.
std::string_view read_error_text(ReadError e);

// Aw into a text target of length L: w columns, of which `columns` holds
// the ones present in the record (a short line ends before them; the missing
// ones read as blanks). w == L: as they stand; w > L: the rightmost L; w < L:
// the w characters followed by blanks.
void read_text_field(std::string_view columns, int w, char* target, int target_length);

// Iw: blanks ignored anywhere, optional sign, digits; all blanks give 0.
// A sign without digits or any other character is bad_character, also in a
// field whose digits alone would overflow; out of int32 is integer_overflow.
// On failure value is left as it was.
ReadError read_integer_field(std::string_view columns, std::int32_t& value);

// Fw.d: blanks ignored anywhere; sign, digits with at most one point,
// optional exponent (E, D, Q in either case, or a bare sign, then digits);
// without a point the last d digits are decimals; the first 20 significant
// digits count; the decimal value becomes the nearest double. A malformed
// field is bad_character, a value too large for a double real_range; a value
// too small becomes a subnormal or a zero that keeps the field's sign. On
// failure value is left as it was.
ReadError read_real_field(std::string_view columns, int d, double& value);

} // namespace textio
