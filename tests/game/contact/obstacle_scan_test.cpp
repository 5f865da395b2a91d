// The obstacle scan over a small physics world built in code: walls, cubes, coins and gates ahead
// and at the sides, what the rays cannot see, and what a frame outside the run leaves alone.
#include "game/contact/obstacle_scan.h"

#include <memory>

#include "engine/physics/physics_module.h"
#include "game/core/core_fixture.h"

namespace contact_test {
namespace {

using game::States;

// Wall, Trigger and OtherLayer take the default branch of Place() and get no game component.
// Trigger differs from a plain wall only by its collider's flag, OtherLayer only by its layer.
enum class Kind { Wall, Cube, Coin, Gate, CoinUnderWall, Trigger, OtherLayer, CollectedCoin };

struct Thing {
    Kind What;
    glm::vec3 Centre;
    glm::vec3 Size;
};

// Layer indices, not masks. SetUp() turns 3 into the mask 1 << 3 = 8; layer 5 would be bit 32,
// which that mask does not hold.
constexpr int kTrack = 3;
constexpr int kOther = 5;

class ObstacleScanTest : public core_test::CoreTest {
protected:
    // Must build everything from nothing, since the table test calls it again for each of its
    // cases.
    void SetUp() override {
        CoreTest::SetUp();
        // The runtime gets a raw pointer and the fixture stays the owner, so TearDown() lets the
        // base class finish before it frees the module.
        _physics = std::make_unique<engine::PhysicsModule>();
        engine::Runtime::Get().AddModule(_physics.get());
        configuration.CollisionMask = 1u << kTrack;
        // A reach of 2 falls between the near faces at 1 and the far face at 2.5, so one wall is
        // met and the other is not.
        configuration.ForwardDistance = 2;
        configuration.ForwardRaysAmount = 3;
        configuration.ForwardHalfSize = 0.45f;

        // The character on top of the cylinder (up +Y, right +X, forward +Z); its model stands at
        // (0, 3, 0), so the grids are centred half a unit above it.
        engine::SceneObject& body = Object("Hero", {0, 3, 0});
        auto& view = body.AddComponent<game::PlayerView>();
        // The skin is the body's first child, which the turning test relies on when it calls
        // GetChild(0).
        view.Skin = &Object("Skin", {0, 3, 0}, &body.GetTransform());
        _hero = world->NewEntity();
        _hero.Get<game::PlayerRef>().view = &view;
        _hero.Get<game::Polar>() = game::Polar{90, 3, 0};
        Build<game::RaycastCollisionAnalyzeSystem>();
    }
    void TearDown() override {
        CoreTest::TearDown();
        _physics.reset();
    }

    // Returns the object that carries the collider, which for CoinUnderWall is the child and not
    // the object made first.
    engine::SceneObject& Place(const Thing& t) {
        engine::SceneObject& o = Object("Thing", t.Centre);
        o.Layer = t.What == Kind::OtherLayer ? kOther : kTrack;
        engine::SceneObject* collider = &o;
        switch (t.What) {
            case Kind::Cube:
                o.AddComponent<game::Collectable>().CreateEntity();
                break;
            case Kind::Coin:
                o.AddComponent<game::Coin>().CreateEntity();
                break;
            case Kind::Gate:
                o.AddComponent<game::Multiplier>().CreateEntity();
                break;
            case Kind::CollectedCoin: {
                auto& coin = o.AddComponent<game::Coin>();
                coin.CreateEntity();
                // The component and its collider stay in the scene while the entity is gone, so a
                // ray can still meet a coin that must count neither as a pickup nor as an
                // obstacle.
                coin.Entity.Destroy();
                break;
            }
            case Kind::CoinUnderWall: {
                o.AddComponent<game::ObstacleView>().CreateEntity();
                // The box goes on the child, so what a ray meets is a coin whose parent is an
                // obstacle. The child is an object of its own and needs its own layer to be inside
                // the mask.
                collider = &Object("Coin", t.Centre, &o.GetTransform());
                collider->Layer = kTrack;
                collider->AddComponent<game::Coin>().CreateEntity();
                break;
            }
            default:
                break;
        }
        auto& box = collider->AddComponent<engine::BoxCollider>();
        box.Size = t.Size;
        box.IsTrigger = t.What == Kind::Trigger;
        return *collider;
    }

