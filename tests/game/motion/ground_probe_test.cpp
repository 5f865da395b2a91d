// Ground probes: where the rays start and end, standing, overhangs, sinking, lifts, pickups and the
// object's own collider, in a small physics world built in code.
#include "game/motion/ground_probe.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "game/core/cylinder_object.h"
#include "game/core/polar.h"
#include "game/motion/polar_to_position.h"
#include "motion_fixture.h"

namespace {

using motion_test::ExpectNear;
using motion_test::MotionTest;

constexpr int kGroundLayer = 8;

TEST_F(MotionTest, ProbeRaysStartAboveAndReachBelowTheFeet) {
    // Default values: D 0.3, two rays a row, half size 0.3. Standing on top of the cylinder at radius 3.
    struct Case {
        const char* name;
        float lead, top;
    };
    const Case cases[] = {{"character's probe", game::PlayerGravitySystem::Lead, 10.15f},
                          {"general probe", game::CubeGravitySystem::Lead, 0.65f}};
    const game::Polar polar{90, 3, 20};
    for (const Case& c : cases) {
        const game::ProbeGrid grid =
            game::Helper::MakeProbeGrid(polar, {0, 3, 20}, {0, 0, 1}, {1, 0, 0}, configuration, c.lead);
        ExpectNear(grid.Down, {0, -1, 0}, 1e-6f, c.name);
        ASSERT_EQ(grid.Count, 2) << c.name;
        EXPECT_NEAR(grid.Step, 0.6f, 1e-6f) << c.name;
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                const glm::vec3 origin = grid.Origin(i, j);
                EXPECT_NEAR(origin.y - 3, c.top, 1e-4f) << c.name;
                EXPECT_NEAR((origin + grid.Down * grid.Length).y - 3, -0.15f, 1e-4f) << c.name << " end";
                EXPECT_NEAR(origin.x, i == 0 ? -0.3f : 0.3f, 1e-6f) << c.name << " along right";
                EXPECT_NEAR(origin.z, j == 0 ? 19.7f : 20.3f, 1e-5f) << c.name << " along forward";
            }
        }
    }
}

TEST_F(MotionTest, ProbeGridOfOneRayAndAtTheAxisStaysFinite) {
    configuration.VerticalRaysAmount = 1;
    const game::ProbeGrid single =
        game::Helper::MakeProbeGrid({90, 3, 0}, {0, 3, 0}, {0, 0, 1}, {1, 0, 0}, configuration, 0.5f);
    ExpectNear(single.Origin(0, 0), {0, 3.65f, 0}, 1e-5f, "one ray from the centre of the footprint");

    configuration.VerticalRaysAmount = 2;
    // Sunk to the axis: "down" still follows the angle instead of becoming NaN.
    const game::ProbeGrid axis =
        game::Helper::MakeProbeGrid({0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, -1, 0}, configuration, 0.5f);
    ExpectNear(axis.Down, {-1, 0, 0}, 1e-6f, "down at the axis");
}

// A track in code: a cylinder of radius 3 along the axis from z -50 to 0, then a gap.
class ProbeWorld : public MotionTest {
protected:
    void SetUp() override {
        MotionTest::SetUp();
        configuration.CollisionMask = 1u << kGroundLayer;
        Track("Ground", 3, -50, 0);
    }

    engine::CylinderCollider& Track(const std::string& name, float radius, float fromZ, float toZ) {
        engine::SceneObject& o = Object(name, {0, 0, (fromZ + toZ) / 2});
        o.Layer = kGroundLayer;
        auto& cylinder = o.AddComponent<engine::CylinderCollider>();
        cylinder.Radius = radius;
        cylinder.Height = toZ - fromZ;
        return cylinder;
    }

    engine::BoxCollider& Box(const std::string& name, const glm::vec3& centre, const glm::vec3& size) {
        engine::SceneObject& o = Object(name, centre);
        o.Layer = kGroundLayer;
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.Size = size;
        return box;
    }

    // A probed object placed at its polar position, as PolarToPositionSystem left it last frame.
    ecs::Entity Probed(const std::string& name, const game::Polar& polar, bool character = false) {
        engine::SceneObject& o = Object(name);
        game::Helper::SetFromPolar(o.GetTransform(), polar);
        ecs::Entity e = world.NewEntity();
        e.Get<game::TransformRef>().value = &o.GetTransform();
        e.Get<game::Polar>() = polar;
        e.Get<game::Gravitable>();
        if (character) {
            auto& view = o.AddComponent<game::PlayerView>();
            view.Entity = e;
            e.Get<game::PlayerRef>().view = &view;
        }
        return e;
    }

    static float RadiusOf(ecs::Entity e) { return e.Get<game::Polar>().Radius; }

    engine::PhysicsModule physics;
};

