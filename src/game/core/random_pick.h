#pragma once
// Helper::Random: the game's uniform pick from a collection, drawn from the engine's shared random
// generator (unseeded unless a run asks for --seed, so picks differ on every play).
#include <cassert>
#include <iterator>

#include "engine/core/random.h"

namespace game::Helper {

// One element of `collection`, each with the same chance: an index drawn from 0 (inclusive) to the
// count (exclusive), then the element at that index in iteration order. The collection must not be
// empty.
template <class Collection>
const auto& Random(const Collection& collection) {
    const auto count = static_cast<int>(std::size(collection));
    assert(count > 0);
    return *std::next(std::begin(collection), engine::Random::Range(0, count));
}

}  // namespace game::Helper