    // Holds one entry per request, so repeated asks stay visible: two playing frames before a wall
    // give {Lose, Lose}.
    std::vector<States> Requests() { return Pending(); }
    // Counts marks, not ray hits: the gate ahead is 3 units wide and covers the whole grid, yet is
    // expected once.
    int Collected() { return Count<game::Collect>(); }

    std::unique_ptr<engine::PhysicsModule> _physics;
    ecs::Entity _hero;
};

// Faces: ahead at z = 1 (2.5 with `far`), right at x = 1, left at x = -1.
constexpr glm::vec3 kAhead{0, 3.5f, 1.5f}, kFarAhead{0, 3.5f, 3.0f}, kRight{1.5f, 3.5f, 0}, kLeft{-1.5f, 3.5f, 0};
// kWallAcross covers the grid, which spans 0.45 to each side. kSmall spans only 0.3, so rays at
// the grid's edge pass it by; placed at a side, its face is at 1.5 - 0.3 = 1.2.
constexpr glm::vec3 kWallAcross{3, 3, 1}, kWallAlong{1, 3, 3}, kSmall{0.6f, 0.6f, 1};

TEST_F(ObstacleScanTest, WhatTheRaysMeetDecidesLossSteeringAndPickups) {
    struct Case {
        const char* What;
        std::vector<Thing> Things;
        // Written straight into the configuration, so counts below the 2 that loading a file
        // demands can be tried here.
        int Rays;
        bool Lost;
        // A wall ahead loses the run but leaves steering allowed; in the table it is a wall at a
        // side, met last, that refuses it.
        bool CanRotate;
        int Collected;
    };
    // In the wide grid case the box spans x 0.3 to 0.5 and y 3.8 to 4.0. The grid is centred at
    // (0, 3.5), so its corner at (0.45, 3.95) lands inside while its centre ray misses.
    const Case cases[] = {
        {"a wall 1 unit ahead, in reach", {{Kind::Wall, kAhead, kWallAcross}}, 3, true, true, 0},
        {"a wall 2.5 units ahead, out of reach", {{Kind::Wall, kFarAhead, kWallAcross}}, 3, false, true, 0},
        {"a live cube ahead", {{Kind::Cube, kAhead, kWallAcross}}, 3, true, true, 0},
        {"a coin ahead", {{Kind::Coin, kAhead, kSmall}}, 3, false, true, 1},
        {"a multiplier gate ahead", {{Kind::Gate, kAhead, kWallAcross}}, 3, false, true, 1},
        {"a coin under an obstacle is the obstacle", {{Kind::CoinUnderWall, kAhead, kWallAcross}}, 3, true, true, 0},
        {"a coin already collected", {{Kind::CollectedCoin, kAhead, kSmall}}, 3, false, true, 0},
        {"a wall only at the right", {{Kind::Wall, kRight, kWallAlong}}, 3, false, false, 0},
        {"a wall only at the left", {{Kind::Wall, kLeft, kWallAlong}}, 3, false, false, 0},
        {"a coin at the right", {{Kind::Coin, kRight, kSmall}}, 3, false, true, 1},
        // The last hit of the frame decides steering: ahead, then right, then left.
        {"a wall at the right and a coin at the left",
         {{Kind::Wall, kRight, kWallAlong}, {Kind::Coin, kLeft, kSmall}},
         3,
         false,
         true,
         1},
        {"a coin at the right and a wall at the left",
         {{Kind::Coin, kRight, kSmall}, {Kind::Wall, kLeft, kWallAlong}},
         3,
         false,
         false,
         1},
        {"a coin ahead and a wall at the right",
         {{Kind::Coin, kAhead, kSmall}, {Kind::Wall, kRight, kWallAlong}},
         3,
         false,
         false,
         1},
        {"a trigger ahead", {{Kind::Trigger, kAhead, kWallAcross}}, 3, false, true, 0},
        {"a wall outside the mask", {{Kind::OtherLayer, kAhead, kWallAcross}}, 3, false, true, 0},
        {"one ray per row still sees a wall ahead", {{Kind::Wall, kAhead, kWallAcross}}, 1, true, true, 0},
        {"no rays configured see nothing", {{Kind::Wall, kAhead, kWallAcross}}, 0, false, true, 0},
        {"a negative ray count sees nothing", {{Kind::Wall, kRight, kWallAlong}}, -2, false, true, 0},
        {"a wide grid reaches a wall beside the centre",
         {{Kind::Wall, {0.4f, 3.9f, 1.5f}, {0.2f, 0.2f, 1}}},
         5,
         true,
         true,
         0},
        {"two rays per row", {{Kind::Wall, kRight, kWallAlong}}, 2, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The framework has already run SetUp() before the body and runs TearDown() after it, so
        // tearing down first keeps the calls paired and gives each case an empty world.
        TearDown();
        SetUp();
        configuration.ForwardRaysAmount = c.Rays;
        for (const Thing& t : c.Things) Place(t);
        gameData.State = States::Playing;
        gameData.CanRotate = !c.CanRotate;  // so the frame must write it
        Frame();
        // However many rays meet the obstacle, the frame asks for one loss.
        EXPECT_EQ(Requests(), c.Lost ? std::vector<States>{States::Lose} : std::vector<States>{});
        EXPECT_EQ(gameData.CanRotate, c.CanRotate);
        EXPECT_EQ(Collected(), c.Collected);
    }
}

// In a playing frame this scene would ask for a loss, mark the coin and write CanRotate, so an
// unchanged result shows that the state alone held the scan back.
TEST_F(ObstacleScanTest, OutsideTheRunNothingIsCastAndSteeringIsLeftAsItWas) {
    Place({Kind::Wall, kAhead, kWallAcross});
    Place({Kind::Wall, kRight, kWallAlong});
    Place({Kind::Coin, kLeft, kSmall});
    for (States state : {States::None, States::BeforeStart, States::FinalAnimation, States::Win, States::Lose}) {
        SCOPED_TRACE(game::NameOf(state));
        // Both starting values are needed: with one alone, a frame that wrote that same value
        // would go unnoticed.
        for (bool before : {false, true}) {
            gameData.State = state;
            gameData.CanRotate = before;
            Frame();
            EXPECT_EQ(gameData.CanRotate, before);
            EXPECT_TRUE(Requests().empty());
            EXPECT_EQ(Collected(), 0);
        }
    }
}

// The request is not carried out between the two frames, so the state is still Playing and the
// second frame meets the same wall.
TEST_F(ObstacleScanTest, EachFrameOfTheRunAsksAgain) {
    Place({Kind::Wall, kAhead, kWallAcross});
    gameData.State = States::Playing;
    Frame();
    Frame();
    EXPECT_EQ(Requests(), (std::vector<States>{States::Lose, States::Lose}));
}

TEST_F(ObstacleScanTest, TheGridTurnsWithTheCharacter) {
    // At the bottom of the cylinder (angle -90) the character's up is -Y and its right -X: a wall
    // at world +X is at its left, and one below it is ahead of nothing.
    engine::Transform& body =
        gameData.Player ? gameData.Player->GetTransform() : _hero.Get<game::PlayerRef>().view->GetTransform();
    // Half a turn about Z sends +Y to -Y and +X to -X but keeps +Z forward. Only the transforms
    // change; the Polar component keeps its angle of 90.
    body.SetPositionAndRotation({0, -3, 0}, glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 0, 1)));
    body.GetChild(0)->SetPosition({0, -3, 0});
    // The grid's centre is now half a unit along -Y from the body, at (0, -3.5, 0), level with
    // this wall, whose near face is at x = 1.
    Place({Kind::Wall, {1.5f, -3.5f, 0}, kWallAlong});
    Place({Kind::Wall, {0, 3.5f, 1.5f}, kWallAcross});  // ahead of the top, not of the bottom
    gameData.State = States::Playing;
    Frame();
    // The second wall spans y 2 to 5, far from a grid around y -3.5. A loss here would mean the
    // grid had stayed at the top.
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(gameData.CanRotate);
}

}  // namespace
}  // namespace contact_test
