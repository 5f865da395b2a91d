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
// A seed for a generator of its own (a service that rolls dice without disturbing the game's
// sequence), told apart from other such generators by `stream`. Repeatable when the shared generator
// was given a fixed seed (the same seed and stream give the same value), from the device otherwise.
uint32_t StreamSeed(uint32_t stream);
}  // namespace engine::Random
