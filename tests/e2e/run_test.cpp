// Whole runs of the first level from the shipped assets, played headless by input scripts as a
// player's finger would play them: one that runs into a wall and one that steers to the finish.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = SPINSHOT_ASSETS_DIR;
const fs::path kScripts = fs::path(__FILE__).parent_path() / "scripts";

nlohmann::json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    nlohmann::json j;
    if (in.good()) in >> j;
    return j;
}

// A wall of the level as the scene file places it.
struct Wall {
    float Angle = 0;      // degrees, -180..180
    float Z = 0;          // the middle of its depth
    float HalfWidth = 0;  // along the surface, at the character's chest
};

// The walls standing in Level1's "Things", read from the scene and the wall template, so the test
// follows the designer's layout instead of repeating it.
std::vector<Wall> LevelWalls() {
    const nlohmann::json scene = ReadJson(kAssets / "scenes/Level1.json");
    const nlohmann::json wall = ReadJson(kAssets / "templates/track/Wall.json");
    float width = 0;
    for (const auto& c : wall["components"])
        if (c["type"] == "BoxCollider") width = c["Size"][0].get<float>();
    std::vector<Wall> walls;
    for (const auto& root : scene["objects"]) {
        if (root["name"] != "Things") continue;
        for (const auto& o : root["children"]) {
            if (o.value("template", "") != "templates/track/Wall") continue;
            const float x = o["position"][0], y = o["position"][1];
            const float scale = o.contains("scale") ? o["scale"][0].get<float>() : 1.0f;
            walls.push_back({std::atan2(y, x) * 57.29578f, o["position"][2].get<float>(), width * scale / 2});
        }
    }
    return walls;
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

// Difference of two angles in degrees, folded into -180..180.
float AngleBetween(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

class RunEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() /
               ("spinshot-run-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    // Plays `script` for `frames` frames of 1/60 s from a fresh install and returns the dump.
    nlohmann::json Play(const char* script, int frames) {
        const fs::path dump = _dir / "dump.json";
        const std::string command = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \"" SPINSHOT_BINARY
                                    "\" --headless --seed 1 --dt 0.0166667 --frames " +
                                    std::to_string(frames) + " --script \"" + (kScripts / script).string() +
                                    "\" --assets \"" + kAssets.string() + "\" --data-dir \"" + _dir.string() +
                                    "\" --dump \"" + dump.string() + "\" > \"" + (_dir / "out.txt").string() +
                                    "\" 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << Log();
        nlohmann::json j = ReadJson(dump);
        EXPECT_TRUE(j.is_object()) << "no dump written\n" << Log();
        return j;
    }

    std::string Log() const {
        std::ifstream in(_dir / "out.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path _dir;
};

TEST_F(RunEndToEnd, RunningIntoTheFirstWallLosesTheRunAndShowsTheLoseScreen) {
    // Tap to start, hold to fire, a small drag to the right, let go: the drag turns the character
    // too little to clear the wall ahead.
    const nlohmann::json dump = Play("lose_on_wall.txt", 400);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["GameData"]["State"], "Lose") << dump["GameData"];

    const nlohmann::json& screens = dump["Screens"];
    EXPECT_EQ(screens["LoseScreen"]["Shown"], true) << screens;
    EXPECT_EQ(screens["MenuScreen"]["Shown"], false);
    EXPECT_EQ(screens["WinScreen"]["Shown"], false);

    // Stopped right in front of a wall, inside its width, still standing on the track.
    const nlohmann::json& player = dump["Player"];
    ASSERT_TRUE(player.is_object()) << dump;
    EXPECT_EQ(player["Moving"], false);
    EXPECT_EQ(player["Controllable"], false);
    EXPECT_EQ(player["Animation"], "Death");
    const float angle = player["Polar"]["Angle"], z = player["Polar"]["Z"], radius = player["Polar"]["Radius"];
    EXPECT_NEAR(radius, 3.0f, 0.05f);
    EXPECT_GT(AngleBetween(angle, 90), 5) << "the drag to the right turned the character";
    bool facingAWall = false;
    for (const Wall& w : LevelWalls()) {
        const float ahead = w.Z - z;                                                    // wall centre ahead of the feet
        const float aside = std::abs(AngleBetween(angle, w.Angle)) / 57.29578f * 3.5f;  // at the chest
        if (ahead > 0 && ahead < 1.2f && aside < w.HalfWidth + 0.4f) facingAWall = true;
    }
    EXPECT_TRUE(facingAWall) << "stopped at angle " << angle << ", z " << z;

    // A lost run keeps the stored level and balance.
    EXPECT_EQ(dump["Progress"]["CurrentLevel"], 0);
    EXPECT_EQ(dump["Progress"]["Money"], 0);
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
    // It ran the whole way on the track (never into a gap) and is still running.
    EXPECT_NEAR(player["Polar"]["Radius"].get<float>(), 3.0f, 0.05f);
    EXPECT_EQ(player["Moving"], true);
    EXPECT_EQ(player["Animation"], "Run");
}

TEST_F(RunEndToEnd, TheSameFingerWithoutSteeringDiesAtTheSameWall) {
    // Only the first tap: the character runs straight on at the top of the cylinder.
    const fs::path script = _dir / "tap.txt";
    std::ofstream(script) << "at 30 tap 270 700\n";
    const nlohmann::json dump = Play(script.c_str(), 400);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["GameData"]["State"], "Lose");
    EXPECT_NEAR(dump["Player"]["Polar"]["Angle"].get<float>(), 90.0f, 1e-3f);
    const float z = dump["Player"]["Polar"]["Z"];
    const std::vector<Wall> walls = LevelWalls();
    ASSERT_FALSE(walls.empty());
    EXPECT_GT(walls.front().Z - z, 0);
    EXPECT_LT(walls.front().Z - z, 1.2f);
}

}  // namespace
