// The built-in player's rays straight ahead, kept from frame to frame: what they answer, and when
// they must look again (a wall that appears, goes or moves ahead, a hit run past, a change of height),
// checked against rays cast afresh in a small physics world built in code.
#include "game/autoplay/lane_rays.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/core/process_state.h"
#include "engine/physics/physics_module.h"
#include "game/contact/falls_and_hits.h"
#include "game/core/test_helpers.h"

namespace {

using game::AutoplayLaneRays;

constexpr int kWallLayer = 3;
constexpr int kSensorLayer = 8;
constexpr int kUnsensedLayer = 9;
constexpr float kRadius = 5;

class LaneRaysTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override { engine::ProcessState::ResetAll(); }

    static glm::vec3 Ahead(float angle, float z, float height = 0.5f) {
        const float a = glm::radians(angle);
        return {std::cos(a) * (kRadius + height), std::sin(a) * (kRadius + height), z};
    }

    // A box one unit deep standing on the track at `angle`, as wide as `width` units round it.
    engine::SceneObject& Wall(const std::string& name, float angle, float z, float width = 1, int layer = kWallLayer) {
        engine::SceneObject& o = game_test::MakeObject(name, Ahead(angle, z));
        o.GetTransform().SetRotation(glm::angleAxis(glm::radians(angle), glm::vec3(0, 0, 1)));
        o.Layer = layer;
        o.AddComponent<engine::BoxCollider>().Size = {1, width, 1};
        return o;
    }

    // An enemy's detector: a trigger sphere that senses the character.
    engine::SceneObject& Detector(const std::string& name, float angle, float z, int layer) {
        engine::SceneObject& o = game_test::MakeObject(name, Ahead(angle, z));
        o.Layer = layer;
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.IsTrigger = true;
        sphere.Radius = 1;
        o.AddComponent<game::DeathDetector>();
        return o;
    }

    static AutoplayLaneRays::Eye At(float z, float radius = kRadius) {
        return {radius, z, 1u << kWallLayer, 1u << kSensorLayer};
    }

    static int LaneAt(float angle) { return static_cast<int>(std::lround((angle + 180) / AutoplayLaneRays::LaneStep)); }

    // What the kept rays answer, and what rays cast afresh answer, for the same eye.
    std::array<float, AutoplayLaneRays::Lanes> Look(const AutoplayLaneRays::Eye& eye) {
        std::array<float, AutoplayLaneRays::Lanes> free{};
        rays.Look(eye, free);
        return free;
    }
    static std::array<float, AutoplayLaneRays::Lanes> Fresh(const AutoplayLaneRays::Eye& eye) {
        AutoplayLaneRays fresh;
        std::array<float, AutoplayLaneRays::Lanes> free{};
        fresh.Look(eye, free);
        return free;
    }

    engine::PhysicsModule physics;
    AutoplayLaneRays rays;
};

