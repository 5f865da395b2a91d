#pragma once
// The game's enumerations. Stored as 32-bit integers; assets and dumps name them by their value names.
#include <array>
#include <cstdint>
#include <span>

#include "engine/core/reflect.h"

namespace game {

// The game state of a level (ChangeStateSystem is the only writer of GameData.State).
enum class States : std::int32_t { None = 0, BeforeStart = 1, Playing = 2, Win = 3, Lose = 4, FinalAnimation = 5 };

// Why a bullet ended.
enum class DeadReason : std::int32_t { None = 0, AutoDestroy = 1, Hit = 2 };

// The kind of a prize-chest award.
enum class ChestAwardType : std::int32_t { None = 0, Character = 1, Skybox = 2, Coins = 3, AlotCoins = 4 };

// The state of a button in the skin collection.
enum class ButtonState : std::int32_t { None = 0, Unlocked = 1, Locked = 2 };

}  // namespace game

// Names in value order, so "State": "Playing" reads in an asset and dumps show names, not numbers.
template <>
struct engine::EnumNames<game::States> {
    static std::span<const char* const> Get() {
        static constexpr std::array<const char*, 6> names{"None", "BeforeStart", "Playing",
                                                          "Win",  "Lose",        "FinalAnimation"};
        return names;
    }
};
template <>
struct engine::EnumNames<game::DeadReason> {
    static std::span<const char* const> Get() {
        static constexpr std::array<const char*, 3> names{"None", "AutoDestroy", "Hit"};
        return names;
    }
};
template <>
struct engine::EnumNames<game::ChestAwardType> {
    static std::span<const char* const> Get() {
        static constexpr std::array<const char*, 5> names{"None", "Character", "Skybox", "Coins", "AlotCoins"};
        return names;
    }
};
template <>
struct engine::EnumNames<game::ButtonState> {
    static std::span<const char* const> Get() {
        static constexpr std::array<const char*, 3> names{"None", "Unlocked", "Locked"};
        return names;
    }
};

namespace game {
// The value's name, or "" for a value outside the enumeration.
template <class E>
const char* NameOf(E value) {
    auto names = engine::EnumNames<E>::Get();
    const auto i = static_cast<std::int64_t>(value);
    return i >= 0 && static_cast<std::size_t>(i) < names.size() ? names[static_cast<std::size_t>(i)] : "";
}
}  // namespace game
