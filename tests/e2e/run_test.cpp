// Whole runs of the first level from the shipped assets, played headless by input scripts as a
// player's finger would play them: one that runs into a wall and one that steers to the finish.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/core/polar.h"
#include "game_run.h"

namespace {

using e2e::kAssets;
using e2e::ReadJson;

// A wall of the level as the scene file places it.
struct Wall {
    float Angle = 0;      // degrees, -180..180
    float Z = 0;          // the middle of its depth
    float HalfWidth = 0;  // along the surface, at the character's chest
};

// Difference of two angles in degrees, folded into -180..180.
float AngleBetween(float a, float b) { return game::Helper::WrapAngle180(a - b); }

// The walls standing in Level1's "Things", read from the scene and the wall template, so the test
// follows the designer's layout instead of repeating it.
std::vector<Wall> LevelWalls() {
    const nlohmann::json scene = ReadJson(kAssets / "scenes/Level1.json");
    const nlohmann::json wall = ReadJson(kAssets / "templates/track/Wall.json");
    // The blocking collider is on the wall's intact look (its remains block nothing), wherever the
    // template puts it.
    float width = 0;
    const std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& o) {
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c["type"] == "BoxCollider") width = c["Size"][0].get<float>();
        for (const auto& child : o.value("children", nlohmann::json::array())) find(child);
    };
    find(wall);
    std::vector<Wall> walls;
    for (const auto& root : scene["objects"]) {
        if (root["name"] != "Things") continue;
        for (const auto& o : root["children"]) {
            if (o.value("template", "") != "templates/track/Wall") continue;
            const float x = o["position"][0], y = o["position"][1];
            const float scale = o.contains("scale") ? o["scale"][0].get<float>() : 1.0f;
            walls.push_back({game::Helper::ToPolar({x, y, 0}).Angle, o["position"][2].get<float>(), width * scale / 2});
        }
    }
    return walls;
}

// The depth of the nearest wall or picture cube standing at the top of the cylinder (90 degrees),
// where a character that never steers runs.
float FirstBlockAtTheTop() {
    const nlohmann::json scene = ReadJson(kAssets / "scenes/Level1.json");
    float nearest = 1e9f;
    for (const auto& root : scene["objects"]) {
        if (root["name"] != "Things") continue;
        for (const auto& o : root["children"]) {
            const std::string t = o.value("template", "");
            if (t != "templates/track/Wall" && t.rfind("templates/track/cubes/", 0) != 0) continue;
            const float x = o["position"][0], y = o["position"][1];
            const game::Polar at = game::Helper::ToPolar({x, y, 0});
            if (std::abs(AngleBetween(at.Angle, 90)) < 5 && at.Radius < 3.5f)
                nearest = std::min(nearest, o["position"][2].get<float>());
        }
    }
    return nearest;
}

float SceneAnchorZ(const char* name) {
    const nlohmann::json scene = ReadJson(kAssets / "scenes/Level1.json");
    for (const auto& root : scene["objects"])
        if (root["name"] == "Level")
            for (const auto& c : root["children"])
                if (c["name"] == name) return c["position"][2].get<float>();
    ADD_FAILURE() << "no " << name << " in Level1";
    return 0;
}

class RunEndToEnd : public e2e::GameRun {
protected:
    // Plays `script` (a file in tests/e2e/scripts, or a path) for `frames` frames from a fresh install.
    nlohmann::json Play(const std::string& script, int frames) {
        const e2e::fs::path path =
            script.find('/') == std::string::npos ? e2e::kScripts / script : e2e::fs::path(script);
        return GameRun::Play(e2e::Launch(frames, {"--seed", "1", "--script", path.string()}));
    }
};

