// Cylinder coordinates: the conversion table both ways, orientation, angle wrapping and snapping onto
// the surface.
#include "game/core/polar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/type_registry.h"
#include "game/core/scene_data.h"
#include "game/core/test_helpers.h"

namespace {

using game_test::ExpectNear;

// Checks the cylinder helpers of game::Helper against hand-worked values. The cylinder's axis is
// Z, angles are degrees from +X towards +Y, and an object's up points away from the axis.
// FromPolar, ToPolar and the two wrap functions are compared as plain numbers. SetFromPolar and
// SnapToGrid act on scene objects, whose position and axes are read back. Snapping also needs a
// SceneData put into Services first.
class PolarTest : public ::testing::Test {
protected:
    // Objects go into the process-wide runtime's active scene, so it is reset on both sides of a
    // test: nothing is inherited and nothing is left behind.
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override { engine::ProcessState::ResetAll(); }

    static engine::SceneObject& Object(const std::string& name, const glm::vec3& position = {0, 0, 0},
                                       engine::Transform* parent = nullptr) {
        return game_test::MakeObject(name, position, parent);
    }
};

// Stands in for the level generator's piece root: SnapToGrid knows it by its type name and Radius.
struct Segment final : engine::Behaviour {
    SPINSHOT_COMPONENT(Segment)
    float Radius = 2;
    void Reflect(engine::Reflector& r) override { r("Radius", Radius); }
};

TEST_F(PolarTest, PolarPlacesPositionAndAxes) {
    struct Case {
        float angle, radius;
        glm::vec3 position, up;
    };
    // Position is (r cos a, r sin a, z): angle 45 with radius 2 gives 2 * 0.7071 = sqrt(2) on both
    // axes. Angles a full turn apart, such as 90, 450 and -270, share a row's result. With radius
    // 0 the place falls onto the axis, yet up must still follow the angle.
    const Case cases[] = {
        {0, 5, {5, 0, 7}, {1, 0, 0}},     {90, 5, {0, 5, 7}, {0, 1, 0}},
        {180, 5, {-5, 0, 7}, {-1, 0, 0}}, {-90, 5, {0, -5, 7}, {0, -1, 0}},
        {270, 5, {0, -5, 7}, {0, -1, 0}}, {-270, 5, {0, 5, 7}, {0, 1, 0}},
        {450, 5, {0, 5, 7}, {0, 1, 0}},   {45, 2, {std::sqrt(2.f), std::sqrt(2.f), 7}, {0.70710678f, 0.70710678f, 0}},
        {90, 0, {0, 0, 7}, {0, 1, 0}},    {180, 0, {0, 0, 7}, {-1, 0, 0}},
    };
    // One transform serves all rows, so a pose that kept anything of the row before would show
    // here.
    engine::Transform& t = Object("Thing").GetTransform();
    for (const Case& c : cases) {
        const std::string what = "angle " + std::to_string(c.angle) + " radius " + std::to_string(c.radius);
        const game::Polar polar{c.angle, c.radius, 7};
        ExpectNear(game::Helper::FromPolar(polar), c.position, 1e-5f, what + " FromPolar");
        game::Helper::SetFromPolar(t, polar);
        ExpectNear(t.Position(), c.position, 1e-5f, what + " position");
        ExpectNear(t.Up(), c.up, 1e-5f, what + " up");
        ExpectNear(t.Forward(), {0, 0, 1}, 1e-5f, what + " forward");
        // Right is tangential: a growing angle moves the object to its own left.
        ExpectNear(t.Right(), {c.up.y, -c.up.x, 0}, 1e-5f, what + " right");
    }
}

TEST_F(PolarTest, ToPolarReadsBackWhatFromPolarPlaces) {
    struct Case {
        glm::vec3 position;
        game::Polar polar;
    };
    // The angle comes back between -180 and 180, with (-5, 0) read as 180. (-2, -2) gives -135 and
    // radius sqrt(4 + 4). A point on the axis has no angle of its own and reads as 0.
    const Case cases[] = {
        {{5, 0, 7}, {0, 5, 7}},    {{0, 5, 7}, {90, 5, 7}}, {{-5, 0, 7}, {180, 5, 7}},
        {{0, -5, 7}, {-90, 5, 7}}, {{0, 0, 7}, {0, 0, 7}},  {{-2, -2, -1}, {-135, std::sqrt(8.f), -1}},
    };
    for (const Case& c : cases) {
        const game::Polar p = game::Helper::ToPolar(c.position);
        EXPECT_NEAR(p.Angle, c.polar.Angle, 1e-4f) << c.position.x << ", " << c.position.y;
        EXPECT_NEAR(p.Radius, c.polar.Radius, 1e-5f);
        // Compared exactly, since depth must pass through unchanged.
        EXPECT_EQ(p.Z, c.polar.Z);
    }
    // The round trip compares places, not angles, so it does not depend on which name an angle
    // gets near the half turn.
    for (float angle = -179.5f; angle < 180; angle += 7.25f) {
        const glm::vec3 at = game::Helper::FromPolar({angle, 3, 2});
        ExpectNear(game::Helper::FromPolar(game::Helper::ToPolar(at)), at, 1e-5f, std::to_string(angle));
    }
}

TEST_F(PolarTest, AnglesWrapIntoTheirRanges) {
    struct Case {
        float in, wrapped360, wrapped180;
    };
    // The second range leaves out -180 and keeps 180, so both inputs give 180. For 190 the results
    // are 190 and 190 - 360 = -170.
    const Case cases[] = {
        {10, 10, 10},     {-10, 350, -10},  {370, 10, 10},           {720, 0, 0},
        {-360, 0, 0},     {190, 190, -170}, {-190, 170, 170},        {180, 180, 180},
        {-180, 180, 180}, {540, 180, 180},  {359.5f, 359.5f, -0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(game::Helper::WrapAngle360(c.in), c.wrapped360, 1e-4f) << c.in;
        EXPECT_NEAR(game::Helper::WrapAngle180(c.in), c.wrapped180, 1e-4f) << c.in;
    }
    // A remainder just below zero rounds up to a whole turn when 360 is added: still inside [0, 360).
    EXPECT_EQ(game::Helper::WrapAngle360(-1e-6f), 0.0f);
}

TEST_F(PolarTest, PolarAnglesNamingOnePlaceGiveOnePose) {
    engine::Transform& a = Object("A").GetTransform();
    engine::Transform& b = Object("B").GetTransform();
    for (float other : {-270.f, 450.f}) {
        game::Helper::SetFromPolar(a, {90, 5, 1});
        game::Helper::SetFromPolar(b, {other, 5, 1});
        ExpectNear(b.Position(), a.Position(), 1e-5f, "position");
        // A quaternion and its negative are the same rotation, so a dot product of -1 counts as
        // equal too.
        const float same = std::abs(glm::dot(a.Rotation(), b.Rotation()));
        EXPECT_NEAR(same, 1.0f, 1e-6f) << other;
    }
}

TEST_F(PolarTest, PolarBottomOfCylinderTurnsHalfWayAboutTheAxis) {
    // Outward is straight down: the shortest turn from up is not unique; the pose still runs +Z.
    engine::Transform& t = Object("Bottom").GetTransform();
    game::Helper::SetFromPolar(t, {-90, 3, 0});
    ExpectNear(t.Up(), {0, -1, 0}, 1e-5f, "up");
    // A half turn about X would give the same up but send forward to -Z; this check and the next
    // tell the two apart.
    ExpectNear(t.Forward(), {0, 0, 1}, 1e-5f, "forward");
    ExpectNear(t.Right(), {-1, 0, 0}, 1e-5f, "right");
}

TEST_F(PolarTest, SnapToGridUsesSegmentRadiusElseStartAnchor) {
    engine::SceneObject& level = Object("Level");
    auto& sceneData = level.AddComponent<game::SceneData>();
    engine::SceneObject& start = Object("Start", {0, 3, 0}, &level.GetTransform());
    // The start anchor lies 3 from the axis, which is the radius expected where no segment is
    // found.
    sceneData.StartPosition = &start.GetTransform();
    engine::Services::Set<game::SceneData>(&sceneData);

    engine::SceneObject& piece = Object("Piece");
    // Differs from the anchor's 3, so the snapped distance shows which source was used.
    piece.AddComponent<Segment>().Radius = 4;
    // A level between the piece and the snapped object: the segment has to be found further up
    // than the direct parent.
    engine::SceneObject& holder = Object("Holder", {0, 0, 0}, &piece.GetTransform());

    struct Case {
        const char* name;
        engine::Transform* parent;
        glm::vec3 from, to, up;
    };
    // Snapping keeps angle and depth and changes only the distance, inwards or outwards: (-1, 0,
    // 5) moves out to (-3, 0, 5), and (0, -0.5, 2) under the segment goes to (0, -4, 2).
    const Case cases[] = {
        {"under a segment", &holder.GetTransform(), {0, 9, 20}, {0, 4, 20}, {0, 1, 0}},
        {"no segment", nullptr, {0, 9, 20}, {0, 3, 20}, {0, 1, 0}},
        {"inside the surface", nullptr, {-1, 0, 5}, {-3, 0, 5}, {-1, 0, 0}},
        {"below the axis", &holder.GetTransform(), {0, -0.5f, 2}, {0, -4, 2}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        engine::Transform& t = Object(c.name, c.from, c.parent).GetTransform();
        game::Helper::SnapToGrid(t);
        ExpectNear(t.Position(), c.to, 1e-5f, c.name);
        ExpectNear(t.Up(), c.up, 1e-5f, std::string(c.name) + " up");
        ExpectNear(t.Forward(), {0, 0, 1}, 1e-5f, std::string(c.name) + " forward");
    }

    // On the axis there is no direction to keep: the object stays put.
    engine::Transform& onAxis = Object("OnAxis", {0, 0, 8}).GetTransform();
    game::Helper::SnapToGrid(onAxis);
    // Zero tolerance: the position must not change at all.
    ExpectNear(onAxis.Position(), {0, 0, 8}, 0, "on the axis");
}

}  // namespace
