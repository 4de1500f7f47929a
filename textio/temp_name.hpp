// The name of a hidden temporary, on every host: ".kolva-", ten letters or
// digits, ".tmp" (kolva's output file, or kolva-plot's staging folder).
// Hidden, and never the DOS name of a measurement file or of CMPLXAMP.TXT in
// any letter case; a run removes only what killed runs left under exactly
// this form.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace textio::replace {

inline constexpr char temp_prefix[] = ".kolva-";
inline constexpr char temp_suffix[] = ".tmp";
inline constexpr int temp_random = 10;
// The bytes of a name, its terminating NUL included.
inline constexpr std::size_t temp_size = sizeof temp_prefix - 1 + temp_random + sizeof temp_suffix;

// Writes the name whose random part comes from `random` (temp_size bytes
// with the NUL).
inline void write_temp_name(char* out, const unsigned char (&random)[temp_random]) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::memcpy(out, temp_prefix, sizeof temp_prefix - 1);
    char* p = out + sizeof temp_prefix - 1;
    for (const unsigned char b : random) *p++ = letters[b % (sizeof letters - 1)];
    std::memcpy(p, temp_suffix, sizeof temp_suffix);
}

// A name of exactly that form: another run's temporary.
inline bool is_temp_name(std::string_view name) {
    constexpr std::size_t prefix = sizeof temp_prefix - 1;
    if (name.size() != temp_size - 1 || name.compare(0, prefix, temp_prefix) != 0) return false;
    for (int i = 0; i < temp_random; ++i) {
        const char c = name[prefix + static_cast<std::size_t>(i)];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return name.substr(prefix + temp_random) == std::string_view(temp_suffix);
}

} // namespace textio::replace
