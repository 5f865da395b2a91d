// The real game with its ad networks, played headless by scripted taps as a finger would: a lost
// third level restarted through the interstitial card, the same on a network where every ad fails
// and with no network at all; the third level won and continued through the interstitial card; the
// double-coin offer watched, closed early and failing; a tap on the banner, the same seed giving the
// same ads, and keys that never reach the log, the dump or analytics.jsonl. Wins come from the
// development key W.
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

std::string Tap(int frame, float x, float y) {
    return "at " + std::to_string(frame) + " tap " + std::to_string(x) + " " + std::to_string(y);
}

TEST_F(AdsEndToEnd, TheThirdLevelWonContinuesThroughTheInterstitialToTheNext) {
    struct Case {
        const char* Network;
        int Shown;
        std::vector<std::string> Heard;  // in this order, among the rest
    };
    const Case cases[] = {
        {"local", 1, {"LevelAchieved Level=2", "CompletedLevel Level=2", "Interstitial Show", "LevelAchieved Level=3"}},
        {"failing",
         0,
         {"LevelAchieved Level=2", "CompletedLevel Level=2", "Interstitial Failed (Not Ready)",
          "LevelAchieved Level=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Network);
        const path data = Dir / c.Network;
        Store("CurrentLevel", 2, data);
        const path script = data / "win.txt";
        std::ofstream(script) << Tap(100, 270, 650) << "\n"   // tap to play
                              << "at 130 key W\n"             // the level won
                              << Tap(160, 270, 605) << "\n"   // next
                              << "at 500 tap 491 41\n"        // the card's close control, after its 5 seconds
                              << Tap(540, 270, 650) << "\n";  // the next level played
        const nlohmann::json dump =
            Play(e2e::Launch(560, {"--seed", "1", "--dev", "--ads", c.Network, "--script", script.string()}), data);
        ASSERT_TRUE(dump.is_object());
        EXPECT_EQ(dump["GameData"]["Level"], 3);
        EXPECT_EQ(dump["GameData"]["State"], "Playing");
        EXPECT_EQ(dump["Progress"]["CurrentLevel"], 3);
        EXPECT_EQ(dump["Ads"]["Shows"]["InterstitialsShown"], c.Shown);
        EXPECT_EQ(dump["Ads"]["RewardsGranted"], 0);
        const std::vector<std::string> heard = Social(data);
        EXPECT_TRUE(InOrder(heard, c.Heard)) << ::testing::PrintToString(heard);
        EXPECT_EQ(Count(heard, "Interstitial Show"), c.Shown);
        EXPECT_EQ(Progressions(data), (std::vector<std::string>{"Start Level2", "Complete Level2", "Start Level3"}));
    }
    // The card closed by the tap on its close control, and only then was the show reported.
    for (const nlohmann::json& line : Record(Dir / "local"))
        if (line["service"] == "social" && line["event"] == "Interstitial" && line["parameters"]["Action"] == "Show") {
            EXPECT_EQ(line["frame"], 501);
        }
}

TEST_F(AdsEndToEnd, TheDoubleCoinOfferGrantsTheLevelsCoinsOnceOnlyForAVideoWatchedToTheEnd) {
    // The built-in player collects coins on the first level (a double-coin level) until W wins it.
    const int offer = 1240;
    struct Case {
        const char* Name;
        const char* Network;
        std::vector<std::string> Taps;
        int Frames;
        int Times;  // the run's coins the balance holds at the end
        int Granted;
    };
    const std::string close = " tap 491 41";  // the card's close control, top right
    const Case cases[] = {
        {"watched",
         "local",
         {Tap(offer, 270, 527), "at " + std::to_string(offer + 15 * 60 + 30) + close},
         offer + 15 * 60 + 90,
         2,
         1},
        {"closed early", "local", {Tap(offer, 270, 527), "at 1300" + close, Tap(1400, 270, 633)}, 1460, 1, 0},
        {"failing", "failing", {Tap(offer, 270, 527), Tap(1400, 270, 633)}, 1460, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const path data = Dir / c.Name;
        const path script = data / "offer.txt";
        e2e::fs::create_directories(data);
        {
            std::ofstream out(script);
            out << "at 1200 key W\n";
            for (const std::string& tap : c.Taps) out << tap << "\n";
        }
        const nlohmann::json dump = Play(e2e::Launch(c.Frames, {"--seed", "1", "--dev", "--autoplay", "--ads",
                                                                c.Network, "--script", script.string()}),
                                         data);
        ASSERT_TRUE(dump.is_object());
        // The win screen keeps the run's coins on its label after the next level has loaded.
        const std::string label = dump["Screens"]["WinScreen"]["CoinLabel"];
        const int coins = std::stoi(label.substr(std::string("<sprite=0>").size()));
        EXPECT_GT(coins, 0);
        EXPECT_EQ(dump["Progress"]["Money"], c.Times * coins);
        EXPECT_EQ(dump["Ads"]["Requests"]["RewardedShows"], 1) << "the offer's button was pressed once";
        EXPECT_EQ(dump["Ads"]["RewardsGranted"], c.Granted);
        EXPECT_EQ(dump["GameData"]["Level"], 1) << "the next level loaded";
        EXPECT_EQ(dump["Progress"]["CurrentLevel"], 1);
        EXPECT_FALSE(dump["Screens"]["WinScreen"]["Shown"]);
    }
}

// On a phone a full-screen ad has a screen of its own, which the back button goes to; here the card
// takes the key in the same way: never the menu under it (which would end the game), nor the win
// screen (which would load the next level while the video plays). Once the card's close control
// shows, the key closes the card as the control would.
TEST_F(AdsEndToEnd, TheBackKeyDuringAFullScreenAdIsTheAdsAndNeverTheScreensUnder) {
    struct Case {
        const char* Name;
        std::string Script;
        int StoredLevel;
        bool WinShown;  // at the end
        int Interstitials;
        int RewardedShows;
    };
    const Case cases[] = {
        // The restart of a lost third level brings the interstitial over the level's menu.
        {"interstitial over the menu",
         "at 30 tap 270 700\n"
         "at 420 tap 270 570\n"   // restart
         "at 500 key Escape\n"    // the card's close control has not come yet: nothing happens
         "at 760 key Escape\n"    // it has: the card closes
         "at 800 tap 270 700\n",  // the level played again
         2, false, 1, 0},
        // The double-coin offer of the first level, its video closed early by the key.
        {"rewarded video over the win screen",
         "at 30 tap 270 700\n"
         "at 200 key W\n"
         "at 300 tap 270 527\n"  // the double-coin button
         "at 400 key Escape\n",
         0, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const path data = Dir / "run";
        e2e::fs::remove_all(data);
        Store("CurrentLevel", c.StoredLevel, data);
        const path script = Dir / "script.txt";
        std::ofstream(script) << c.Script;
        const nlohmann::json dump =
            Play(e2e::Launch(kFrames, {"--seed", "1", "--dev", "--ads", "local", "--script", script.string()}), data);
        ASSERT_TRUE(dump.is_object());
        EXPECT_EQ(dump["counters"]["frames"], kFrames) << "the game never ended";
        EXPECT_EQ(dump["GameData"]["Level"], c.StoredLevel);
        EXPECT_EQ(dump["Screens"]["WinScreen"]["Shown"], c.WinShown);
        EXPECT_EQ(dump["Screens"]["PauseScreen"]["Shown"], false);
        EXPECT_EQ(dump["Ads"]["Shows"]["InterstitialsShown"], c.Interstitials);
        EXPECT_EQ(dump["Ads"]["Requests"]["RewardedShows"], c.RewardedShows);
        EXPECT_EQ(dump["Ads"]["RewardsGranted"], 0);
        // The key closed the card: the interstitial's close is reported in the frame of the key, and
        // the next rewarded video loads once one has closed.
        for (const nlohmann::json& line : Record(data))
            if (line["service"] == "social" && line["event"] == "Interstitial" &&
                line["parameters"]["Action"] == "Show") {
                EXPECT_EQ(line["frame"], 760);
            }
        EXPECT_EQ(Count(Social(data), "Interstitial Show"), c.Interstitials);
        EXPECT_EQ(dump["Ads"]["RewardedAvailable"], true);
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
