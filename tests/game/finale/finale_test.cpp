// The finale: the staircase of the cubes shot, the kill counter counted down, the zone the kill count
// earns, the jump onto it and the money it multiplies.
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <locale>
#include <string>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/core/build_flags.h"
#include "game/core/camera_staff.h"
#include "game/core/core_fixture.h"
#include "game/finale/final_award.h"
#include "game/finale/final_cube.h"
#include "game/finale/final_stairs.h"
#include "game/level/state.h"

namespace {

using game::Helper::AwardedMoney;
using game::Helper::FinalAwardIndex;
using game::Helper::FinalStairCount;

// Two kills make a stair, rounded down, so 25 give 12. The count stops at 47 stairs and a negative
// count is taken as 0. The zone is held to the last one there is: 25 kills earn index 2 among five
// zones but index 1 among two, and with no zones the index is 0.
TEST(FinaleRules, StairsZoneAndMoneyFollowTheKillCount) {
    struct Case {
        int Kills, Zones;
        int Stairs, Zone;
    };
    const Case cases[] = {
        {0, 5, 0, 0},   {1, 5, 0, 0},   {2, 5, 1, 0},    {25, 5, 12, 2}, {25, 2, 12, 1},
        {94, 5, 47, 4}, {95, 5, 47, 4}, {500, 5, 47, 4}, {-3, 5, 0, 0},  {30, 0, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kills " + std::to_string(c.Kills) + ", zones " + std::to_string(c.Zones));
        EXPECT_EQ(FinalStairCount(c.Kills), c.Stairs);
        EXPECT_EQ(FinalAwardIndex(c.Kills, c.Zones), c.Zone);
    }
    struct Money {
        int Before;
        float Award;
        int After;
    };
    // Halves go to the even neighbour: 2.5 adds 2, 3.5 adds 4.
    const Money money[] = {{5, 0.5f, 7}, {7, 0.5f, 11},   {100, 1.5f, 250},
                           {0, 5, 0},    {70, 2.5f, 245}, {2000000000, 5, INT_MAX}};
    // The award is added on top of the money and does not replace it: 100 with 1.5 becomes 100 +
    // 150 = 250. A sum too large for an int stops at INT_MAX, as the last row shows.
    for (const Money& m : money) EXPECT_EQ(AwardedMoney(m.Before, m.Award), m.After) << m.Before << " with " << m.Award;
}

// A device language that writes decimals with a comma.
struct CommaDecimals : std::numpunct<char> {
    // Streams ask this facet for the decimal separator when they write a float, so a label
    // formatted under the global locale would come out as "x1,5".
    char do_decimal_point() const override { return ','; }
};

TEST(FinaleRules, ZoneLabelsWriteTheirAwardWithAPointInEveryLanguage) {
    // The locale takes ownership of the facet, so the bare new needs no delete. The call returns
    // the previous global locale, which is kept in order to put it back.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    for (const auto& [award, text] : std::vector<std::pair<float, std::string>>{
             {1, "x1"}, {1.5f, "x1.5"}, {2, "x2"}, {1.2f, "x1.2"}, {0.25f, "x0.25"}})
        EXPECT_EQ(game::AwardLabel(award), text);
    // The global locale belongs to the whole process, and tests run later would otherwise write
    // commas. The loop uses EXPECT, which does not leave the test, so a wrong label still gets
    // here.
    std::locale::global(before);
}

// What an award template is refused for when it loads: the finale reads a zone and its info with
// one index.
TEST(FinaleRules, AnAwardTemplateNeedsAZoneAndOneInfoPerZone) {
    struct Case {
        int Zones, Infos;
        std::vector<std::string> Errors;
    };
    const std::vector<Case> cases = {
        {3, 3, {}},
        {0, 0, {"templates/finale/FinalAward.json: /components/0/Zones: needs at least one zone to land on"}},
        {3,
         2,
         {"templates/finale/FinalAward.json: /components/0/ZoneInfos: has 2 entries for 3 zones: one per zone, in the "
          "same order"}},
        {1,
         2,
         {"templates/finale/FinalAward.json: /components/0/ZoneInfos: has 2 entries for 1 zones: one per zone, in the "
          "same order"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Zones) + " zones, " + std::to_string(c.Infos) + " infos");
        game::FinalAward award;
        // The entries stay empty, as only the two counts are compared: three empty zones with
        // three empty infos are accepted.
        award.Zones.resize(static_cast<std::size_t>(c.Zones));
        award.ZoneInfos.resize(static_cast<std::size_t>(c.Infos));
        std::vector<std::string> errors;
        // Errors are collected in the vector, and each message is put together from the file name,
        // the path given to the reader and the field at fault.
        engine::ReflectContext context;
        context.Errors = &errors;
        context.File = "templates/finale/FinalAward.json";
        // AfterLoad is called on its own with an empty object, so no field is read from JSON and
        // the sizes set above are what it judges.
        nlohmann::json fields = nlohmann::json::object();
        engine::Reflector reader(engine::Reflector::Mode::Load, fields, context, "/components/0");
        award.AfterLoad(reader);
        // The whole list is compared, so an additional message fails too. With no zones and no
        // infos only the missing zone is reported, because the counts agree.
        EXPECT_EQ(errors, c.Errors);
    }
}

