// The real executable on the real assets, headless: boot, load the stored level, run, dump; then the
// same data folder on the next start.
#include "game_run.h"

namespace {

using e2e::GameRun;

class BootEndToEnd : public GameRun {
protected:
    // Runs the game headless for `frames` frames on the test's data folder and returns its dump.
    nlohmann::json Run(int frames, const std::string& environment = "") {
        e2e::Launch launch(frames);
        launch.Environment = environment;
        return Play(launch);
    }
};

TEST_F(BootEndToEnd, FreshInstallBootsIntoTheFirstLevelWithOneOfEachService) {
    const nlohmann::json dump = Run(60);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["counters"]["scene"], "Level1") << dump["counters"];

    const nlohmann::json& services = dump["Services"];
    EXPECT_EQ(services["Configuration"], "configuration");
    EXPECT_EQ(services["Instances"], (nlohmann::json{{"LoadingScreen", 1}, {"UI", 1}, {"AnalyticsSettings", 1}}));
    EXPECT_EQ(services["LoadingScreen"]["Active"], false);  // hidden once the level's world was ready
    EXPECT_EQ(services["AdsWrapper"], "local");
    EXPECT_EQ(dump["Ads"]["Requests"]["Inits"], 1);
    EXPECT_EQ(dump["Ads"]["Requests"]["InterstitialShows"], 0);
    EXPECT_EQ(services["Attribution"]["Connects"], 1);
    EXPECT_EQ(services["Analytics"]["Initialized"], 1);
    EXPECT_EQ(services["SocialEvents"]["Initialized"], true);
    EXPECT_TRUE(services["World"].is_object());

    const nlohmann::json& gameData = dump["GameData"];
    ASSERT_TRUE(gameData.is_object());
    EXPECT_EQ(gameData["Money"], 0);
    EXPECT_EQ(gameData["Multiplier"], 1);

    const nlohmann::json& progress = dump["Progress"];
    EXPECT_EQ(progress["CurrentLevel"], 0);
    EXPECT_EQ(progress["Money"], 0);
    EXPECT_EQ(progress["MusicOn"], true);
    EXPECT_EQ(progress["NextChestLevel"], 2147483647);
}

TEST_F(BootEndToEnd, StoredLevelAndMoneySurviveTheNextStart) {
    Run(10);
    Store("CurrentLevel", 1);
    Store("Money", 250);

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const nlohmann::json dump = Run(60);
        EXPECT_EQ(dump["counters"]["scene"], "Level2");
        EXPECT_EQ(dump["Progress"]["CurrentLevel"], 1);
        EXPECT_EQ(dump["Progress"]["Money"], 250);
    }

    // A stored level past the list plays the last level and keeps what is stored.
    Store("CurrentLevel", 99);
    const nlohmann::json dump = Run(20);
    EXPECT_EQ(dump["counters"]["scene"], "Level20");
    EXPECT_EQ(dump["Progress"]["CurrentLevel"], 99);
}

TEST_F(BootEndToEnd, TheAttributionKeyComesFromTheEnvironmentAndIsNeverWritten) {
    const std::string key = "Q7ZK2M9X4TBV8RWC3NHJ6LPD5FGY1SAE";
    const nlohmann::json dump = Run(10, "SPINSHOT_ATTRIBUTION_API_KEY=" + key);
    const std::string log = e2e::ReadText(Dir / "spinshot.log") + Output();
    EXPECT_NE(log.find("install attribution: null back end connected (API key set)"), std::string::npos) << log;
    EXPECT_EQ(log.find(key), std::string::npos);
    EXPECT_EQ(dump.dump().find(key), std::string::npos);
}

}  // namespace
