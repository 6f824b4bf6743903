#pragma once
// The game's 32-bit sums: gate numbers, power, wall health, prizes and saved money are signed 32-bit
// integers that wrap around at the ends of their range, as the device's integers do (INT_MAX + 1 is
// INT_MIN). Signed overflow is undefined in C++, so every such sum goes through these two, which do
// the arithmetic on unsigned numbers, where wrapping is defined.
#include <cstdint>

namespace engine {

constexpr int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace engine