// A level's finale in code: the character at the final point's angle, a staircase template whose
// appearance is a short timeline, an award of three zones.
class FinaleTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        engine::SceneObject& cube = *stair.Root;
        auto& finalCube = cube.AddComponent<game::FinalCube>();
        finalCube.Timeline = &cube.AddComponent<engine::TimelinePlayer>();
        appear.Duration = 0.2f;
        // The player keeps a pointer to this asset, which is why the asset is a member of the
        // fixture and not a local of SetUp.
        finalCube.Timeline->Timeline = &appear;
        configuration.FinalCubeTemplate = &stair;
        configuration.FinalStairYOffset = 0.25f;
        configuration.FinalStairDelayBetweenCubesSpawn = 0.2f;
        configuration.JumpDuration = 1;

        engine::SceneObject& root = *award.Root;
        auto& finalAward = root.AddComponent<game::FinalAward>();
        for (int j = 0; j < 3; ++j) {
            // Zones and points are created in the template's own storage, under its root, so they
            // are part of what gets instantiated and not loose objects in the scene.
            engine::SceneObject& zone = award.Storage->CreateObject("Zone" + std::to_string(j), &root.GetTransform());
            auto& z = zone.AddComponent<game::Zone>();
            z.Label = &zone.AddComponent<engine::TextMesh>();
            engine::SceneObject& point = award.Storage->CreateObject("Point", &zone.GetTransform());
            // Each point gets its own height and distance, so landing on the wrong zone cannot
            // pass: zone 1 has its point at {0, 5, 7.5} from the zone, zone 2 at {0, 6, 12.5}.
            point.GetTransform().SetLocalPosition({0, 4 + j, 5.0f * j + 2.5f});
            z.FinalPoint = &point.GetTransform();
            finalAward.Zones.emplace_back(&z);
        }
        // One info per zone in the same order, since both lists are read with one index: index 1
        // has the award 1.5.
        finalAward.ZoneInfos = {{{0, 0, 1, 1}, 1}, {{0, 1, 0, 1}, 1.5f}, {{1, 0, 0, 1}, 2}};
        configuration.FinalAward = &award;

        finalPoint = &Object("FinalPoint", {0, 0, 100}).GetTransform();
        gameData.FinalPoint = finalPoint;
        // StartFinale runs a single Frame, and the tests then expect both the new state and the
        // finished award. The state change therefore has to come before the award in this order.
        Build<game::ChangeStateSystem, game::CreateFinalAwardSystem, game::StopWhenReachLastCubeSystem>();
        Spawn(90);
    }

    // The character standing on the track at `angle` degrees round the axis, a little before the
    // final point, running.
    void Spawn(float angle) {
        // The body is turned by angle - 90 so that its up direction points away from the axis: at
        // 90 it stands upright, at 30 it is turned by -60 and stands at about {2.6, 1.5, 99}.
        engine::SceneObject& body = engine::Instantiate(*character.Root, {0, 0, 0}, glm::quat(1, 0, 0, 0));
        player = body.GetComponent<game::PlayerView>();
        // Stands in for the character's animation and keeps the calls in order, so a test can
        // check what was played and when.
        animation = &body.AddComponent<core_test::RecordingAnimation>();
        player->Animation = animation;
        const float a = glm::radians(angle);
        body.GetTransform().SetPositionAndRotation({3 * std::cos(a), 3 * std::sin(a), 99},
                                                   glm::angleAxis(glm::radians(angle - 90), glm::vec3(0, 0, 1)));
        entity = world->NewEntity();
        entity.Get<game::PlayerRef>().view = player;
        entity.Get<game::Moving>();
        entity.Get<game::Gravitable>();
        // Has to agree with the transform set above: the same angle, the radius 3 and the same z.
        entity.Get<game::Polar>() = {angle, 3, 99};
        gameData.Player = player;
    }

    void StartFinale(int kills) {
        // The kills are set before the state is posted, because the stairs, the zone and the
        // counter are worked out from them while the frame below handles the change.
        gameData.KilledCubes = kills;
        gameData.State = game::States::Playing;
        Post(game::States::FinalAnimation);
        Frame();
    }

    // Finds the stairs by their component among the active scene's root objects. The tests use the
    // index as the stair number, so the result keeps the order of the roots.
    std::vector<engine::SceneObject*> Stairs() const {
        std::vector<engine::SceneObject*> out;
        for (auto& o : engine::Runtime::Get().ActiveScene().Roots())
            if (o->GetComponent<game::FinalCube>()) out.push_back(o);
        return out;
    }

    // The label is optional on the game screen, and several tests run without one.
    std::string KillLabel() const { return ui->GameScreen->KilledCubes ? ui->GameScreen->KilledCubes->Content : ""; }

    // Frames of the engine and the finale systems together, so routines and tweens run.
    void Play(int frames) {
        // One turn moves tweens on by 0.02 s, so a one-second jump needs 50 turns. The systems run
        // after the tween step and can act on its outcome in the same turn.
        for (int i = 0; i < frames; ++i) {
            EngineFrames(1);
            engine::Tween::Step(0.02f);
            Frame();
        }
    }

    engine::Template stair = game_test::MakeTemplate("Stair");
    engine::Template award = game_test::MakeTemplate("Award");
    engine::TimelineAsset appear;
    engine::Transform* finalPoint = nullptr;
    game::PlayerView* player = nullptr;
    core_test::RecordingAnimation* animation = nullptr;
    ecs::Entity entity;
};