TEST_F(RunEndToEnd, RunningIntoAWallLosesTheRunAndShowsTheLoseScreen) {
    // Tap to start, hold to fire through the first cube row, one drag left along the coins over the
    // bridge, and no more: the wall at z 108 stands in the way.
    const nlohmann::json dump = Play("lose_on_wall.txt", 1000);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["GameData"]["State"], "Lose") << dump["GameData"];

    const nlohmann::json& screens = dump["Screens"];
    EXPECT_EQ(screens["LoseScreen"]["Shown"], true) << screens;
    EXPECT_EQ(screens["MenuScreen"]["Shown"], false);
    EXPECT_EQ(screens["WinScreen"]["Shown"], false);
    // The lose screen tells how far along the level the run stopped, and cheers the short run on.
    const nlohmann::json& player = dump["Player"];
    ASSERT_TRUE(player.is_object()) << dump;
    const float percent = player["Polar"]["Z"].get<float>() / 240 * 100;  // Level1 runs from z 0 to 240
    const std::string figure = screens["LoseScreen"]["Progress"].is_string() ? screens["LoseScreen"]["Progress"] : "";
    ASSERT_FALSE(figure.empty()) << screens;
    EXPECT_NEAR(std::stof(figure), percent, 1.0f) << screens;
    EXPECT_EQ(screens["LoseScreen"]["Message"], "NICE RUN!") << screens;

    // Stopped right in front of a wall, inside its width, still standing on the track.
    EXPECT_EQ(player["Moving"], false);
    EXPECT_EQ(player["Controllable"], false);
    EXPECT_EQ(player["Animation"], "Death");
    const float angle = player["Polar"]["Angle"], z = player["Polar"]["Z"], radius = player["Polar"]["Radius"];
    EXPECT_NEAR(radius, 3.0f, 0.05f);
    EXPECT_GT(AngleBetween(angle, 90), 30) << "the drag turned the character";
    bool facingAWall = false;
    for (const Wall& w : LevelWalls()) {
        const float ahead = w.Z - z;  // wall centre ahead of the feet
        const float aside = glm::radians(std::abs(AngleBetween(angle, w.Angle))) * 3.5f;  // at the chest
        if (ahead > 0 && ahead < 1.2f && aside < w.HalfWidth + 0.4f) facingAWall = true;
    }
    EXPECT_TRUE(facingAWall) << "stopped at angle " << angle << ", z " << z;

    // A lost run keeps the stored level and balance.
    EXPECT_EQ(dump["Progress"]["CurrentLevel"], 0);
    EXPECT_EQ(dump["Progress"]["Money"], 0);

    // The camera rests on the first preset of the shipped settings, the drag hint went with the run,
    // and the only pulses were the cubes shot down: nothing pushed against a wall at the side.
    const nlohmann::json& camera = dump["Camera"];
    ASSERT_TRUE(camera.is_object()) << dump;
    EXPECT_EQ(camera["Preset"]["Index"], 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(camera["LocalRotation"][i].get<float>(), camera["Preset"]["Rotation"][i].get<float>(), 1.0f);
    EXPECT_EQ(dump["Tutorial"]["Shown"], false);
    EXPECT_EQ(dump["Haptics"]["Pulses"], dump["GameData"]["KilledCubes"]);
}

TEST_F(RunEndToEnd, AFirstLevelPlayedByHoldingAndSteeringGentlyIsWon) {
    // The same finger as above, kept on past the finish line: the staircase, the jump and the zone
    // win the level inside 40 seconds from the first tap, as a first-time player would.
    const nlohmann::json dump = Play("steer_to_finish.txt", 2300);
    ASSERT_TRUE(dump.is_object());
    const nlohmann::json& data = dump["GameData"];
    EXPECT_EQ(data["State"], "Win") << data;
    EXPECT_EQ(dump["Screens"]["WinScreen"]["Shown"], true);
    EXPECT_GT(data["Money"].get<int>(), 0);
    EXPECT_EQ(dump["Progress"]["Money"], data["Money"]) << "the run's coins are banked";
    EXPECT_EQ(dump["Progress"]["CurrentLevel"], 1) << "the stored level moves on";
}

