// The camera rig: the surface-relative target, easing at constant speed, turning the angle vector,
// and the angles the camera reports.
#include "game/motion/camera_rig.h"

#include <cmath>
#include <fstream>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/virtual_camera.h"
#include "engine/core/runtime.h"
#include "game/core/cylinder_object.h"
#include "game/core/polar.h"
#include "game/motion/polar_to_position.h"
#include "motion_fixture.h"

namespace {

using motion_test::ExpectNear;
using motion_test::MotionTest;

// Checks the camera at three levels: the pure helpers on plain vectors, the settings as they come
// out of JSON, and the running systems on a small scene. The rig tests share a fixture whose
// configuration points at its own settings, so a test can change speeds or presets while the
// systems exist. Such a test changes the presets, calls Spawn to select one and place the camera,
// and steps whole frames of 0.02 s with Seconds. Poses are read in the character's frame, because
// the camera is the character's child.
TEST(CameraTarget, KeepsHeightAboveTheSurfaceWhateverTheCharacterHeight) {
    const game::CameraDesc preset{{0, 4, -6}, {20, 0, 0}};
    struct Case {
        float surface, player;
        glm::vec3 target;
    };
    // The target's height is the offset's 4 plus surface minus player: 4 + 3 - 5 = 2, 4 + 3 - 3 =
    // 4 and 4 + 3 - 1 = 6. Added to the player's radius, each gives 7, four above the surface. The
    // other two axes keep the offset's values.
    const Case cases[] = {
        {3, 5, {0, 2, -6}},  // lifted to radius 5: two units lower in the character's frame
        {3, 3, {0, 4, -6}},  // on the surface: the offset itself
        {3, 1, {0, 6, -6}},  // sunk below the surface
    };
    for (const Case& c : cases)
        ExpectNear(game::Helper::CameraTarget(preset, c.surface, c.player), c.target, 1e-6f,
                   "player at " + std::to_string(c.player));
}

TEST(CameraEasing, MovesAtConstantSpeedAndStopsOnTarget) {
    // Three units at one unit per second: a third of the way per simulated second, then exactly there.
    const glm::vec3 target{0, 0, 0};
    glm::vec3 p{0, 3, 0};
    // The fourth second runs past the arrival, so a step that overshoots or swings around the
    // target would show.
    for (int second = 1; second <= 4; ++second) {
        for (int frame = 0; frame < 50; ++frame) p = game::Helper::MoveTowards(p, target, 1.0f * 0.02f);
        // Without the clamp the fourth second would expect 3 - 4 = -1.
        const float expected = std::max(0.0f, 3.0f - static_cast<float>(second));
        EXPECT_NEAR(p.y, expected, 1e-4f) << "after " << second << " s";
    }
    // Exact equality holds only if the last step lands on the target itself; 150 summed steps of
    // 0.02 would leave a rounding error.
    EXPECT_EQ(p, target);
}

TEST(CameraEasing, RotateTowardsStepsDirectionAndLengthSeparately) {
    struct Case {
        const char* name;
        glm::vec3 from, to;
        float maxRadians, maxLength;
        glm::vec3 expected;
    };
    const float q = 3.14159265f / 4;
    // Turn and length have separate limits. The first row may turn 2 radians, more than the
    // quarter turn of about 1.57 it needs, and so arrives; the second stops at 45 degrees and,
    // with a length limit of 0, keeps its length of 10. A zero vector has no direction, so those
    // rows change only the length, along the other vector's direction.
    const Case cases[] = {
        {"close enough: arrives", {10, 0, 0}, {0, 10, 0}, 2, 1, {0, 10, 0}},
        {"turn limited", {10, 0, 0}, {0, 10, 0}, q, 0, {10 * std::cos(q), 10 * std::sin(q), 0}},
        {"length limited", {10, 0, 0}, {20, 0, 0}, 1, 2, {12, 0, 0}},
        {"length shrinks", {10, 0, 0}, {4, 0, 0}, 1, 2, {8, 0, 0}},
        {"from zero: length only", {0, 0, 0}, {0, 0, 5}, 1, 2, {0, 0, 2}},
        {"to zero: length only", {0, 0, 5}, {0, 0, 0}, 1, 2, {0, 0, 3}},
    };
    for (const Case& c : cases)
        ExpectNear(game::Helper::RotateTowards(c.from, c.to, c.maxRadians, c.maxLength), c.expected, 1e-4f, c.name);

    // Opposite directions still turn by the step, about some perpendicular axis.
    const glm::vec3 turned = game::Helper::RotateTowards({10, 0, 0}, {-10, 0, 0}, q, 0);
    EXPECT_NEAR(glm::length(turned), 10, 1e-4f);
    // Both vectors have length 10, so dividing the dot product by 100 leaves the cosine. Only the
    // angle is checked, because the turning axis between opposite vectors is not fixed.
    EXPECT_NEAR(std::acos(glm::dot(turned, glm::vec3(10, 0, 0)) / 100), q, 1e-4f);
}

TEST(CameraEasing, AnglesReadInOneTurnWithoutNoiseAtZero) {
    struct Case {
        glm::vec3 in, out;
    };
    // Whole turns drop out: -10 + 360 = 350, 370 - 360 = 10, and 720 and -360 become 0. In the
    // last row a plain wrap would give nearly 360, far outside the tolerance around 0.
    const Case cases[] = {
        {{-10, 0, 0}, {350, 0, 0}},
        {{370, 720, -360}, {10, 0, 0}},
        {{-0.00001f, 15, 0}, {0, 15, 0}},  // a settled camera's noise is 0, not 359.99999
    };
    for (const Case& c : cases) ExpectNear(game::Helper::WrapDegrees(c.in), c.out, 1e-3f, "wrap");
    ExpectNear(game::Helper::EulerDegrees(glm::quat(glm::radians(glm::vec3(-10, 0, 0)))), {350, 0, 0}, 1e-3f, "euler");
    ExpectNear(game::Helper::EulerDegrees(glm::quat(glm::radians(glm::vec3(15, 30, 0)))), {15, 30, 0}, 1e-3f, "euler");
}

}  // namespace

