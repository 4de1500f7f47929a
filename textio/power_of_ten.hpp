// The powers of ten the numeric fields are written and read with: 10^0 to
// 10^19, each exact in 64 bits, and the same as doubles, each exact as well
// (10^19 is 5^19 2^19, and 5^19 < 2^53).
#pragma once

#include <array>
#include <cstdint>

namespace textio {

inline constexpr std::array<std::uint64_t, 20> power_of_ten = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t p = 1;
    for (std::uint64_t& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

inline constexpr std::array<double, 20> power_of_ten_double = [] {
    std::array<double, 20> powers{};
    for (std::size_t i = 0; i < powers.size(); ++i)
        powers[i] = static_cast<double>(power_of_ten[i]);
    return powers;
}();

} // namespace textio
