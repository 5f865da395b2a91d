/*
 * Looks up a per-level number in a loaded table, extends the table linearly past its end, and
 * turns a rate into the wait between shots.
 */
#include "game/core/balance_asset.h"

#include <cstddef>

namespace game {

float BalanceAsset::GetValue(int level) const {
    if (Value.empty()) return 0;
    // Must precede the cast: a negative level would become a huge index and take the growth
    // branch.
    if (level < 0) level = 0;
    if (static_cast<std::size_t>(level) < Value.size()) return Value[static_cast<std::size_t>(level)];
    // With Value {1, 2} and Coeff 0.5, level 2 gives 2 + 0.5 x 2 = 3.
    return Value.back() + Coeff * static_cast<float>(level);
}

float BalanceAsset::ValueOf(const engine::Asset* table, int level) {
    const auto* balance = dynamic_cast<const BalanceAsset*>(table);
    return balance ? balance->GetValue(level) : 0;
}

float Helper::ShotInterval(float rate) { return rate > 0 ? 1 / rate : 0; }

void BalanceAsset::Reflect(engine::Reflector& r) {
    r("Value", Value);
    r("Coeff", Coeff);
}

void BalanceAsset::AfterLoad(engine::Reflector& r) {
    if (Value.empty()) r.Error(r.Pointer() + "/Value", "needs at least one value (level 0)");
}

}  // namespace game
