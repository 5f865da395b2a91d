// The collection, prize and offer screens in the real game, played headless by scripted taps as a
// finger would, on the local house-ad network and on one where every ad fails: a character bought
// with coins and still chosen after a restart, the prize chests after a won level (the development
// key Q wins and marks the level for them), the skip-level offer after two losses in a row, and the
// extra-cube offer at the finish of the third level, reached by the built-in player.
#include <fstream>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using e2e::fs::path;

// Screen pixels of the 540x960 run. The panels sit in the middle of what the banner's place leaves.
// The place is kept on every network that serves banners, from the first request on and whether or
// not one comes (the failing network's never do), so only a game without an ad network has them
// half the banner's height (75 px) lower.
struct Layout {
    bool Banner = true;
    float Panel(float y) const { return Banner ? y : y + 37.5f; }
    float Bottom(float y) const { return Banner ? y : y + 75; }
};

constexpr const char* kCardClose = "491 41";  // an ad card's close control, top right
constexpr int kRewardedFrames = 15 * 60;      // a rewarded video's countdown, at 60 frames a second

class ScreensEndToEnd : public e2e::GameRun {
protected:
    // Writes `lines` as an input script in the test's folder and returns its path.
    path Script(const std::string& name, const std::vector<std::string>& lines) {
        const path file = Dir / (name + ".txt");
        std::ofstream out(file);
        for (const std::string& line : lines) out << line << "\n";
        return file;
    }
    static std::string Tap(int frame, float x, float y) {
        return "at " + std::to_string(frame) + " tap " + std::to_string(x) + " " + std::to_string(y);
    }
};

// Owned indices as the store holds them ("0;3;").
std::vector<int> OwnedIn(const nlohmann::json& progress) {
    std::vector<int> owned;
    for (const auto& i : progress["Players"]["Restored"]) owned.push_back(i.get<int>());
    return owned;
}

TEST_F(ScreensEndToEnd, ACharacterBoughtWithCoinsIsChosenShownAndStoredAcrossARestart) {
    Store("Money", 1250);
    const Layout banner;
    const path buy = Script("buy", {Tap(120, 72, banner.Bottom(720)),    // the menu's skin button
                                    Tap(150, 270, banner.Panel(822))});  // unlock, for 500 coins
    const nlohmann::json bought = Play(e2e::Launch(400, {"--seed", "1", "--script", buy.string()}));
    ASSERT_TRUE(bought.is_object());
    const int picked = bought["Progress"]["CurrentPlayer"];
    const std::string character = bought["GameData"]["Player"];
    EXPECT_NE(picked, 0);
    EXPECT_NE(character, "Runner") << "the new character replaced the first one on the track";
    EXPECT_EQ(bought["Progress"]["Money"], 750);
    EXPECT_EQ(OwnedIn(bought["Progress"]), (std::vector<int>{0, picked}));
    const nlohmann::json& skins = bought["Screens"]["SkinScreen"];
    EXPECT_EQ(skins["Amount"], "<sprite=0>750");
    EXPECT_FALSE(skins["Granting"]);
    EXPECT_TRUE(skins["UnlockInteractable"]);
    for (const auto& button : skins["Buttons"]) {
        const int index = button["Index"];
        EXPECT_EQ(button["Selected"], index == picked) << index;
        EXPECT_EQ(button["State"], index == 0 || index == picked ? "Unlocked" : "Locked") << index;
    }

    // The next session starts with the bought character, chosen and owned.
    const path look = Script("look", {Tap(120, 72, banner.Bottom(720))});
    const nlohmann::json again = Play(e2e::Launch(140, {"--seed", "1", "--script", look.string()}));
    EXPECT_EQ(again["Progress"]["CurrentPlayer"], picked);
    EXPECT_EQ(again["GameData"]["Player"], character);
    EXPECT_EQ(again["Progress"]["Money"], 750);
    EXPECT_EQ(OwnedIn(again["Progress"]), (std::vector<int>{0, picked}));
    for (const auto& button : again["Screens"]["SkinScreen"]["Buttons"])
        EXPECT_EQ(button["Selected"], button["Index"] == picked);
}

TEST_F(ScreensEndToEnd, TheGameClosedDuringTheRevealStillOwnsWhatWasPaidFor) {
    Store("Money", 600);
    const Layout banner;
    const path buy = Script("buy", {Tap(120, 72, banner.Bottom(720)), Tap(150, 270, banner.Panel(822))});
    const nlohmann::json closing = Play(e2e::Launch(165, {"--seed", "1", "--script", buy.string()}));
    EXPECT_TRUE(closing["Screens"]["SkinScreen"]["Granting"]) << "the run ends while the buttons still pulse";

    const nlohmann::json after = Play(e2e::Launch(30, {"--seed", "1"}));
    const int picked = after["Progress"]["CurrentPlayer"];
    EXPECT_NE(picked, 0);
    EXPECT_EQ(after["Progress"]["Money"], 100);
    EXPECT_EQ(OwnedIn(after["Progress"]), (std::vector<int>{0, picked}));
    const std::string log = e2e::ReadText(Dir / "spinshot.log");
    EXPECT_EQ(log.find("SkinScreen"), std::string::npos) << log;
}

