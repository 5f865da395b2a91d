// The balance tables: a value per upgrade level, growing by Coeff times the level past the table.
#include "game/core/balance_asset.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace game {
namespace {

TEST(BalanceAsset, GetValueReadsTheTableThenGrowsByTheWholeLevelTimesCoeff) {
    struct Case {
        std::vector<float> Table;
        float Coeff;
        int Level;
        float Value;
    };
    const Case cases[] = {
        {{6}, 0.5f, 0, 6},           // a one-entry table at level 0: that entry
        {{6}, 0.5f, 3, 7.5f},        // level 3: the entry plus 3 x Coeff
        {{6, 7, 8}, 0.5f, 2, 8},     // the last entry of the table
        {{6, 7, 8}, 0.5f, 3, 9.5f},  // one past it: the jump is Coeff x 3, not x 1
        {{6, 7, 8}, 0.5f, -4, 6},    // a damaged stored level reads level 0
        {{6, 7, 8}, 0, INT_MAX, 8},  // no growth: the last entry for ever
        {{}, 0.5f, 2, 0},            // no table (refused at load) reads nothing
    };
    for (const Case& c : cases) {
        BalanceAsset table;
        table.Value = c.Table;
        table.Coeff = c.Coeff;
        EXPECT_FLOAT_EQ(table.GetValue(c.Level), c.Value) << c.Table.size() << " entries, level " << c.Level;
        EXPECT_FLOAT_EQ(BalanceAsset::ValueOf(&table, c.Level), c.Value);
    }
    EXPECT_EQ(BalanceAsset::ValueOf(nullptr, 2), 0) << "no table set: nothing fired, nothing taken";
}

}  // namespace
}  // namespace game
