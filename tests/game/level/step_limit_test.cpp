// The step limit of a level: what bounds it, what leaves it unbounded, and that the level keeps it
// only while it lives.
#include "game/level/step_limit.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "game/core/configuration.h"
#include "game/motion/ground_probe.h"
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