namespace {

// Loads a settings file the way the asset database does: fields, then the load-time rules.
std::vector<std::string> LoadSettings(nlohmann::json json, game::CameraSettings& settings) {
    std::vector<std::string> errors;
    engine::ReflectContext context;
    // Problems found while loading collect in this list, so an empty result means the settings
    // were accepted.
    context.Errors = &errors;
    context.File = "camera/CameraSettings.json";
    // The json was passed by value, so the caller's copy keeps its type key.
    json.erase("type");
    engine::Reflector reader(engine::Reflector::Mode::Load, json, context);
    settings.Reflect(reader);
    // The order matters: Reflect must have visited the fields before leftover keys can be told
    // apart, and the load-time rules need the values it filled in.
    reader.CheckUnknownKeys();
    settings.AfterLoad(reader);
    return errors;
}

TEST(CameraSettingsAsset, ShippedPresetsLoadAndAnEmptyTableIsRefused) {
    std::ifstream file(std::string(SPINSHOT_ASSETS_DIR) + "/camera/CameraSettings.json");
    // Stops here if the file cannot be opened, since parsing a failed stream would throw.
    ASSERT_TRUE(file.good());
    game::CameraSettings shipped;
    EXPECT_TRUE(LoadSettings(nlohmann::json::parse(file), shipped).empty());
    ASSERT_FALSE(shipped.Presets.empty());
    EXPECT_GT(shipped.MoveSpeed, 0);
    EXPECT_GT(shipped.RotationSpeed, 0);

    game::CameraSettings fresh;
    EXPECT_EQ(fresh.MoveSpeed, 1);
    EXPECT_EQ(fresh.RotationSpeed, 1);
    EXPECT_FALSE(LoadSettings({{"type", "CameraSettings"}, {"Presets", nlohmann::json::array()}}, fresh).empty());
    EXPECT_EQ(fresh.Climb(), nullptr) << "without a climb preset the camera keeps its finish-line pose";
}

TEST(CameraSettingsAsset, AClimbPresetOutsideTheTableIsRefusedNamingTheField) {
    const nlohmann::json presets = nlohmann::json::array(
        {{{"Offset", {0, 5, -7}}, {"Rotation", {27, 0, 0}}}, {{"Offset", {0, 6, -5}}, {"Rotation", {45, 0, 0}}}});
    // -1 stands for no climb preset, while 0 and 1 are the first and last rows of the two-row
    // table.
    for (const int index : {-1, 0, 1}) {
        game::CameraSettings settings;
        EXPECT_TRUE(
            LoadSettings({{"type", "CameraSettings"}, {"Presets", presets}, {"ClimbPreset", index}}, settings).empty())
            << index;
        // Addresses are compared, so Climb must point into the settings' own table. Such a pointer
        // lasts only until the vector is reassigned or reallocated.
        EXPECT_EQ(settings.Climb(), index < 0 ? nullptr : &settings.Presets[static_cast<size_t>(index)]);
    }
    // 2 is the first index past the end, and -2 shows that not every negative number counts as
    // "none".
    for (const int index : {-2, 2, 100}) {
        game::CameraSettings settings;
        const auto errors =
            LoadSettings({{"type", "CameraSettings"}, {"Presets", presets}, {"ClimbPreset", index}}, settings);
        ASSERT_FALSE(errors.empty()) << index;
        EXPECT_NE(::testing::PrintToString(errors).find("ClimbPreset"), std::string::npos)
            << ::testing::PrintToString(errors);
    }
}

}  // namespace