TEST_F(ProbeWorld, ObjectStandsOnTheHighestGroundUnderItsFootprint) {
    Build<game::CubeGravitySystem>();
    struct Case {
        const char* name;
        float z, radius, expected;
    };
    const Case cases[] = {
        {"flat ground", -10, 3, 3},
        {"a little above the ground drops onto it at once", -10, 3.1f, 3},
        {"half over the gap is held by the other half", 0, 3, 3},
        {"fully over the gap sinks by Gravity x frame time", 10, 3, 3 - 3 * 0.02f},
        {"too high above the ground to see it sinks too", -10, 3.4f, 3.4f - 3 * 0.02f},
    };
    std::vector<ecs::Entity> entities;
    for (const Case& c : cases) entities.push_back(Probed(c.name, {90, c.radius, c.z}));
    Frame(0.02f);
    for (size_t i = 0; i < entities.size(); ++i)
        EXPECT_NEAR(RadiusOf(entities[i]), cases[i].expected, 1e-4f) << cases[i].name;
}

TEST_F(ProbeWorld, CubeOverTheGapSinksToTheAxisAndStaysThere) {
    Build<game::CubeGravitySystem, game::PolarToPositionSystem>();
    ecs::Entity cube = Probed("Cube", {90, 3, 10});
    for (int frame = 1; frame <= 20; ++frame) Frame(0.02f);
    EXPECT_NEAR(RadiusOf(cube), 3 - 20 * 0.06f, 1e-3f) << "a constant speed, not an acceleration";
    for (int frame = 0; frame < 60; ++frame) Frame(0.02f);
    EXPECT_EQ(RadiusOf(cube), 0);
    const glm::vec3 p = cube.Get<game::TransformRef>().value->Position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "an object on the axis keeps probing along its angle";
    ExpectNear(p, {0, 0, 10}, 1e-5f, "on the axis");
}

TEST_F(ProbeWorld, ObjectsOwnColliderDoesNotHoldItUp) {
    Build<game::CubeGravitySystem>();
    ecs::Entity cube = Probed("Cube", {90, 3, 10});  // over the gap
    engine::SceneObject& o = cube.Get<game::TransformRef>().value->GetSceneObject();
    o.Layer = kGroundLayer;
    auto& own = o.AddComponent<engine::BoxCollider>();
    own.Center = {0, 0.3f, 0};  // a plate inside the probe's reach, below where its rays start
    own.Size = {2, 0.1f, 2};
    Frame(0.02f);
    EXPECT_NEAR(RadiusOf(cube), 3 - 0.06f, 1e-4f);
}

// A cube comes to rest on a flat plate on the track; then something happens to what its rays reach.
// A probe that kept what it met while the cube rested must see every one of these the frame after.
// The plate is flat, so the footprint's corner rays meet it farthest from the axis.
TEST_F(ProbeWorld, RestingCubeFeelsWhatHappensUnderIt) {
    struct Case {
        const char* name;
        std::function<void(engine::BoxCollider& plate)> act;
        float top;  // of the plate the cube stands on after it; 0: none, the cube falls
    };
    const Case cases[] = {
        {"nothing happens", [](engine::BoxCollider&) {}, 3.5f},
        {"the plate is destroyed (shot)",
         [](engine::BoxCollider& plate) {
             engine::Destroy(&plate.GetSceneObject());
             engine::Runtime::Get().EndOfFrame();
         },
         0},
        {"the plate's collider goes (its intact look broken)",
         [](engine::BoxCollider& plate) { plate.GetSceneObject().SetActive(false); }, 0},
        {"the plate sinks a little",
         [](engine::BoxCollider& plate) {
             engine::Transform& t = plate.GetTransform();
             t.SetPosition(t.Position() - glm::vec3(0, 0.1f, 0));
         },
         3.4f},
        {"the plate grows taller",
         [](engine::BoxCollider& plate) {
             plate.GetTransform().SetLocalScale({1, 1.4f, 1});
         },
         3.6f},
        {"the plate is swapped for a higher one",
         [this](engine::BoxCollider& plate) {
             const glm::vec3 at = plate.GetTransform().Position();
             engine::Destroy(&plate.GetSceneObject());
             engine::Runtime::Get().EndOfFrame();
             Box("Higher plate", {at.x, 3.4f, at.z}, {2, 0.4f, 2});
         },
         3.6f},
    };
    const float corner = configuration.VerticalHalfSize;
    Build<game::CubeGravitySystem, game::PolarToPositionSystem>();
    float z = -45;
    for (const Case& c : cases) {
        z += 6;
        engine::BoxCollider& plate = Box(std::string(c.name) + " plate", {0, 3.25f, z}, {2, 0.5f, 2});
        ecs::Entity cube = Probed(c.name, {90, 3.5f, z});
        for (int frame = 0; frame < 3; ++frame) Frame(0.02f);
        const float rest = RadiusOf(cube);
        ASSERT_NEAR(rest, std::hypot(3.5f, corner), 1e-4f) << c.name << ": at rest on the plate";
        c.act(plate);
        Frame(0.02f);
        EXPECT_NEAR(RadiusOf(cube), c.top > 0 ? std::hypot(c.top, corner) : rest - 0.06f, 1e-4f) << c.name;
        cube.Destroy();
    }
}

