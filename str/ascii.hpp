// The one case rule of the program. DOS file names and the parameter file's
// keywords ignore the case of the letters a-z only: the national letters of
// the code page, above 127, have no case partner we could trust.
#pragma once

namespace kolva {

constexpr char upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

} // namespace kolva
