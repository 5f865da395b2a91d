#include "engine/core/random.h"

namespace engine::Random {
namespace {
std::mt19937 g_gen{std::random_device{}()};
}

std::mt19937& Generator() { return g_gen; }
void Seed(uint32_t seed) { g_gen.seed(seed); }
void SeedFromDevice() { g_gen.seed(std::random_device{}()); }

int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(g_gen);
}

float Range(float min, float max) {
    if (max <= min) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(g_gen);
}

float Value() { return Range(0.0f, 1.0f); }
}  // namespace engine::Random
