// Cylinder coordinates: the conversion table, orientation, snapping onto the surface, and the system
// that writes Polar into transforms.
#include "game/motion/polar.h"

#include <cmath>

#include "engine/core/type_registry.h"
#include "game/core/scene_data.h"
#include "motion_fixture.h"

namespace {

using motion_test::ExpectNear;
using motion_test::MotionTest;

// Stands in for the level generator's piece root: SnapToGrid knows it by its type name and Radius.
struct Segment final : engine::Behaviour {
    SPINSHOT_COMPONENT(Segment)
    float Radius = 2;
    // Reflect pairs the field with the string "Radius", so a lookup by that name depends on the
    // string here and not on the C++ identifier.
    void Reflect(engine::Reflector& r) override { r("Radius", Radius); }
};

// FromPolar returns a position alone, while SetFromPolar also writes the rotation, so both are
// checked against one table. The same transform serves each row, which means a pose must replace
// the previous one completely and not add to it.
TEST_F(MotionTest, PolarPlacesPositionAndAxes) {
    struct Case {
        float angle, radius;
        glm::vec3 position, up;
    };
    // Position is {radius x cos, radius x sin, Z}: 45 degrees at radius 2 gives 1.414 for both x
    // and y. The rows of radius 0 all land on the axis yet expect different up vectors, so up has
    // to come from the angle and cannot be derived from the position.
    const Case cases[] = {
        {0, 5, {5, 0, 7}, {1, 0, 0}},     {90, 5, {0, 5, 7}, {0, 1, 0}},
        {180, 5, {-5, 0, 7}, {-1, 0, 0}}, {-90, 5, {0, -5, 7}, {0, -1, 0}},
        {270, 5, {0, -5, 7}, {0, -1, 0}}, {-270, 5, {0, 5, 7}, {0, 1, 0}},
        {450, 5, {0, 5, 7}, {0, 1, 0}},   {45, 2, {std::sqrt(2.f), std::sqrt(2.f), 7}, {0.70710678f, 0.70710678f, 0}},
        {90, 0, {0, 0, 7}, {0, 1, 0}},    {180, 0, {0, 0, 7}, {-1, 0, 0}},
    };
    engine::Transform& t = Object("Thing").GetTransform();
    for (const Case& c : cases) {
        const std::string what = "angle " + std::to_string(c.angle) + " radius " + std::to_string(c.radius);
        const game::Polar polar{c.angle, c.radius, 7};
        ExpectNear(game::Helper::FromPolar(polar), c.position, 1e-5f, what + " FromPolar");
        game::Helper::SetFromPolar(t, polar);
        ExpectNear(t.Position(), c.position, 1e-5f, what + " position");
        ExpectNear(t.Up(), c.up, 1e-5f, what + " up");
        // Forward stays on +Z at every angle, so up alone decides right: up {0, 1, 0} gives right
        // {1, 0, 0}, and up {1, 0, 0} gives right {0, -1, 0}.
        ExpectNear(t.Forward(), {0, 0, 1}, 1e-5f, what + " forward");
        // Right is tangential: a growing angle moves the object to its own left.
        ExpectNear(t.Right(), {c.up.y, -c.up.x, 0}, 1e-5f, what + " right");
    }
}

TEST_F(MotionTest, PolarAnglesNamingOnePlaceGiveOnePose) {
    engine::Transform& a = Object("A").GetTransform();
    engine::Transform& b = Object("B").GetTransform();
    // Both values are 90 degrees a full turn away: 90 - 360 = -270 and 90 + 360 = 450.
    for (float other : {-270.f, 450.f}) {
        game::Helper::SetFromPolar(a, {90, 5, 1});
        game::Helper::SetFromPolar(b, {other, 5, 1});
        ExpectNear(b.Position(), a.Position(), 1e-5f, "position");
        // A quaternion and its negation describe the same rotation, so the sign of the dot product
        // is dropped; 1 means equal poses.
        const float same = std::abs(glm::dot(a.Rotation(), b.Rotation()));
        EXPECT_NEAR(same, 1.0f, 1e-6f) << other;
    }
}

TEST_F(MotionTest, PolarBottomOfCylinderTurnsHalfWayAboutTheAxis) {
    // Outward is straight down: the shortest turn from up is not unique; the pose still runs +Z.
    engine::Transform& t = Object("Bottom").GetTransform();
    // A half turn about X would also point up at {0, -1, 0}, but it would flip forward to -Z. The
    // checks on forward and right accept only the half turn about Z.
    game::Helper::SetFromPolar(t, {-90, 3, 0});
    ExpectNear(t.Up(), {0, -1, 0}, 1e-5f, "up");
    ExpectNear(t.Forward(), {0, 0, 1}, 1e-5f, "forward");
    ExpectNear(t.Right(), {-1, 0, 0}, 1e-5f, "right");
}

TEST_F(MotionTest, SnapToGridUsesSegmentRadiusElseStartAnchor) {
    engine::SceneObject& level = Object("Level");
    auto& sceneData = level.AddComponent<game::SceneData>();
    // The start anchor lies 3 from the axis, and that distance is the radius expected wherever no
    // Segment is found.
    engine::SceneObject& start = Object("Start", {0, 3, 0}, &level.GetTransform());
    sceneData.StartPosition = &start.GetTransform();
    // SnapToGrid receives nothing but the transform, so the scene data has to be registered before
    // the first call.
    engine::Services::Set<game::SceneData>(&sceneData);

    engine::SceneObject& piece = Object("Piece");
    piece.AddComponent<Segment>().Radius = 4;
    // The holder puts a level between the piece and the snapped object, so looking at the direct
    // parent alone would miss the Segment.
    engine::SceneObject& holder = Object("Holder", {0, 0, 0}, &piece.GetTransform());

    struct Case {
        const char* name;
        engine::Transform* parent;
        glm::vec3 from, to, up;
    };
    // Snapping keeps Z and the direction from the axis and changes only the distance. It works
    // both ways: {0, 9, 20} comes in to y 4, while {-1, 0, 5} is pushed out to x -3.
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
    // Tolerance 0 asks for the exact position, since a point at distance 0 has no direction that
    // could be scaled to a radius.
    ExpectNear(onAxis.Position(), {0, 0, 8}, 0, "on the axis");
}

TEST_F(MotionTest, PolarToPositionWritesGravitableTransformsOnly) {
    Build<game::PolarToPositionSystem>();
    engine::Transform& cube = Object("Cube").GetTransform();
    engine::Transform& still = Object("Still", {1, 2, 3}).GetTransform();

    ecs::Entity e = world.NewEntity();
    e.Get<game::TransformRef>().value = &cube;
    e.Get<game::Polar>() = {180, 4, 12};
    e.Get<game::Gravitable>();
    // This entity differs from the first in lacking Gravitable. Its Polar would put the transform
    // at {9, 0, 9}, so finding it still at {1, 2, 3} shows that the system filtered it out.
    ecs::Entity notProbed = world.NewEntity();
    notProbed.Get<game::TransformRef>().value = &still;
    notProbed.Get<game::Polar>() = {0, 9, 9};

    // A transform destroyed under its entity is skipped, not followed.
    engine::SceneObject& gone = Object("Gone");
    ecs::Entity orphan = world.NewEntity();
    orphan.Get<game::TransformRef>().value = &gone.GetTransform();
    orphan.Get<game::Polar>() = {0, 1, 1};
    orphan.Get<game::Gravitable>();
    // The reference is stored before the object is destroyed, and EndOfFrame completes the
    // destruction, so the system meets a reference whose target is already gone.
    engine::Destroy(gone);
    engine::Runtime::Get().EndOfFrame();

    gameData.State = game::States::Lose;  // no state check: it runs in every state
    // The orphan has no expectation of its own: getting through this frame, with the cube still
    // placed, is its check.
    Frame();
    ExpectNear(cube.Position(), {-4, 0, 12}, 1e-5f, "cube");
    ExpectNear(cube.Up(), {-1, 0, 0}, 1e-5f, "cube up");
    ExpectNear(still.Position(), {1, 2, 3}, 0, "entity without Gravitable");
}

}  // namespace
