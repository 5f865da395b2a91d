// The system that writes every entity's Polar into its transform.
#include "game/motion/polar_to_position.h"

#include "motion_fixture.h"

namespace {

using motion_test::ExpectNear;
using motion_test::MotionTest;

TEST_F(MotionTest, PolarToPositionWritesGravitableTransformsOnly) {
    Build<game::PolarToPositionSystem>();
    engine::Transform& cube = Object("Cube").GetTransform();
    engine::Transform& still = Object("Still", {1, 2, 3}).GetTransform();

    ecs::Entity e = world.NewEntity();
    e.Get<game::TransformRef>().value = &cube;
    e.Get<game::Polar>() = {180, 4, 12};
    e.Get<game::Gravitable>();
    ecs::Entity notProbed = world.NewEntity();
    notProbed.Get<game::TransformRef>().value = &still;
    notProbed.Get<game::Polar>() = {0, 9, 9};

    // A transform destroyed under its entity is skipped, not followed.
    engine::SceneObject& gone = Object("Gone");
    ecs::Entity orphan = world.NewEntity();
    orphan.Get<game::TransformRef>().value = &gone.GetTransform();
    orphan.Get<game::Polar>() = {0, 1, 1};
    orphan.Get<game::Gravitable>();
    engine::Destroy(gone);
    engine::Runtime::Get().EndOfFrame();

    gameData.State = game::States::Lose;  // no state check: it runs in every state
    Frame();
    ExpectNear(cube.Position(), {-4, 0, 12}, 1e-5f, "cube");
    ExpectNear(cube.Up(), {-1, 0, 0}, 1e-5f, "cube up");
    ExpectNear(still.Position(), {1, 2, 3}, 0, "entity without Gravitable");
}

}  // namespace
