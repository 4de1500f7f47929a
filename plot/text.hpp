// Text that kolva-plot writes: numbers in a fixed form, so that the same file
// always gives the same bytes, and names made safe for XML.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolva_plot {

// The value with exactly `decimals` digits after the point: the exact
// decimal value of the double rounded to nearest, a tie to even; never
// "-0.00" (a value that rounds to zero is written without a sign). "nan",
// "inf" and "-inf" for those values. Fast for up to 15 decimals while
// |value| 10^decimals stays below 4e15; beyond, and at ties, through the
// standard library's exact conversion, which gives the same digits.
std::string fixed(double value, int decimals);
// The same digits, appended to `out`.
void append_fixed(std::string& out, double value, int decimals);

// A direction in [0, 360) degrees with `decimals` digits: as fixed(), but
// one that rounds up to 360 reads 0, the same direction.
std::string angle_text(double degrees, int decimals);

// The value as kolva stores it, with ten decimals, less the trailing zeros
// and a trailing point: 140.0 gives "140", 0.25 gives "0.25".
std::string short_decimal(double value);

// The characters of UTF-8 text (not its bytes): what a line of it takes on
// a page or in a plot.
std::size_t utf8_characters(std::string_view text);

// The words of `text` in lines of at most `columns` characters (counted as
// UTF-8 characters), broken at blanks; a longer word stands alone.
std::vector<std::string> wrap_words(std::string_view text, std::size_t columns);

// A directory name as UTF-8 text: kept as it is when it is valid UTF-8, else
// (a DOS code page, say) read byte by byte as Latin-1; control characters
// become U+FFFD.
std::string display_name(std::string_view name);

// UTF-8 text for an XML or HTML document, whatever the bytes given: the five
// special characters as entities; U+FFFD for each byte that begins no valid
// UTF-8 character (an overlong form, a surrogate, beyond U+10FFFF, a cut
// sequence), for control characters (U+0000 to U+001F, U+007F to U+009F) and
// for noncharacters (U+FDD0 to U+FDEF, U+FFFE, U+FFFF and their kin in every
// plane). The one place where text enters an SVG or HTML document, so that
// every document kolva-plot writes is well-formed XML.
std::string xml_text(std::string_view text);

} // namespace kolva_plot
