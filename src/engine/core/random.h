#pragma once
// The engine's shared random generator. Left unseeded (seeded from the device) unless a run asks for
// a fixed seed with --seed, so generated levels differ on every play but tests can replay exactly.
#include <cstdint>
#include <random>

namespace engine::Random {
std::mt19937& Generator();
void Seed(uint32_t seed);
void SeedFromDevice();
// Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
// Float in [min, max].
float Range(float min, float max);
// Float in [0, 1].
float Value();
}  // namespace engine::Random
