// The built-in player (--autoplay) on the shipped levels, headless: it has to start each level from
// the menu and steer its finger round every wall, live cube and gap to the finish line, and once a
// run is lost it has to leave the game alone.
#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>
#include <utility>

#include "game_run.h"

namespace {

using e2e::kAssets;
using e2e::ReadJson;
namespace fs = e2e::fs;

// Where the scene puts one of its level anchors ("Start", "Finish"), along the axis.
float AnchorZ(const fs::path& assets, const std::string& level, const char* anchor) {
    const nlohmann::json scene = ReadJson(assets / "scenes" / (level + ".json"));
    for (const auto& root : scene["objects"])
        if (root["name"] == "Level")
            for (const auto& c : root["children"])
                if (c["name"] == anchor) return c["position"][2].get<float>();
    ADD_FAILURE() << "no " << anchor << " in " << level;
    return 0;
}

class AutoplayEndToEnd : public e2e::GameRun {
protected:
    // Runs the game with the built-in player (or without it) for `frames` frames on the data folder
    // Data() and returns its dump.
    nlohmann::json Play(int frames, bool autoplay = true, const fs::path& assets = kAssets) {
        e2e::Launch launch(frames, {"--seed", "1"});
        launch.Assets = assets;
        if (autoplay) launch.Options.push_back("--autoplay");
        return GameRun::Play(launch, Data());
    }
    fs::path Data() const { return Dir / "data"; }
};

// The award of the zone a run with `kills` lands on, from the shipped award template: one zone per
// ten kills, the last for every count beyond.
float ShippedAward(int kills) {
    const nlohmann::json award = ReadJson(kAssets / "templates/finale/FinalAward.json");
    const nlohmann::json& infos = award["components"][0]["ZoneInfos"];
    const int zone = std::min(kills / 10, static_cast<int>(infos.size()) - 1);
    return infos[static_cast<std::size_t>(zone)]["Award"].get<float>();
}

TEST_F(AutoplayEndToEnd, WinsEveryHandMadeLevelThroughTheFinale) {
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, int>> Stored;
        const char* Level;
        int Frames;  // the finish line's depth at the run speed, the climb, the jump and a second more
        int StoredLevel;
        bool Inverted = false;
    };
    const std::vector<Case> cases{
        {"Level1 from a fresh install", {}, "Level1", 2250, 0},
        {"Level2 as the stored level", {{"CurrentLevel", 1}, {"Money", 40}}, "Level2", 2700, 1},
        // The stored setting turns every drag round: a finger that ignored it would steer into the walls.
        {"Level1 with the steering inverted", {{"InvertControl", 1}}, "Level1", 2250, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Data());
        int storedMoney = 0;
        for (const auto& [key, value] : c.Stored) {
            Store(key, value, Data());
            if (key == "Money") storedMoney = value;
        }
        const nlohmann::json dump = Play(c.Frames);
        ASSERT_TRUE(dump.is_object());
        EXPECT_EQ(dump["counters"]["scene"], c.Level);
        EXPECT_EQ(dump["run"]["autoplay"], true);

        const nlohmann::json& data = dump["GameData"];
        ASSERT_TRUE(data.is_object()) << dump;
        EXPECT_EQ(data["State"], "Win") << data;
        EXPECT_EQ(dump["Screens"]["WinScreen"]["Shown"], true) << dump["Screens"];
        EXPECT_EQ(dump["Screens"]["LoseScreen"]["Shown"], false) << dump["Screens"];
        EXPECT_EQ(data["InvertControl"], c.Inverted);

        // The held finger fired all the way, the staircase counted the kills down, and the zone the
        // kill count chose multiplied the run's coins, which went to the stored balance.
        const int kills = data["KilledCubes"], money = data["Money"];
        EXPECT_GT(kills, 0) << data;
        EXPECT_EQ(dump["Screens"]["GameScreen"]["KilledCubes"], "<sprite=0>0");
        EXPECT_EQ(data["AwardIndex"], std::min(kills / 10, 9));
        const float award = ShippedAward(kills);
        bool multiplied = false;  // some whole number of five-coin pickups that the award turns into money
        for (int coins = 5; coins <= money && !multiplied; coins += 5)
            multiplied = coins + static_cast<int>(std::nearbyint(award * static_cast<float>(coins))) == money;
        EXPECT_TRUE(multiplied) << money << " is no run's coins with x" << award << " added";
        EXPECT_EQ(dump["Progress"]["Money"], storedMoney + money);
        EXPECT_EQ(dump["Progress"]["CurrentLevel"], c.StoredLevel + 1);

        // The figure jumped from the top of the stairs: the character stands, guns away, on the zone.
        const nlohmann::json& player = dump["Player"];
        ASSERT_TRUE(player.is_object()) << dump;
        EXPECT_EQ(player["Moving"], false);
        EXPECT_FALSE(player.contains("Polar")) << player;
        EXPECT_EQ(player["Controllable"], false);
        EXPECT_EQ(player["Shooting"], false);
        EXPECT_EQ(player["Animation"], "Win") << "it cheers on its zone";

        // One tap at the menu, then the finger held and dragged for the whole run, let go at the win.
        const nlohmann::json& autoplay = dump["Autoplay"];
        ASSERT_TRUE(autoplay.is_object()) << dump;
        EXPECT_EQ(autoplay["Taps"], 1) << autoplay;
        EXPECT_GE(autoplay["Presses"].get<int>(), 1) << autoplay;
        const float runFrames = AnchorZ(kAssets, c.Level, "Finish") / 8.0f * 60.0f;  // at the shipped speed
        EXPECT_GT(autoplay["FramesSteered"].get<float>(), runFrames * 0.9f) << autoplay;
        EXPECT_EQ(autoplay["StoppedIn"], "Win") << autoplay;
    }
}