TEST_F(ScreensEndToEnd, ThePrizeChestsOpenOnceForFreeAndOnceForAWatchedVideo) {
    struct Case {
        const char* Network;
        Layout At;
        bool VideoOpens;
    };
    const Case cases[] = {{"local", {true}, true}, {"failing", {true}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Network);
        const path data = Dir / c.Network;
        Store("CurrentLevel", 1, data);  // the second level: no double-coin offer, no chests by the rule
        Store("Money", 100, data);
        const int video = 260;
        const path script =
            Script(c.Network, {Tap(100, 270, 650),                // tap to play
                               "at 130 key Q",                    // win, and bring the chests
                               Tap(160, 270, c.At.Panel(605)),    // the win screen's next
                               Tap(200, 115, c.At.Panel(458)),    // the first chest, free
                               Tap(video, 270, c.At.Panel(458)),  // the second, for a video
                               "at " + std::to_string(video + kRewardedFrames + 30) + " tap " + kCardClose});
        const nlohmann::json open =
            Play(e2e::Launch(1240, {"--seed", "1", "--dev", "--ads", c.Network, "--script", script.string()}), data);
        ASSERT_TRUE(open.is_object());
        const nlohmann::json& chests = open["Screens"]["ThreePrizeScreen"];
        EXPECT_TRUE(chests["Shown"]);
        EXPECT_EQ(chests["Opened"], c.VideoOpens ? 2 : 1);
        EXPECT_TRUE(chests["Chests"][0]["Opened"]);
        EXPECT_EQ(chests["Chests"][1]["Opened"], c.VideoOpens);
        EXPECT_FALSE(chests["Chests"][2]["Opened"]);
        EXPECT_TRUE(chests["Chests"][2]["OpenForAd"]) << "after the first chest, each costs a video";
        EXPECT_TRUE(chests["NoThanks"]) << "three seconds after the first chest";
        // What the chests showed is what the balance gained, each prize at most once.
        int gained = 0;
        std::vector<std::string> shown;
        for (const auto& chest : chests["Chests"])
            if (chest["Opened"]) {
                const std::string label = chest["Amount"];
                shown.push_back(label);
                gained += std::stoi(label.substr(1));
            }
        EXPECT_EQ(open["Progress"]["Money"], 100 + gained) << ::testing::PrintToString(shown);
        if (shown.size() == 2) {
            EXPECT_NE(shown[0], shown[1]);
        }
        for (const std::string& label : shown) EXPECT_TRUE(label == "+5" || label == "+50" || label == "+500") << label;
        EXPECT_EQ(open["Ads"]["Requests"]["RewardedShows"], 1) << "the second chest asked for its video";
        EXPECT_EQ(open["Ads"]["RewardsGranted"], c.VideoOpens ? 1 : 0);
        EXPECT_EQ(open["Progress"]["NextChestLevel"], 1) << "marked by the key";

        // The same session, then "no, thanks": the next level, which the win already stored, loads.
        std::ofstream(script, std::ios::app) << Tap(1250, 270, c.At.Panel(703)) << "\n";
        const path again = data / "left";
        Store("CurrentLevel", 1, again);
        Store("Money", 100, again);
        const nlohmann::json left =
            Play(e2e::Launch(1300, {"--seed", "1", "--dev", "--ads", c.Network, "--script", script.string()}), again);
        EXPECT_FALSE(left["Screens"]["ThreePrizeScreen"]["Shown"]);
        EXPECT_EQ(left["GameData"]["Level"], 2);
        EXPECT_EQ(left["GameData"]["State"], "BeforeStart");
        EXPECT_EQ(left["Progress"]["Money"], open["Progress"]["Money"]);
        EXPECT_EQ(left["Ads"]["Shows"]["InterstitialsShown"], 0) << "the chests end the level without one";
    }
}

