/*
 * Upper-cases a byte range in place through upper_ascii(); a length of zero or less changes
 * nothing.
 */
#include "str/upcase.hpp"

#include "str/ascii.hpp"

namespace kolva {

void upcase(char* text, int length) {
    for (int i = 0; i < length; ++i) text[i] = upper_ascii(text[i]);
}

} // namespace kolva
