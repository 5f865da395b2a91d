#pragma once
// When the offer screens open. Each rule is a designer setting of Configuration, counted in levels
// from 1 as the player counts them (0 turns the rule off):
//
// - the prize chests follow the win screen of every PrizeChestInterval-th level, and of the level the
//   tuning keys marked (Progress.NextChestLevel);
// - the extra-cube offer holds the finish of every AdditionalCubeInterval-th level;
// - the skip-level offer replaces the lose screen once the same level has been lost
//   UnlockOfferLosses times in a row.
//
// The screens and the state machine ask these; the rules decide nothing else.
#include "game/core/configuration.h"

namespace game {

namespace Helper {
// Whether the level of index `level` (counted from 0) is an `interval`-th one: with 3, the levels of
// index 2, 5, 8 ... Never with an interval of 0 or less, nor for a negative level.
bool EveryNthLevel(int level, int interval);
// Whether the prize chests follow the win screen of level `wonLevel`.
bool PrizeChestsAfter(const Configuration& configuration, int wonLevel);
// Whether the extra-cube offer holds the finish of level `level`.
bool ExtraCubeOfferAt(const Configuration& configuration, int level);
}  // namespace Helper

// Losses of one level in a row, for the skip-level offer. Kept for the whole process (a restart
// reloads the level's scene) but not stored: a new session starts afresh. A win, a skipped level or
// a loss of another level starts the count again.
class LossStreak {
public:
    LossStreak() = delete;
    // Counts a loss of `level`; returns how many losses of it in a row that makes.
    static int Record(int level);
    // Whether the loss just recorded should bring the skip-level offer.
    static bool OfferSkip(const Configuration& configuration);
    static void Clear();
    static int Count();
    static int Level();

private:
    static inline int _level = -1;
    static inline int _count = 0;
    static const bool _resetRegistered;
};

}  // namespace game
