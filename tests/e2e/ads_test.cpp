// The real game with its ad networks, played headless by scripted taps as a finger would: a lost
// third level restarted through the interstitial card, the same on a network where every ad fails
// and with no network at all, a tap on the banner, the same seed giving the same ads, and keys that
// never reach the log, the dump or analytics.jsonl. (Levels cannot be won by play yet; the win
// flows are played in-process by tests/game/level/ad_flows_test.cpp.)
#include <fstream>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using e2e::fs::path;

class AdsEndToEnd : public e2e::GameRun {
protected:
    static constexpr int kFrames = 840;  // the restart script's last tap, and a little more

    nlohmann::json PlayRestart(const std::vector<std::string>& options, path data = {}, std::string environment = "") {
        if (data.empty()) data = Dir;
        Store("CurrentLevel", 2, data);  // the third level: interstitials show from here on
        std::vector<std::string> all = {"--seed", "1", "--script",
                                        (e2e::kScripts / "restart_through_interstitial.txt").string()};
        all.insert(all.end(), options.begin(), options.end());
        e2e::Launch launch(kFrames, all);
        launch.Environment = std::move(environment);
        return Play(launch, data);
    }

    // analytics.jsonl, one JSON value a line.
    static std::vector<nlohmann::json> Record(const path& data) {
        std::vector<nlohmann::json> lines;
        std::ifstream in(data / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    // The social events of the record as "Event Action (Reason)" or "Event Level=N".
    static std::vector<std::string> Social(const path& data) {
        std::vector<std::string> heard;
        for (const nlohmann::json& line : Record(data)) {
            if (line["service"] != "social") continue;
            const nlohmann::json& p = line["parameters"];
            std::string text = line["event"];
            if (p.contains("Level")) text += " Level=" + p["Level"].dump();
            if (p.contains("Action")) text += " " + p["Action"].get<std::string>();
            if (p.contains("Reason")) text += " (" + p["Reason"].get<std::string>() + ")";
            heard.push_back(text);
        }
        return heard;
    }
    static std::vector<std::string> Progressions(const path& data) {
        std::vector<std::string> progressions;
        for (const nlohmann::json& line : Record(data))
            if (line["event"] == "Progression")
                progressions.push_back(line["status"].get<std::string>() + " " +
                                       line["progression"].get<std::string>());
        return progressions;
    }
    static bool InOrder(const std::vector<std::string>& heard, const std::vector<std::string>& wanted) {
        size_t next = 0;
        for (const std::string& h : heard)
            if (next < wanted.size() && h == wanted[next]) ++next;
        return next == wanted.size();
    }
    static int Count(const std::vector<std::string>& heard, const std::string& what) {
        int n = 0;
        for (const std::string& h : heard) n += h == what ? 1 : 0;
        return n;
    }
};

TEST_F(AdsEndToEnd, ARestartedThirdLevelGoesThroughTheInterstitialOnEveryNetwork) {
    struct Case {
        const char* Network;
        int Shown;
        std::vector<std::string> Heard;  // in this order, among the rest
        const char* Log;
    };
    const std::string fail = "Interstitial Failed (Not Ready)";
    const Case cases[] = {
        {"local",
         1,
         {"LevelAchieved Level=2", "FailedLevel Level=2", "Interstitial Show", "LevelAchieved Level=2"},
         "ads: local house-ad network: integration checked"},
        {"failing",
         0,
         {"LevelAchieved Level=2", "Banner Failed (520 : Load failed: the network is unreachable)",
          "FailedLevel Level=2", fail, "LevelAchieved Level=2"},
         "Ad failed. Reason:520 : Load failed: the network is unreachable"},
        {"none",
         0,
         {"LevelAchieved Level=2", "FailedLevel Level=2", fail, "LevelAchieved Level=2"},
         "ads: no ad network; no ad is ever shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Network);
        const path data = Dir / c.Network;
        const nlohmann::json dump = PlayRestart({"--ads", c.Network}, data);
        ASSERT_TRUE(dump.is_object());
        // Every network leaves the game playable: the same level again, running.
        EXPECT_EQ(dump["GameData"]["State"], "Playing") << dump["GameData"];
        EXPECT_EQ(dump["GameData"]["Level"], 2);
        EXPECT_EQ(dump["Screens"]["LoseScreen"]["Shown"], false);
        EXPECT_EQ(dump["Progress"]["CurrentLevel"], 2);

        const nlohmann::json& ads = dump["Ads"];
        EXPECT_EQ(ads["Network"], c.Network);
        EXPECT_EQ(ads["Shows"]["InterstitialsShown"], c.Shown);
        EXPECT_EQ(ads["RewardsGranted"], 0);
        EXPECT_EQ(ads["Failures"].get<int>() > 0, std::string(c.Network) == "failing") << ads;

        const std::vector<std::string> heard = Social(data);
        EXPECT_TRUE(InOrder(heard, c.Heard)) << ::testing::PrintToString(heard);
        EXPECT_EQ(Count(heard, "Interstitial Show"), c.Shown) << "reported once, when the card closed";
        EXPECT_EQ(Count(heard, fail), c.Shown ? 0 : 1);
        EXPECT_EQ(Progressions(data), (std::vector<std::string>{"Start Level2", "Fail Level2", "Start Level2"}));
        // What the game reported, by name, is what the record holds.
        EXPECT_EQ(dump["Analytics"]["Events"]["LogLevelStart"], 2);
        EXPECT_EQ(dump["Analytics"]["Sent"].get<size_t>(), Record(data).size());

        const std::string log = e2e::ReadText(data / "spinshot.log");
        EXPECT_NE(log.find(c.Log), std::string::npos) << log;
    }
    // The card was closed by the tap on its close control, after its countdown, not before.
    for (const nlohmann::json& line : Record(Dir / "local")) {
        if (line["service"] == "social" && line["event"] == "Interstitial" && line["parameters"]["Action"] == "Show") {
            EXPECT_EQ(line["frame"], 761);
        }
    }
}

TEST_F(AdsEndToEnd, ATapOnTheBannerIsReportedAndLoadsTheNextOneWithoutStartingTheRun) {
    const path script = Dir / "banner.txt";
    std::ofstream(script) << "at 200 tap 270 922\n";  // the middle of the strip at the bottom
    const nlohmann::json dump = Play(e2e::Launch(320, {"--seed", "1", "--script", script.string()}));
    EXPECT_EQ(dump["GameData"]["State"], "BeforeStart");
    EXPECT_EQ(dump["Ads"]["Requests"]["BannerLoads"], 2);
    EXPECT_EQ(dump["Ads"]["Shows"]["BannersLoaded"], 2);
    EXPECT_EQ(Count(Social(Dir), "Banner Clicked"), 1);
}

TEST_F(AdsEndToEnd, TheSameSeedPlaysTheSameAds) {
    PlayRestart({"--ads", "local"}, Dir / "first");
    PlayRestart({"--ads", "local"}, Dir / "second");
    const std::string first = e2e::ReadText(Dir / "first" / "analytics.jsonl");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, e2e::ReadText(Dir / "second" / "analytics.jsonl"));
}

TEST_F(AdsEndToEnd, KeysNeverReachTheLogTheDumpOrTheAnalyticsRecord) {
    const std::vector<std::string> keys = {"Q7ZK2M9X4TBV8RWC3NHJ6LPD5FGY1SAE", "gamekey-3f9a1c", "secret-77d2e0b4",
                                           "9f8e7d6c"};
    const std::string environment = "SPINSHOT_ATTRIBUTION_API_KEY=" + keys[0] +
                                    " SPINSHOT_ANALYTICS_GAME_KEY=" + keys[1] +
                                    " SPINSHOT_ANALYTICS_SECRET_KEY=" + keys[2] + " SPINSHOT_ADS_APP_KEY=" + keys[3];
    const nlohmann::json dump = PlayRestart({}, Dir, environment);
    EXPECT_EQ(dump["Ads"]["Network"], "local") << "the keys from the environment started the services";
    EXPECT_EQ(dump["Ads"]["Shows"]["InterstitialsShown"], 1);
    const std::string everything =
        e2e::ReadText(Dir / "spinshot.log") + Output() + dump.dump() + e2e::ReadText(Dir / "analytics.jsonl");
    for (const std::string& key : keys) EXPECT_EQ(everything.find(key), std::string::npos) << key;

    // A malformed key turns ads off with one line, and the game plays on.
    const path other = Dir / "malformed";
    const nlohmann::json off = PlayRestart({}, other, "SPINSHOT_ADS_APP_KEY=NOT-HEX!");
    EXPECT_EQ(off["Ads"]["Network"], "none");
    EXPECT_EQ(off["GameData"]["State"], "Playing");
    const std::string log = e2e::ReadText(other / "spinshot.log");
    EXPECT_NE(log.find("ads: the application key (AdsAppKey) is not 8 lower-case hexadecimal characters; ads are off"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("NOT-HEX!"), std::string::npos);
}

}  // namespace
