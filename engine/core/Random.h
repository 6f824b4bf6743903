#pragma once
// Random draws of a scene: one seeded generator, so a run with a given seed repeats exactly.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }

    // A float between a and b, both ends included.
    float range(float a, float b);
    // An integer between a (included) and b (excluded); a when b <= a.
    int32_t range(int32_t a, int32_t b);
    // A float in [0, 1], both ends included.
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