TEST_F(ScreensEndToEnd, TwoLossesInARowBringTheOfferToSkipTheLevel) {
    // Start and never fire: the first cube row ends the run; restart; the same again.
    const std::vector<std::string> lose = {Tap(130, 270, 700), Tap(560, 270, 570), Tap(640, 270, 700)};
    const int skip = 1250;
    struct Case {
        const char* Name;
        const char* Network;
        std::vector<std::string> Then;
        int Level;        // the level playing at the end
        bool OfferShown;  // still on the offer at the end
        int RewardsGranted;
    };
    const std::string close = "at " + std::to_string(skip + kRewardedFrames + 30) + " tap " + kCardClose;
    const Case cases[] = {
        {"skipped", "local", {Tap(skip, 270, 560), close}, 1, false, 1},
        {"declined", "local", {Tap(skip, 270, 648)}, 0, false, 0},
        {"failing", "failing", {Tap(skip, 270, 560), close}, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const path data = Dir / c.Name;
        std::vector<std::string> lines = lose;
        const nlohmann::json offered = Play(e2e::Launch(1000, {"--seed", "1", "--ads", c.Network, "--script",
                                                               Script(std::string(c.Name) + "-lose", lines).string()}),
                                            data);
        ASSERT_TRUE(offered.is_object());
        EXPECT_TRUE(offered["Screens"]["UnlockScreen"]["Shown"]);
        EXPECT_FALSE(offered["Screens"]["LoseScreen"]["Shown"]) << "the offer stands in for the lose screen";
        EXPECT_EQ(offered["Screens"]["LossStreak"]["Count"], 2);

        lines.insert(lines.end(), c.Then.begin(), c.Then.end());
        const nlohmann::json end =
            Play(e2e::Launch(skip + kRewardedFrames + 90,
                             {"--seed", "1", "--ads", c.Network, "--script", Script(c.Name, lines).string()}),
                 data / "end");
        EXPECT_EQ(end["GameData"]["Level"], c.Level);
        EXPECT_EQ(end["Progress"]["CurrentLevel"], c.Level);
        EXPECT_EQ(end["GameData"]["State"], c.OfferShown ? "Lose" : "BeforeStart");
        EXPECT_EQ(end["Screens"]["UnlockScreen"]["Shown"], c.OfferShown);
        EXPECT_EQ(end["Ads"]["Requests"]["RewardedShows"], c.RewardsGranted || c.OfferShown ? 1 : 0);
        EXPECT_EQ(end["Ads"]["RewardsGranted"], c.RewardsGranted);
        // Right after a rewarded video the ad rules hold the interstitial back.
        EXPECT_EQ(end["Ads"]["Shows"]["InterstitialsShown"], 0);
    }
}

TEST_F(ScreensEndToEnd, TheExtraCubeOfferAtTheThirdFinishAddsItsCubesToTheKills) {
    // The built-in player reaches the third level's finish line by frame 2400; the offer holds the
    // character there.
    struct Case {
        const char* Name;
        std::vector<std::string> Script;
        int ExtraKills;
        int RewardsGranted;
    };
    const int video = 2500;
    const Case cases[] = {
        {"declined", {Tap(video, 270, 620)}, 0, 0},
        {"watched",
         {Tap(video, 270, 535), "at " + std::to_string(video + kRewardedFrames + 30) + " tap " + kCardClose},
         20,
         1},
    };
    int kills = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const path data = Dir / c.Name;
        Store("CurrentLevel", 2, data);
        const nlohmann::json held = Play(e2e::Launch(2450, {"--seed", "1", "--autoplay"}), data);
        ASSERT_TRUE(held.is_object());
        EXPECT_EQ(held["GameData"]["State"], "FinalAnimation");
        EXPECT_TRUE(held["GameData"]["FinaleOnHold"]);
        EXPECT_FALSE(held["Player"]["Moving"]) << "the character waits at the line";
        const nlohmann::json& offer = held["Screens"]["AdditionalCubeScreen"];
        EXPECT_TRUE(offer["Shown"]);
        EXPECT_EQ(offer["Amount"], "+20<sprite=0>");
        if (kills < 0) kills = held["GameData"]["KilledCubes"];

        Store("CurrentLevel", 2, data / "end");
        const nlohmann::json end =
            Play(e2e::Launch(video + kRewardedFrames + 120,
                             {"--seed", "1", "--autoplay", "--script", Script(c.Name, c.Script).string()}),
                 data / "end");
        EXPECT_FALSE(end["Screens"]["AdditionalCubeScreen"]["Shown"]);
        EXPECT_FALSE(end["GameData"]["FinaleOnHold"]);
        // The run goes on to the finale, built from the raised kill count (its staircase then counts
        // the run screen's counter down, so the count is read from the run's data).
        EXPECT_EQ(end["GameData"]["FinalAward"], "FinalAward") << "the finale is built";
        EXPECT_EQ(end["GameData"]["KilledCubes"], kills + c.ExtraKills);
        EXPECT_EQ(end["Ads"]["RewardsGranted"], c.RewardsGranted);
    }
}

}  // namespace