// Stacks of cubes all round the cylinder come to rest and stay still: rays cast from a cube a float
// step off its ground meet that ground a step off, and following that step each frame would move
// every cube of a stack (and its collider, so every probe above casts again) back and forth for ever.
TEST_F(ProbeWorld, StacksAllRoundTheCylinderComeToRestAndStayStill) {
    Build<game::CubeGravitySystem, game::PolarToPositionSystem>();
    std::vector<ecs::Entity> cubes;
    for (int column = 0; column < 24; ++column) {
        const float angle = 7.3f + 15.1f * static_cast<float>(column);
        for (int level = 0; level < 3; ++level) {
            ecs::Entity cube = Probed(
                "Stacked", {angle, 3.05f + static_cast<float>(level), -48.0f + 1.9f * static_cast<float>(column)});
            engine::SceneObject& o = cube.Get<game::TransformRef>().value->GetSceneObject();
            o.Layer = kGroundLayer;
            auto& box = o.AddComponent<engine::BoxCollider>();
            box.Center = {0, 0.5f, 0};
            cubes.push_back(cube);
        }
    }
    for (int frame = 0; frame < 30; ++frame) Frame(0.02f);
    std::vector<float> rest;
    for (ecs::Entity cube : cubes) rest.push_back(RadiusOf(cube));
    for (size_t i = 0; i < cubes.size(); ++i)
        ASSERT_NEAR(rest[i], 3.0f + static_cast<float>(i % 3), 0.1f) << "cube " << i << " on the one below";
    const std::uint64_t changes = engine::Physics::ChangeCount();
    for (int frame = 0; frame < 10; ++frame) Frame(0.02f);
    for (size_t i = 0; i < cubes.size(); ++i) EXPECT_EQ(RadiusOf(cubes[i]), rest[i]) << "cube " << i;
    EXPECT_EQ(engine::Physics::ChangeCount(), changes) << "no collider moved";
}

TEST_F(ProbeWorld, CharacterStandsAndClimbsAStairStep) {
    Build<game::PlayerGravitySystem, game::CubeGravitySystem>();
    ecs::Entity flat = Probed("OnFlat", {90, 3, -30}, true);
    Frame(0.02f);
    EXPECT_NEAR(RadiusOf(flat), 3, 1e-4f);
    flat.Destroy();

    // A stair of the finale's height, past the end of the track: both probes see it, so it stands.
    // (Where colliders overlap the general probe takes the first hit reported, not the highest.)
    Track("Stair", 3.3f, 2, 6);
    ecs::Entity climber = Probed("Climber", {90, 3, 4}, true);
    Frame(0.02f);
    EXPECT_NEAR(RadiusOf(climber), 3.3f, 1e-4f);
}

TEST_F(ProbeWorld, CharactersProbeCollectsPickupsInsteadOfStandingOnThem) {
    struct Case {
        const char* name;
        bool multiplier;
        float width;  // across the footprint (x); 2 covers every ray, 0.5 only the right-hand ones
        float expected;
    };
    const Case cases[] = {
        {"coin under every ray: no ground this frame", false, 2, 3 - 0.06f},
        {"coin under half the rays: the ground holds", false, 0.5f, 3},
        {"gate under every ray", true, 2, 3 - 0.06f},
    };
    Build<game::PlayerGravitySystem>();
    float z = -40;
    for (const Case& c : cases) {
        z += 8;
        ecs::Entity character = Probed(std::string(c.name) + " character", {90, 3, z}, true);
        engine::BoxCollider& box = Box(c.name, {c.width == 2 ? 0.f : 0.3f, 3.8f, z}, {c.width, 0.2f, 2});
        engine::SceneObject& o = box.GetSceneObject();
        game::CylinderObject* pickup = c.multiplier
                                           ? static_cast<game::CylinderObject*>(&o.AddComponent<game::Multiplier>())
                                           : &o.AddComponent<game::Coin>();
        pickup->Entity = world.NewEntity();
        pickup->Entity.Get<game::Polar>() = {90, 3.8f, z};

        Frame(0.02f);
        EXPECT_TRUE(pickup->Entity.Has<game::Collect>()) << c.name;
        EXPECT_NEAR(RadiusOf(character), c.expected, 1e-4f) << c.name;
        character.Destroy();
        engine::Destroy(o);
        engine::Runtime::Get().EndOfFrame();
    }
}

}  // namespace