namespace {

// A character lifted to radius 5 over a cylinder of radius 3, with the rig's camera under it at the
// spawn pose of the preset.
class CameraRigTest : public MotionTest {
protected:
    void SetUp() override {
        // The base class resets the process-wide state, so it has to run before the first object
        // is created.
        MotionTest::SetUp();
        settings.Presets = {{{0, 4, -6}, {20, 0, 0}}};
        settings.MoveSpeed = 1;
        settings.RotationSpeed = 1;
        configuration.CameraSettings = &settings;
        gameData.Radius = 3;
        gameData.State = game::States::Playing;

        engine::SceneObject& character = Object("Player");
        game::Helper::SetFromPolar(character.GetTransform(), {90, 5, 0});
        view = &character.AddComponent<game::PlayerView>();
        gameData.Player = view;

        engine::SceneObject& rig = Object("CameraStaff");
        staff = &rig.AddComponent<game::CameraStaff>();
        camera = &Object("MainCamera", {0, 0, 0}, &character.GetTransform()).GetTransform();
        staff->CameraTransform = camera;
        gameData.CameraStaff = staff;
        Spawn(settings.Presets.front());
    }

    void Spawn(const game::CameraDesc& preset) {
        // This points into settings.Presets. Replacing or growing that vector can leave it
        // dangling, so call Spawn again before the next frame.
        gameData.Preset = &preset;
        // The raw offset is set without the surface correction. With the character at radius 5 the
        // camera therefore starts at height 4 and has 2 units to ease down.
        camera->SetLocalPositionAndRotation(preset.Offset, glm::quat(glm::radians(preset.Rotation)));
    }
    void Seconds(float seconds) {
        // Adding a half rounds to the nearest frame count; plain truncation could lose a frame
        // when the division lands just below a whole number.
        for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i) Frame(0.02f);
    }

    game::CameraSettings settings;
    game::PlayerView* view = nullptr;
    game::CameraStaff* staff = nullptr;
    engine::Transform* camera = nullptr;
};

