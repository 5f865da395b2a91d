/*
 * Keeps one process-wide Mersenne Twister that both Range overloads and Value draw from, so each
 * draw shifts the sequence later callers see. StreamSeed reads only the remembered seed and leaves
 * that sequence alone.
 */
#include "engine/core/random.h"

#include <optional>

#include "engine/core/hash.h"

namespace engine::Random {
namespace {
std::mt19937 g_gen{std::random_device{}()};
std::optional<uint32_t> g_fixedSeed;  // set by Seed, cleared by SeedFromDevice
}  // namespace

std::mt19937& Generator() { return g_gen; }
void Seed(uint32_t seed) {
    g_gen.seed(seed);
    g_fixedSeed = seed;
}
void SeedFromDevice() {
    g_gen.seed(std::random_device{}());
    g_fixedSeed.reset();
}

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

uint32_t StreamSeed(uint32_t stream) {
    if (!g_fixedSeed) return std::random_device{}();
    // Seed 1 with stream 2 mixes 0x100000002, so each pair enters as a distinct 64-bit value.
    return static_cast<uint32_t>(MixBits((static_cast<uint64_t>(*g_fixedSeed) << 32) | stream));
}
}  // namespace engine::Random
