#pragma once
// Small hashes for cache keys and state fingerprints (never for anything stored or sent, but for a
// cache, whose entries only miss if a hash here changes).
#include <cstdint>
#include <string_view>

namespace engine {

// Scrambles the bits of a 64-bit value: xor-shift and multiply rounds, so that inputs differing in
// one bit give unrelated outputs. Combine values as MixBits(key ^ value).
constexpr std::uint64_t MixBits(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// The 64-bit FNV-1a hash of a text.
constexpr std::uint64_t HashText(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

}  // namespace engine