TEST_F(FinaleTest, TheStaircaseHasHalfAsManyStairsAsKillsAndCountsTheKillsDown) {
    // Attached before the finale starts, as its text is expected right after the first frame.
    ui->GameScreen->KilledCubes = &Object("Kills", {}, &ui->GameScreen->GetTransform()).AddComponent<engine::Text>();
    StartFinale(25);
    EXPECT_EQ(gameData.State, game::States::FinalAnimation);
    const std::vector<engine::SceneObject*> stairs = Stairs();
    ASSERT_EQ(stairs.size(), 12u);
    EXPECT_EQ(KillLabel(), "<sprite=0>25");
    // One stair a unit along the run, each a quarter higher, the last one ending the climb.
    for (std::size_t i = 0; i < stairs.size(); ++i)
        game_test::ExpectNear(stairs[i]->GetTransform().Position(), {0, 2 + 0.25f * i, 100.5f + i}, 1e-4f,
                              "stair " + std::to_string(i));
    // The twelfth stair has index 11: 100.5 + 11 = 111.5.
    EXPECT_FLOAT_EQ(gameData.LastCubePosition.z, 111.5f);
    EXPECT_EQ(gameData.AwardIndex, 2);
    ASSERT_TRUE(gameData.FinalAward);
    EXPECT_EQ(gameData.FinalAward->Zones[1]->Label->Content, "x1.5");
    EXPECT_EQ(Count<game::CreateFinalAwardEvent>(), 0);

    // A stair every 0.1 s, each taking 25/12 off the counter: down to 0 with the last one.
    Play(10);
    // The number follows the sprite tag, which is cut off before parsing. Part-way through the
    // climb it must lie strictly between the two ends, which shows a gradual countdown and not one
    // jump to 0.
    const int shown = std::stoi(KillLabel().substr(std::string("<sprite=0>").size()));
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 25);
    Play(60);
    EXPECT_EQ(KillLabel(), "<sprite=0>0");
}

TEST_F(FinaleTest, WithoutKillsThereAreNoStairsAndTheClimbEndsAtTheFinalPoint) {
    ui->GameScreen->KilledCubes = &Object("Kills", {}, &ui->GameScreen->GetTransform()).AddComponent<engine::Text>();
    for (const int kills : {0, 1}) {
        SCOPED_TRACE(kills);
        TearDown();
        SetUp();
        ui->GameScreen->KilledCubes =
            &Object("Kills", {}, &ui->GameScreen->GetTransform()).AddComponent<engine::Text>();
        StartFinale(kills);
        EXPECT_TRUE(Stairs().empty());
        // With no stair to take a position from, the climb ends at the final point itself. One
        // kill is half a stair, which rounds down to none.
        EXPECT_EQ(gameData.LastCubePosition, finalPoint->Position());
        EXPECT_EQ(gameData.AwardIndex, 0);
        // No stair appears to take anything off the counter, so it keeps the number it started
        // with.
        EXPECT_EQ(KillLabel(), "<sprite=0>" + std::to_string(kills));
    }
}