TEST_F(CameraRigTest, EasesToTheSurfaceRelativeTargetAtConstantSpeed) {
    Build<game::CameraFixSystem>();
    Seconds(1);
    ExpectNear(camera->LocalPosition(), {0, 3, -6}, 1e-3f, "half way after one second");
    Seconds(1);
    ExpectNear(camera->LocalPosition(), {0, 2, -6}, 1e-4f, "there after two");
    Seconds(1);
    ExpectNear(camera->LocalPosition(), {0, 2, -6}, 1e-4f, "and stays");
    // The angle was at the preset from the spawn on: nothing to turn.
    ExpectNear(game::Helper::EulerDegrees(camera->LocalRotation()), {20, 0, 0}, 1e-3f, "rotation");
}

// Presets written every way a designer might: past a whole turn, negative, and with a yaw beyond
// 90 degrees, which the engine reads back as pitch and roll turned half round.
const glm::vec3 kPresetAngles[] = {{-10, 0, 0},   {0, 0, 0},   {350, 0, 0},      {15, -5, 0},  {27, 150, 0},
                                   {27, -150, 0}, {0, 180, 0}, {-153, 30, -180}, {27, 510, 0}, {40, 100, 20}};

// The angle between two rotations, in degrees.
float DegreesBetween(const glm::quat& a, const glm::quat& b) {
    // The dot product of unit quaternions is the cosine of half the angle, hence the factor 2. The
    // absolute value treats q and -q as the same rotation, and the minimum keeps rounding above 1
    // from turning acos into NaN.
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

TEST_F(CameraRigTest, SettledCameraStaysStillWhateverWayThePresetWritesItsAngles) {
    Build<game::CameraFixSystem>();
    for (const glm::vec3 angles : kPresetAngles) {
        settings.Presets = {{{0, 4, -6}, angles}};
        Spawn(settings.Presets.front());
        // Already where the preset wants it: two units lower, as the character stands two above the surface.
        camera->SetLocalPosition({0, 2, -6});
        const glm::quat before = camera->LocalRotation();
        // A hundred frames let a tiny turn per frame add up to something the check can see.
        Seconds(2);
        EXPECT_NEAR(std::abs(glm::dot(before, camera->LocalRotation())), 1, 1e-5f)
            << "preset " << angles.x << ", " << angles.y << ", " << angles.z;
        ExpectNear(camera->LocalPosition(), {0, 2, -6}, 1e-5f, "settled position");
    }
}

TEST_F(CameraRigTest, ACameraTurnedAwaySettlesOnEveryPreset) {
    settings.MoveSpeed = 6;
    settings.RotationSpeed = 2;
    Build<game::CameraFixSystem>();
    const glm::vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, glm::normalize(glm::vec3(1, -1, 1))};
    for (const glm::vec3 angles : kPresetAngles) {
        for (const glm::vec3 axis : axes) {
            SCOPED_TRACE("preset " + std::to_string(angles.x) + ", " + std::to_string(angles.y) + ", " +
                         std::to_string(angles.z) + " turned about " + std::to_string(axis.x) + ", " +
                         std::to_string(axis.y) + ", " + std::to_string(axis.z));
            settings.Presets = {{{0, 4, -6}, angles}};
            Spawn(settings.Presets.front());
            const glm::quat preset = camera->LocalRotation();
            // Multiplying on the right turns the camera about its own axes, 25 degrees away from
            // the preset.
            camera->SetLocalRotation(preset * glm::angleAxis(glm::radians(25.0f), axis));
            Seconds(20);
            // Rotations are compared instead of Euler angles, since different angle triples can
            // describe the same pose.
            EXPECT_LT(DegreesBetween(camera->LocalRotation(), preset), 1.0f);
        }
    }
}

TEST_F(CameraRigTest, OutsidePlayingTheCameraKeepsItsPose) {
    Build<game::CameraFixSystem>();
    for (game::States state :
         {game::States::BeforeStart, game::States::FinalAnimation, game::States::Win, game::States::Lose}) {
        gameData.State = state;
        Seconds(1);
        // The tolerance is 0 because the Playing target would be at height 2, so even one easing
        // step would show.
        ExpectNear(camera->LocalPosition(), {0, 4, -6}, 0, game::NameOf(state));
    }
    // A rig or character gone mid-level is skipped, not followed.
    gameData.State = game::States::Playing;
    engine::Destroy(view->GetSceneObject());
    // The character is gone after this, so view must not be used again. The frames that follow
    // have no expectation; they only have to run.
    engine::Runtime::Get().EndOfFrame();
    Seconds(0.2f);
}

