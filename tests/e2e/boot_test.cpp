// The real executable on the real assets, headless: boot, load the stored level, run, dump; then the
// same data folder on the next start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/store/key_value_store.h"

namespace {

namespace fs = std::filesystem;

class BootEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() /
               ("spinshot-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    // Runs the game headless for `frames` frames and returns its dump.
    nlohmann::json Run(int frames, const std::string& environment = "") {
        const fs::path dump = _dir / "dump.json";
        fs::remove(dump);
        const std::string command =
            environment +
            " SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \"" SPINSHOT_BINARY "\" --headless --frames " +
            std::to_string(frames) + " --dt 0.0166667 --assets \"" SPINSHOT_ASSETS_DIR "\" --data-dir \"" +
            _dir.string() + "\" --dump \"" + dump.string() + "\" > \"" + (_dir / "out.txt").string() + "\" 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << Read(_dir / "out.txt");
        std::ifstream in(dump);
        EXPECT_TRUE(in.good()) << "no dump written";
        nlohmann::json j;
        if (in.good()) in >> j;
        return j;
    }

    // Writes stored values as an earlier session of the game would have left them.
    void Store(const char* key, int value) {
        engine::KeyValueStore store;
        ASSERT_TRUE(store.Open(_dir / "progress.db"));
        store.SetInt(key, value);
        store.Close();
    }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path _dir;
};

TEST_F(BootEndToEnd, FreshInstallBootsIntoTheFirstLevelWithOneOfEachService) {
    const nlohmann::json dump = Run(60);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["counters"]["scene"], "Level1") << dump["counters"];

    const nlohmann::json& services = dump["Services"];
    EXPECT_EQ(services["Configuration"], "configuration");
    EXPECT_EQ(services["Instances"], (nlohmann::json{{"LoadingScreen", 1}, {"UI", 1}, {"AnalyticsSettings", 1}}));
    EXPECT_EQ(services["LoadingScreen"]["Active"], false);  // hidden once the level's world was ready
    EXPECT_EQ(services["AdsWrapper"]["InitCount"], 1);
    EXPECT_EQ(services["AdsWrapper"]["InterstitialShowRequests"], 0);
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
    Store("CurrentLevel", 9);
    const nlohmann::json dump = Run(20);
    EXPECT_EQ(dump["counters"]["scene"], "Level2");
    EXPECT_EQ(dump["Progress"]["CurrentLevel"], 9);
}

TEST_F(BootEndToEnd, TheAttributionKeyComesFromTheEnvironmentAndIsNeverWritten) {
    const std::string key = "Q7ZK2M9X4TBV8RWC3NHJ6LPD5FGY1SAE";
    const nlohmann::json dump = Run(10, "SPINSHOT_ATTRIBUTION_API_KEY=" + key);
    const std::string log = Read(_dir / "spinshot.log") + Read(_dir / "out.txt");
    EXPECT_NE(log.find("install attribution: null back end connected (API key set)"), std::string::npos) << log;
    EXPECT_EQ(log.find(key), std::string::npos);
    EXPECT_EQ(dump.dump().find(key), std::string::npos);
}

}  // namespace
