#include "engine/core/Random.h"

namespace engine {

float Random::range(float a, float b) {
    // 2^24 + 1 evenly spaced outcomes from 0 to 1 inclusive: both ends can come out.
    constexpr uint64_t kSteps = (1u << 24);
    const uint64_t k = gen_() % (kSteps + 1);
    const float t = static_cast<float>(k) / static_cast<float>(kSteps);
    if (t >= 1.0f) return b;
    return a + (b - a) * t;
}

int32_t Random::range(int32_t a, int32_t b) {
    if (b <= a) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    return static_cast<int32_t>(a + static_cast<int64_t>(gen_() % span));
}

}  // namespace engine
