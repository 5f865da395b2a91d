// The dump's camera, tutorial and haptics sections, which scripted runs read to check the rig, the
// drag hint and the pulses without linking the game.
#include "game/level/dump_sections.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/process_state.h"
#include "engine/core/services.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/test_helpers.h"
#include "game/core/tutorial_view.h"
#include "game/motion/camera_rig.h"
#include "sdk/haptic.h"

namespace game {
namespace {

// The registered services are members of the fixture, so the registry is cleared in TearDown
// before they die, and in SetUp so that nothing carries over from an earlier test.
class DumpSectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        engine::Services::Set<GameData>(&data);
        engine::Services::Set<Configuration>(&configuration);
    }
    void TearDown() override { engine::ProcessState::ResetAll(); }

    GameData data;
    Configuration configuration;
};

TEST_F(DumpSectionsTest, OutsideALevelTheSectionsAreEmptyAndThePulsesCount) {
    // Taking the game data away stands for being outside a level, while the configuration stays
    // registered. The camera and tutorial sections must then be null, but the pulse count does not
    // depend on a level.
    engine::Services::Set<GameData>(nullptr);
    EXPECT_TRUE(DumpCamera().is_null());
    EXPECT_TRUE(DumpTutorial().is_null());
    sdk::Haptic::Do();
    sdk::Haptic::Do();
    EXPECT_EQ(DumpHaptics()["Pulses"], 2);
}

TEST_F(DumpSectionsTest, TheCameraReadsAsItsPresetOnceSettledAndTheHintAsShown) {
    CameraSettings settings;
    settings.Presets = {{{0, 5, -7.8f}, {27, 0, 0}}, {{0, 4, -6}, {27, 150, 0}}};
    configuration.CameraSettings = &settings;
    engine::SceneObject& character = game_test::MakeObject("Runner", {0, 3, 10});
    // The camera hangs under a character away from the origin, so local and world positions
    // differ: local (0, 4, -6) under (0, 3, 10) is (0, 7, 4) in the world.
    engine::SceneObject& camera = game_test::MakeObject("MainCamera", {}, &character.GetTransform());
    auto& staff = game_test::MakeObject("CameraStaff").AddComponent<CameraStaff>();
    staff.CameraTransform = &camera.GetTransform();
    data.CameraStaff = &staff;

    // The second preset, whose yaw the engine reads back as pitch and roll turned half round.
    const CameraDesc& preset = settings.Presets[1];
    // This points at the element inside the settings, not at a copy, because the dump has to
    // report the preset's index, here 1.
    data.Preset = &preset;
    camera.GetTransform().SetLocalPositionAndRotation(preset.Offset, glm::quat(glm::radians(preset.Rotation)));
    const nlohmann::json j = DumpCamera();
    EXPECT_EQ(j["Object"], "MainCamera");
    EXPECT_EQ(j["Preset"]["Index"], 1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(j["LocalPosition"][i].get<float>(), preset.Offset[i], 1e-4f);
        // Angles (27, 150, 0) and (-153, 30, 180) describe the same rotation, so the dump must
        // give the preset's own form for this comparison to hold.
        EXPECT_NEAR(j["LocalRotation"][i].get<float>(), preset.Rotation[i], 1e-2f);
        EXPECT_NEAR(j["Position"][i].get<float>(), glm::vec3(0, 3, 10)[i] + preset.Offset[i], 1e-4f);
    }

    auto& tutorial = game_test::MakeObject("Tutorial").AddComponent<TutorialView>();
    data.Tutorial = &tutorial;
    for (const bool shown : {true, false}) {
        tutorial.Show(shown);
        EXPECT_EQ(DumpTutorial()["Shown"], shown);
    }
}

}  // namespace
}  // namespace game