TEST_F(LaneRaysTest, ALaneIsFreeUpToTheNearestThingThatWouldEndTheRun) {
    Wall("near", 0, 10);
    Wall("far behind near", 0, 16);
    Wall("beside", 40, 20);
    Detector("sensed", -60, 12, kSensorLayer);
    Detector("on a layer that cannot meet the character", 90, 12, kUnsensedLayer);
    Wall("behind the character", 120, -3);
    Wall("on a layer nobody looks at", 150, 8, 1, kUnsensedLayer);
    const auto free = Look(At(0));
    struct Case {
        const char* name;
        float angle, expected;
    };
    const Case cases[] = {
        {"the nearer of two walls, from the character's depth to its face", 0, 9.5f},
        {"a wall further on in another lane", 40, 19.5f},
        {"an enemy's detector, from where its sphere begins", -60, 11},
        {"a detector that cannot sense the character blocks nothing", 90, AutoplayLaneRays::Distance},
        {"a wall behind the character's depth", 120, AutoplayLaneRays::Distance},
        {"a wall on a layer outside the mask", 150, AutoplayLaneRays::Distance},
        {"an empty lane", -120, AutoplayLaneRays::Distance},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(free[static_cast<std::size_t>(LaneAt(c.angle))], c.expected, 1e-3f) << c.name;
}

TEST_F(LaneRaysTest, AQuietTrackIsAnsweredFromWhatTheRaysKeptAsTheCharacterRunsOn) {
    Wall("first", 0, 3);
    Wall("second", 0, 9);
    engine::SceneObject& far = Wall("far beyond every ray", 60, 200);
    Look(At(0));
    const std::int64_t first = rays.Casts();
    EXPECT_EQ(first, AutoplayLaneRays::Lanes * AutoplayLaneRays::RaysPerLane) << "every ray once";

    // Run on by a few units, past the first wall: the second one answers, and nothing is cast.
    const auto free = Look(At(5));
    EXPECT_EQ(rays.Casts(), first);
    EXPECT_NEAR(free[static_cast<std::size_t>(LaneAt(0))], 3.5f, 1e-3f) << "the second wall, the first run past";
    EXPECT_EQ(free, Fresh(At(5)));

    // A change that no ray can meet costs no ray either.
    far.GetTransform().SetPosition(Ahead(60, 190));
    Look(At(5));
    EXPECT_EQ(rays.Casts(), first);
}

TEST_F(LaneRaysTest, AChangeAheadIsSeenAtTheNextLookAndCostsOnlyTheRaysItMeets) {
    struct Case {
        const char* name;
        float angle;   // where the lane checked is
        float before;  // its free distance before the change
        float after;
    };
    engine::SceneObject& moving = Wall("moving", 30, 14);
    engine::SceneObject& going = Wall("going", -30, 12);
    engine::SceneObject& jittering = Wall("jittering", 90, 8);
    const auto seen = Look(At(0));
    const std::int64_t before = rays.Casts();

    Wall("appearing", 0, 10);
    Detector("arriving", -90, 9, kSensorLayer);
    moving.GetTransform().SetPosition(Ahead(30, 5));
    going.SetActive(false);
    jittering.GetTransform().SetPosition(Ahead(90, 8) + glm::vec3(0, 1e-6f, 0));
    const auto free = Look(At(0.5f));
    const Case cases[] = {
        {"a wall that appears ahead", 0, AutoplayLaneRays::Distance, 9},  {"a wall that moves nearer", 30, 13.5f, 4},
        {"a wall that goes", -30, 11.5f, AutoplayLaneRays::Distance},     {"a wall that only jitters", 90, 7.5f, 7},
        {"an enemy that arrives", -90, AutoplayLaneRays::Distance, 7.5f},
    };
    for (const Case& c : cases) {
        const auto lane = static_cast<std::size_t>(LaneAt(c.angle));
        EXPECT_NEAR(seen[lane], c.before, 1e-3f) << c.name;
        EXPECT_NEAR(free[lane], c.after, 1e-3f) << c.name;
    }
    EXPECT_EQ(free, Fresh(At(0.5f)));
    const std::int64_t cast = rays.Casts() - before;
    EXPECT_GT(cast, 0);
    EXPECT_LT(cast, AutoplayLaneRays::Lanes * AutoplayLaneRays::RaysPerLane / 4)
        << "only the rays of the lanes the changes span";
}

TEST_F(LaneRaysTest, AnotherHeightAboveTheAxisOrAResetLooksAgainEverywhere) {
    Wall("wall", 0, 10);
    Look(At(0));
    struct Case {
        const char* name;
        AutoplayLaneRays::Eye eye;
        bool reset;
        bool castsAll;
    };
    const Case cases[] = {
        {"within the slack of the height", At(0.2f, kRadius + AutoplayLaneRays::RadiusSlack / 2), false, false},
        {"on a ramp a little higher", At(0.4f, kRadius + 0.3f), false, true},
        {"a reset", At(0.6f, kRadius + 0.3f), true, true},
    };
    for (const Case& c : cases) {
        if (c.reset) rays.Reset();
        const std::int64_t before = rays.Casts();
        const auto free = Look(c.eye);
        EXPECT_EQ(rays.Casts() - before, c.castsAll ? AutoplayLaneRays::Lanes * AutoplayLaneRays::RaysPerLane : 0)
            << c.name;
        EXPECT_NEAR(free[static_cast<std::size_t>(LaneAt(0))], 10 - 0.5f - c.eye.Z, 1e-3f) << c.name;
    }
}

TEST_F(LaneRaysTest, ALaneCrowdedWithMoreHitsThanARayHoldsIsCastAgainAsItIsRunThrough) {
    // Solid things the rays report but that end nothing (on a layer only sensed), more of them than
    // one ray holds, and a wall beyond them that a ray sees only once some are behind.
    for (int z = 1; z <= 26; ++z) {
        engine::SceneObject& slab = game_test::MakeObject("slab " + std::to_string(z), Ahead(0, static_cast<float>(z)));
        slab.Layer = kSensorLayer;
        slab.AddComponent<engine::BoxCollider>().Size = {1, 1, 0.2f};
    }
    Wall("wall", 0, 28);
    for (const float z : {0.0f, 4.0f}) {
        const auto kept = Look(At(z));
        EXPECT_EQ(kept, Fresh(At(z))) << "at depth " << z;
    }
    EXPECT_NEAR(Look(At(4))[static_cast<std::size_t>(LaneAt(0))], 23.5f, 1e-3f);
}

TEST_F(LaneRaysTest, KeptRaysAnswerAsFreshOnesOnABusyTrack) {
    // Walls come, go and move at random while the character runs through them; every frame the
    // kept rays must answer what rays cast afresh answer.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-180, 180), depth(0, 60), width(0.5f, 3);
    std::vector<engine::SceneObject*> walls;
    for (int i = 0; i < 80; ++i)
        walls.push_back(&Wall("wall " + std::to_string(i), angle(random), depth(random), width(random)));
    float z = 0;
    for (int frame = 0; frame < 240; ++frame) {
        z += 8.0f / 60.0f;
        for (int change = 0; change < 3; ++change) {
            engine::SceneObject& wall = *walls[random() % walls.size()];
            switch (random() % 3) {
                case 0:
                    wall.SetActive(!wall.ActiveSelf());
                    break;
                case 1:
                    wall.GetTransform().SetPosition(Ahead(angle(random), z + depth(random) * 0.5f));
                    break;
                default:
                    wall.GetTransform().SetPosition(wall.GetTransform().Position() + glm::vec3(0, 0, -0.3f));
            }
        }
        const auto kept = Look(At(z)), fresh = Fresh(At(z));
        for (int lane = 0; lane < AutoplayLaneRays::Lanes; ++lane)
            ASSERT_NEAR(kept[static_cast<std::size_t>(lane)], fresh[static_cast<std::size_t>(lane)], 1e-3f)
                << "frame " << frame << ", lane " << lane;
    }
    EXPECT_LT(rays.Casts(), 240 * AutoplayLaneRays::Lanes * AutoplayLaneRays::RaysPerLane / 4)
        << "kept rays that are cast again every frame keep nothing";
}

}  // namespace