TEST_F(CameraRigTest, OnTheFinishStairsTheCameraEasesToTheClimbPresetUntilAFinishCameraGoesLive) {
    settings.Presets.push_back({{0, 5, -4}, {45, 0, 0}});
    settings.ClimbPreset = 1;
    settings.ClimbMoveSpeed = 10;
    // The push_back above may have moved the table, so the preset pointer from SetUp is renewed
    // here.
    Spawn(settings.Presets.front());
    Build<game::CameraFixSystem>();
    gameData.State = game::States::FinalAnimation;
    Seconds(0.1f);
    // Five frames of 0.02 s at speed 10 cover 1 unit. The way from (0, 4, -6) to (0, 5, -4) is (0,
    // 1, 2), about 2.24 long, so the camera is still under way.
    ExpectNear(camera->LocalPosition(), glm::vec3(0, 4, -6) + glm::normalize(glm::vec3(0, 1, 2)), 1e-3f,
               "one unit along the way at the climb's speed");
    Seconds(3);
    // Measured from the character, who rises with the stairs, not from the cylinder's surface.
    ExpectNear(camera->LocalPosition(), {0, 5, -4}, 1e-4f, "settled on the climb preset");
    ExpectNear(game::Helper::EulerDegrees(camera->LocalRotation()), {45, 0, 0}, 1e-2f, "tilted down");

    // The jump hands the view to the finish cameras: the rig no longer moves the camera.
    engine::SceneObject& finish = Object("FinishCamera");
    finish.AddComponent<engine::VirtualCamera>();
    // Frame only advances the clock and runs the built systems, so the brain is updated by hand to
    // make the finish camera live.
    engine::CameraBrain::Update(0.02f);
    ASSERT_NE(engine::CameraBrain::Live(), nullptr);
    // A pose well away from the climb preset makes any further easing visible.
    camera->SetLocalPosition({1, 2, 3});
    Seconds(1);
    ExpectNear(camera->LocalPosition(), {1, 2, 3}, 0, "left to the finish cameras");
}

TEST_F(CameraRigTest, MarkedObjectsAndTheCharacterFollowTheirPolar) {
    // The order counts: the character is placed first, so the marker copies this frame's rotation
    // and not the last one's.
    Build<game::PolarToPositionSystem, game::SyncToPlayerRotationSystem>();
    ecs::Entity character = world.NewEntity();
    character.Get<game::PlayerRef>().view = view;
    character.Get<game::Polar>() = {0, 4, 30};

    engine::Transform& marker = Object("Marker", {1, 1, 1}).GetTransform();
    ecs::Entity marked = world.NewEntity();
    marked.Get<game::TransformRef>().value = &marker;
    marked.Get<game::SyncToPlayerRotation>();

    gameData.State = game::States::Win;  // both run in every state
    Frame();
    // Angle 0 points along x, so radius 4 and 30 along the axis give (4, 0, 30).
    ExpectNear(view->GetTransform().Position(), {4, 0, 30}, 1e-5f, "character placed from its Polar");
    EXPECT_NEAR(std::abs(glm::dot(marker.Rotation(), view->GetTransform().Rotation())), 1, 1e-6f);
    ExpectNear(marker.Position(), {1, 1, 1}, 0, "only the rotation is copied");

    gameData.Player = nullptr;
    const glm::quat kept = marker.Rotation();
    // The new angle differs from the one the marker copied, so a copy that still went on could be
    // noticed.
    character.Get<game::Polar>().Angle = 90;
    Frame();
    EXPECT_NEAR(std::abs(glm::dot(marker.Rotation(), kept)), 1, 1e-6f) << "no character: nothing to copy";
}

}  // namespace