TEST_F(FinaleTest, TheStaircaseStandsAtTheCharactersAngleRoundTheAxis) {
    TearDown();
    SetUp();
    // SetUp has already placed a character at 90 degrees. Its entity and its body both have to go,
    // or the systems would find two players.
    entity.Destroy();
    engine::Destroy(player->GetSceneObject());
    Spawn(30);
    StartFinale(4);
    const std::vector<engine::SceneObject*> stairs = Stairs();
    ASSERT_EQ(stairs.size(), 2u);
    // The second stair is 2 + 0.25 = 2.25 away from the axis. At 30 degrees the climb goes
    // outwards along the character's up direction, not along y.
    const glm::vec3 at = stairs[1]->GetTransform().Position();
    EXPECT_NEAR(glm::degrees(std::atan2(at.y, at.x)), 30, 1e-3f);
    EXPECT_NEAR(std::hypot(at.x, at.y), 2.25f, 1e-4f);
    EXPECT_FLOAT_EQ(gameData.LastCubePosition.z, 101.5f) << "along the run, whatever the angle";
}

TEST_F(FinaleTest, TheTestKillCountReplacesTheKillsOnlyInDevelopmentBuilds) {
    configuration.TestStartCube = 40;
    for (const bool development : {false, true}) {
        SCOPED_TRACE(development);
        TearDown();
        SetUp();
        configuration.TestStartCube = 40;
        // This switch is shared by the whole process, so it is turned off again after the loop.
        engine::SetDevelopmentBuild(development);
        StartFinale(6);
        // The test count is written over the real one, so what follows uses it as well: 40 / 2 =
        // 20 stairs in place of 6 / 2 = 3.
        EXPECT_EQ(gameData.KilledCubes, development ? 40 : 6);
        EXPECT_EQ(Stairs().size(), development ? 20u : 3u);
    }
    engine::SetDevelopmentBuild(false);
}

TEST_F(FinaleTest, PastTheLastStairTheFigureJumpsOntoItsZoneAndTheMultipliedRunIsWon) {
    StartFinale(12);  // 6 stairs, zone 1 (x1.5)
    gameData.Money = 5;
    entity.Get<game::Controllable>();  // as the run left them, the finger still down
    entity.Get<game::Shooting>();
    // Still on the stairs: nothing happens.
    Play(1);
    EXPECT_TRUE(entity.Has<game::Moving>());

    // The sixth stair is at z 105.5, so this puts the character just past it. It is placed by hand
    // because no system built here moves it along the track.
    player->GetTransform().SetPosition({0, 3, gameData.LastCubePosition.z + 0.1f});
    Frame();
    // The run's movement components go as the jump starts, leaving the position to the tween. Just
    // one tween may be active, the jump itself.
    EXPECT_FALSE(entity.Has<game::Moving>());
    EXPECT_FALSE(entity.Has<game::Gravitable>());
    EXPECT_FALSE(entity.Has<game::Polar>());
    EXPECT_EQ(engine::Tween::ActiveCount(), 1u);
    EXPECT_EQ(gameData.State, game::States::FinalAnimation) << "won only on landing";
    EXPECT_EQ(animation->Calls, (std::vector<std::string>{"stand", "jump"})) << "it leaps, not runs, off the stairs";

    Play(70);  // the one-second jump, and the state change it asks for
    const glm::vec3 landing = gameData.FinalAward->Zones[1]->FinalPoint->Position();
    // The jump is measured on the Skin, not on the player object's own transform.
    game_test::ExpectNear(player->Skin->GetTransform().Position(), landing, 1e-3f, "the figure");
    EXPECT_EQ(gameData.Money, 5 + 8) << "7.5 added, rounded to even";
    EXPECT_EQ(gameData.State, game::States::Win);
    // The jump happens once: the character no longer runs.
    EXPECT_EQ(engine::Tween::ActiveCount(), 0u);
    EXPECT_EQ(animation->Calls.back(), "win") << "landed, it cheers";
    EXPECT_FALSE(entity.Has<game::Shooting>() || entity.Has<game::Controllable>()) << "nothing of the run is left";
}

}  // namespace
