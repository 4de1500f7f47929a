// Upper-casing of a text in place, as the parameter file's keywords are
// compared: operators write "Pathlen" or "height" as often as "PATHLEN".
#pragma once

namespace kolva {

// Turns the letters a-z of text[0..length) into A-Z; every other byte,
// national letters of the code page above 127 included, stays as it is.
void upcase(char* text, int length);

} // namespace kolva
