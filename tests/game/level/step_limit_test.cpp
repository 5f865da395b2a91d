// The step limit of a level: what bounds it, what leaves it unbounded, and that the level keeps it
// only while it lives.
#include "game/level/step_limit.h"

#include <gtest/gtest.h>

#include <memory>

#include "ecs/systems.h"
#include "ecs/world.h"
#include "engine/core/process_state.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/polar.h"
#include "game/core/test_helpers.h"
#include "game/motion/ground_probe.h"
#include "game/motion/polar_to_position.h"
#include "level_fixture.h"

namespace game {
namespace {

TEST(StepLimit, NoStepOutrunsTheScanOrSinksThroughAProbe) {
    struct Case {
        const char* What;
        float Speed, Reach, Gravity, Depth;
        float Step;
    };
    const float lead = CubeGravitySystem::Lead;
    const Case cases[] = {
        {"the run bounds it", 8, 0.5f, 9, 0.6f, 0.5f / 2 / 8},
        {"a heavy fall bounds it", 1, 2, 40, 0.3f, (0.3f + lead) / 2 / 40},
        {"standing still: only the fall", 0, 0.5f, 9, 0.6f, (0.6f + lead) / 2 / 9},
        {"a scan that reaches nowhere guards nothing", 8, 0, 0, 0.6f, 0},
        {"backwards speeds bound nothing", -8, 0.5f, -9, 0.6f, 0},
        {"nothing moves: no limit", 0, 0.5f, 0, 0.6f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Configuration configuration;
        configuration.Speed = c.Speed;
        configuration.ForwardDistance = c.Reach;
        configuration.Gravity = c.Gravity;
        configuration.VerticalDistance = c.Depth;
        EXPECT_FLOAT_EQ(Helper::LongestStep(configuration), c.Step);
    }
}

// A cube let go three units above the track, with the shipped fall speed and probe depth: in steps no
// longer than the limit it lands on the track whatever the frame time; in one step of a long frame it
// would sink past its probe's reach and through the floor.
TEST(StepLimit, AFallingCubeLandsOnTheTrackWhateverTheFrameTime) {
    for (const float frame : {1.0f / 60, 0.12f, 0.25f}) {
        SCOPED_TRACE(frame);
        engine::ProcessState::ResetAll();
        engine::PhysicsModule physics;
        engine::SceneObject& track = game_test::MakeObject("Track", {0, 0, 0});
        track.Layer = 8;
        auto& cylinder = track.AddComponent<engine::CylinderCollider>();
        cylinder.Radius = 3;
        cylinder.Height = 40;

        Configuration configuration;
        configuration.CollisionMask = 1u << 8;
        configuration.Gravity = 9;
        configuration.VerticalDistance = 0.6f;
        configuration.VerticalRaysAmount = 3;
        ecs::World world;
        engine::SceneObject& cube = game_test::MakeObject("Cube");
        const Polar start{90, 6, 0};
        Helper::SetFromPolar(cube.GetTransform(), start);
        ecs::Entity e = world.NewEntity();
        e.Get<TransformRef>().value = &cube.GetTransform();
        e.Get<Polar>() = start;
        e.Get<Gravitable>();
        ecs::Systems systems(world);
        systems.Add(std::make_unique<CubeGravitySystem>());
        systems.Add(std::make_unique<PolarToPositionSystem>());
        systems.Inject(&configuration);
        systems.Init();

        engine::Time::MaxStep = Helper::LongestStep(configuration);
        for (float time = 0; time < 2; time += frame) {
            const int steps = engine::Time::BeginFrame(frame);
            for (int i = 0; i < steps; ++i) {
                engine::Time::Step();
                systems.Run();
            }
        }
        EXPECT_NEAR(e.Get<Polar>().Radius, 3, 1e-3f);
        systems.Destroy();
        world.Destroy();
    }
    engine::ProcessState::ResetAll();
}

class StepLimitLevel : public testing::LevelFixture {};

TEST_F(StepLimitLevel, TheLevelKeepsItsLimitWhileItLives) {
    Config.Speed = 8;
    Config.ForwardDistance = 0.5f;
    BootToFirstLevel();
    EXPECT_FLOAT_EQ(engine::Time::MaxStep, Helper::LongestStep(Config));
    Config.Speed = 16;  // tuned in play
    Frames(1);
    EXPECT_FLOAT_EQ(engine::Time::MaxStep, Helper::LongestStep(Config));

    engine::Destroy(CurrentGame()->GetSceneObject());
    Frames(1);
    EXPECT_EQ(engine::Time::MaxStep, 0) << "a scene without a level runs its frames whole";
}

}  // namespace
}  // namespace game
