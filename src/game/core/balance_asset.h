#pragma once
// BalanceAsset: a designer table of one value per upgrade level (Configuration.RateOfFireBalance:
// volleys per second; Configuration.DamageBalance: damage), growing by Coeff per level past its end.
#include <vector>

#include "engine/core/reflect.h"

namespace game {

class BalanceAsset final : public engine::Asset {
public:
    std::vector<float> Value;  // by level, from level 0; refused at load when empty
    float Coeff = 0;           // growth per level beyond the table

    // Value[level] inside the table; past it the last entry plus Coeff x level (the whole level, so
    // a table of N entries jumps from Value[N-1] to Value[N-1] + Coeff x N at level N). A negative
    // level (a damaged store) reads level 0; an empty table reads 0.
    float GetValue(int level) const;
    // GetValue of `table` when it is a BalanceAsset; 0 for no table (a configuration that leaves one
    // unset), which fires nothing and damages nothing.
    static float ValueOf(const engine::Asset* table, int level);

    void Reflect(engine::Reflector& r) override;
    void AfterLoad(engine::Reflector& r) override;
};

namespace Helper {
// Seconds between volleys at this rate of fire (volleys per second); 0 for a rate that is not
// positive. Such a rate fires nothing: there is no interval to wait for, not one of no length.
float ShotInterval(float rate);
}  // namespace Helper

}  // namespace game