TEST_F(RunEndToEnd, SteeringRoundTheWallsCubesAndGapsReachesTheFinishLine) {
    const nlohmann::json dump = Play("steer_to_finish.txt", 1900);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["GameData"]["State"], "FinalAnimation") << dump["GameData"];
    EXPECT_EQ(dump["Screens"]["LoseScreen"]["Shown"], false) << dump["Screens"];

    const nlohmann::json& player = dump["Player"];
    ASSERT_TRUE(player.is_object()) << dump;
    const float z = player["Polar"]["Z"];
    EXPECT_GT(z, SceneAnchorZ("Finish"));
    // It ran the whole way on the track (never into a gap) and is still running, up the staircase
    // that began at the end of the track: a few stairs above the track's surface by now.
    EXPECT_GT(player["Polar"]["Radius"].get<float>(), 3.5f);
    EXPECT_EQ(player["Moving"], true);
    EXPECT_EQ(player["Animation"], "Run");

    // The finger held all the way fired all the way: the cubes shot through count as kills, which
    // the staircase built past the finish line has counted down on the run screen by now, and the
    // coins picked up (by touch or by bullet) make the run's money.
    const nlohmann::json& data = dump["GameData"];
    const int kills = data["KilledCubes"], money = data["Money"];
    EXPECT_GE(kills, 3) << "at least one cube of each closed row";
    EXPECT_EQ(dump["Screens"]["GameScreen"]["KilledCubes"], "<sprite=0>0");
    EXPECT_GT(money, 0);
    EXPECT_EQ(money % 5, 0) << "five coins a coin";
    EXPECT_EQ(dump["Screens"]["GameScreen"]["Amount"], "<sprite=0>" + std::to_string(money));
    EXPECT_GE(data["Multiplier"].get<int>(), 2) << "gates passed";
    EXPECT_EQ(player["Shooting"], true);
}

TEST_F(RunEndToEnd, TheSameFingerWithoutSteeringStopsAtTheSameObstacleWhateverTheFrameTime) {
    // Only the first tap: the character runs straight on at the top of the cylinder, firing nothing,
    // on a fast device, at 60 frames a second, on a slow one and on a stalled one up to the time
    // cap. However long a frame, the character never runs further in one step than the obstacle
    // scan sees, so the first cube row stops it within half the scan's reach of where it stops at
    // 120 frames a second.
    const e2e::fs::path script = Dir / "tap.txt";
    // Frame 40 is a third of a second in at 120 frames a second: the menu has settled.
    std::ofstream(script) << "at 40 tap 270 700\n";
    const float block = FirstBlockAtTheTop();
    ASSERT_LT(block, 1e8f);
    const float reach = ReadJson(kAssets / "configuration.json")["ForwardDistance"];
    struct Case {
        const char* Dt;
        double Seconds;
    };
    const Case cases[] = {{"0.0083333", 1.0 / 120},
                          {"0.0166667", 1.0 / 60},
                          {"0.05", 0.05},
                          {"0.12", 0.12},
                          {"0.2", 0.2},
                          {"0.25", 0.25}};
    float reference = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("frame time ") + c.Dt);
        e2e::Launch launch(40 + static_cast<int>(8 / c.Seconds), {"--seed", "1", "--script", script.string()});
        launch.Dt = c.Dt;
        const nlohmann::json dump = GameRun::Play(launch, Dir / c.Dt);
        ASSERT_TRUE(dump.is_object());
        EXPECT_EQ(dump["GameData"]["State"], "Lose");
        EXPECT_NEAR(dump["Player"]["Polar"]["Angle"].get<float>(), 90.0f, 1e-3f);
        const float z = dump["Player"]["Polar"]["Z"];
        EXPECT_GT(block - z, 0);
        EXPECT_LT(block - z, 1.2f);
        if (c.Seconds == cases[0].Seconds) reference = z;
        EXPECT_NEAR(z, reference, reach / 2);
    }
}

}  // namespace