TEST_F(AutoplayEndToEnd, AfterAWinTheNextStartLoadsTheNextLevel) {
    const nlohmann::json won = Play(2250);
    ASSERT_TRUE(won.is_object());
    ASSERT_EQ(won["GameData"]["State"], "Win") << won["GameData"];
    const nlohmann::json next = Play(60, false);
    ASSERT_TRUE(next.is_object());
    EXPECT_EQ(next["counters"]["scene"], "Level2");
    EXPECT_EQ(next["GameData"]["Level"], 1);
    EXPECT_EQ(next["GameData"]["State"], "BeforeStart");
    EXPECT_EQ(next["Progress"]["Money"], won["Progress"]["Money"]);
}

TEST_F(AutoplayEndToEnd, AfterALostRunTheBuiltInPlayerLetsGoAndStops) {
    // The first level with a closed ring of walls round the whole cylinder early on: no angle gets
    // through, so the run is lost there whatever the finger does.
    const fs::path assets = Dir / "assets";
    fs::copy(kAssets, assets, fs::copy_options::recursive);
    nlohmann::json scene = ReadJson(assets / "scenes/Level1.json");
    constexpr float kRingZ = 20;
    for (auto& root : scene["objects"]) {
        if (root["name"] != "Things") continue;
        for (int angle = 0; angle < 360; angle += 30) {
            const float a = glm::radians(static_cast<float>(angle));
            root["children"].push_back({{"template", "templates/track/Wall"},
                                        {"position", {3 * std::cos(a), 3 * std::sin(a), kRingZ}},
                                        {"rotation", {0, 0, angle - 90}}});
        }
    }
    std::ofstream(assets / "scenes/Level1.json") << scene.dump(1);

    // Long after the loss: a player that kept pressing would have found the lose screen's buttons.
    const nlohmann::json dump = Play(600, true, assets);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["GameData"]["State"], "Lose") << dump["GameData"];
    EXPECT_EQ(dump["counters"]["scene"], "Level1");
    EXPECT_EQ(dump["Screens"]["LoseScreen"]["Shown"], true) << dump["Screens"];

    const nlohmann::json& player = dump["Player"];
    ASSERT_TRUE(player.is_object()) << dump;
    EXPECT_EQ(player["Animation"], "Death");
    const float z = player["Polar"]["Z"];
    EXPECT_LT(z, kRingZ);
    EXPECT_GT(z, kRingZ - 1.5f) << "lost before the ring";

    const nlohmann::json& autoplay = dump["Autoplay"];
    ASSERT_TRUE(autoplay.is_object()) << dump;
    EXPECT_EQ(autoplay["Stopped"], true) << autoplay;
    EXPECT_EQ(autoplay["StoppedIn"], "Lose");
    EXPECT_EQ(autoplay["FingerDown"], false);
    EXPECT_EQ(autoplay["Taps"], 1);
    EXPECT_EQ(dump["Progress"]["CurrentLevel"], 0);
}

TEST_F(AutoplayEndToEnd, WithoutTheOptionNothingPlaysTheLevel) {
    const nlohmann::json dump = Play(300, false);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["run"]["autoplay"], false);
    EXPECT_EQ(dump["GameData"]["State"], "BeforeStart");
    EXPECT_EQ(dump["Screens"]["MenuScreen"]["Shown"], true);
    EXPECT_FALSE(dump.contains("Autoplay"));
}

}  // namespace
