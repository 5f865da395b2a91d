// What every run's start-up makes of the shipped assets, in this process.
#include "app/game_assets.h"

#include <gtest/gtest.h>

#include "engine/core/process_state.h"
#include "engine/physics/physics.h"
#include "game/level/game_types.h"

namespace {

TEST(GameAssets, TheShippedLayerMatrixDecidesWhoTouchesWhom) {
    engine::ProcessState::ResetAll();
    game::RegisterAllTypes();
    ASSERT_TRUE(app::LoadGameAssets(SPINSHOT_ASSETS_DIR));
    using engine::Physics;
    struct Pair {
        const char* A;
        const char* B;
        bool Touch;
    };
    // Bullets stop at what they can shoot and pass gates and detectors; a knocked-out enemy falls
    // through the track.
    for (const Pair& p : {Pair{"Bullet", "Cube", true}, Pair{"Bullet", "Obstacle", true}, Pair{"Bullet", "Enemy", true},
                          Pair{"Bullet", "Coin", true}, Pair{"Bullet", "Gate", false}, Pair{"Bullet", "Trigger", false},
                          Pair{"Trigger", "Player", true}, Pair{"Enemy", "Ground", false}})
        EXPECT_EQ(Physics::LayersTouch(Physics::NameToLayer(p.A), Physics::NameToLayer(p.B)), p.Touch)
            << p.A << "-" << p.B;
    engine::ProcessState::ResetAll();
}

}  // namespace
