#include "str/upcase.hpp"

namespace kolva {

void upcase(char* text, int length) {
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 97 && c <= 122) text[i] = static_cast<char>(c - 32);
    }
}

} // namespace kolva
