/*
 * Decides from level indexes, designer settings and a running loss count whether an offer is due.
 * Record must run before OfferSkip, which takes no level and judges the last loss recorded.
 */
#include "game/ui/screen_flows.h"

#include <cstdint>

#include "engine/core/process_state.h"
#include "game/services/progress.h"

namespace game {

namespace Helper {

bool EveryNthLevel(int level, int interval) {
    if (interval <= 0 || level < 0) return false;
    // In 64 bits: the last level number plus one must not wrap.
    return (static_cast<long long>(level) + 1) % interval == 0;
}

bool PrizeChestsAfter(const Configuration& configuration, int wonLevel) {
    return EveryNthLevel(wonLevel, configuration.PrizeChestInterval) || wonLevel == Progress::NextChestLevel();
}

bool ExtraCubeOfferAt(const Configuration& configuration, int level) {
    return EveryNthLevel(level, configuration.AdditionalCubeInterval);
}

}  // namespace Helper

const bool LossStreak::_resetRegistered = engine::ProcessState::Register("loss streak", [] { Clear(); });

int LossStreak::Record(int level) {
    if (level != _level) {
        _level = level;
        _count = 0;
    }
    // Held at INT32_MAX, as one more would overflow a signed int.
    if (_count < INT32_MAX) ++_count;
    return _count;
}

bool LossStreak::OfferSkip(const Configuration& configuration) {
    // With a setting of 3 the first two losses in a row give false, the third and later ones true.
    return configuration.UnlockOfferLosses > 0 && _count >= configuration.UnlockOfferLosses;
}

void LossStreak::Clear() {
    _level = -1;
    _count = 0;
}

int LossStreak::Count() { return _count; }
int LossStreak::Level() { return _level; }

}  // namespace game
