// The pause screen in whole runs of the first level: paused and resumed in the middle of the
// steering route, opened by the app losing the focus or going to the background, and the back key
// wherever the player may press it.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using e2e::kScripts;

// Frame of the steering route (tests/e2e/scripts/steer_to_finish.txt) at which the run is paused:
// the finger is held there, between the walls at z 76 and the cube wall at z 88.
constexpr int kPauseAt = 700;
constexpr int kPausedFrames = 90;
constexpr int kRouteFrames = 1900;

class PauseEndToEnd : public e2e::GameRun {
protected:
    // The steering route with every command after kPauseAt moved kPausedFrames later, and `extra`
    // lines added (the commands that pause and resume).
    e2e::fs::path RouteWithPause(const std::vector<std::string>& extra) {
        std::ifstream in(kScripts / "steer_to_finish.txt");
        const e2e::fs::path path = Dir / "route.txt";
        std::ofstream out(path);
        const std::regex at(R"(at (\d+) (.*))");
        std::smatch m;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_match(line, m, at)) continue;
            int frame = std::stoi(m[1]);
            if (frame > kPauseAt) frame += kPausedFrames;
            out << "at " << frame << " " << m[2] << "\n";
        }
        for (const std::string& line : extra) out << line << "\n";
        return path;
    }
    e2e::fs::path Script(const std::string& text) {
        const e2e::fs::path path = Dir / "script.txt";
        std::ofstream(path) << text;
        return path;
    }
    nlohmann::json Play(const e2e::fs::path& script, int frames, const std::string& folder) {
        // No ads: the local network's cards and timers would only add to what differs between runs.
        return GameRun::Play(e2e::Launch(frames, {"--seed", "1", "--ads", "none", "--script", script.string()}),
                             Dir / folder);
    }
};

TEST_F(PauseEndToEnd, APausedRunResumesExactlyWhereItWas) {
    const std::string pause = "at " + std::to_string(kPauseAt) + " key Escape";
    const std::string resume = "at " + std::to_string(kPauseAt + kPausedFrames) + " key Escape";
    const nlohmann::json beforePause = Play(kScripts / "steer_to_finish.txt", kPauseAt, "plain_at_pause");
    const nlohmann::json whole = Play(kScripts / "steer_to_finish.txt", kRouteFrames, "plain");

    // Paused: the screen is up over a run that stands where it stopped.
    const nlohmann::json paused = Play(RouteWithPause({pause, resume}), kPauseAt + kPausedFrames / 2, "paused");
    EXPECT_EQ(paused["Screens"]["PauseScreen"]["Shown"], true) << paused["Screens"];
    EXPECT_EQ(paused["GameData"]["State"], "Playing");
    EXPECT_EQ(paused["Player"], beforePause["Player"]);
    EXPECT_EQ(paused["counters"]["gameTime"], beforePause["counters"]["gameTime"]);

    // Resumed with the back key: the rest of the route plays out as if there had been no pause.
    const nlohmann::json resumed = Play(RouteWithPause({pause, resume}), kRouteFrames + kPausedFrames, "resumed");
    EXPECT_EQ(resumed["Screens"]["PauseScreen"]["Shown"], false);
    EXPECT_EQ(resumed["GameData"]["State"], "FinalAnimation") << resumed["GameData"];
    EXPECT_EQ(resumed["GameData"], whole["GameData"]);
    EXPECT_EQ(resumed["Player"], whole["Player"]);
}

// Interrupted (another window, a call, the home button): the run waits behind the pause screen when
// the player comes back, and goes on only with the resume control.
TEST_F(PauseEndToEnd, LosingTheFocusOrGoingToTheBackgroundShowsThePauseScreenOnReturn) {
    const nlohmann::json beforePause = Play(kScripts / "steer_to_finish.txt", kPauseAt, "plain");
    struct Case {
        const char* Away;
        const char* Back;
    };
    for (const Case& c : {Case{"focus-lost", "focus-gained"}, Case{"background", "foreground"}}) {
        SCOPED_TRACE(c.Away);
        const std::vector<std::string> lines{"at " + std::to_string(kPauseAt) + " app " + c.Away,
                                             "at " + std::to_string(kPauseAt + 20) + " app " + c.Back};
        const nlohmann::json back = Play(RouteWithPause(lines), kPauseAt + 60, c.Away);
        EXPECT_EQ(back["Screens"]["PauseScreen"]["Shown"], true) << back["Screens"];
        EXPECT_EQ(back["GameData"]["State"], "Playing");
        EXPECT_EQ(back["Player"]["Polar"], beforePause["Player"]["Polar"]);
    }
    // The resume control, at the middle of the panel's first button on a 540x960 screen.
    const std::vector<std::string> lines{"at " + std::to_string(kPauseAt) + " app focus-lost",
                                         "at " + std::to_string(kPauseAt + 20) + " app focus-gained",
                                         "at " + std::to_string(kPauseAt + 40) + " tap 270 367"};
    const nlohmann::json resumed = Play(RouteWithPause(lines), kPauseAt + 60, "resumed");
    EXPECT_EQ(resumed["Screens"]["PauseScreen"]["Shown"], false) << resumed["Screens"];
    EXPECT_GT(resumed["Player"]["Polar"]["Z"].get<float>(), beforePause["Player"]["Polar"]["Z"].get<float>());
}

// A run given up from the pause screen ends for analytics as a lost one does, and the reloaded
// level's first tap starts it again: every start heard is closed by a fail or a win.
TEST_F(PauseEndToEnd, RestartingFromThePauseScreenReportsTheRunGivenUpAndTheNextStart) {
    // The panel's restart control, under the resume control, on a 540x960 screen.
    const nlohmann::json dump =
        Play(Script("at 30 tap 270 700\nat 200 key Escape\nat 230 tap 270 445\nat 300 tap 270 700\n"), 360, "run");
    EXPECT_EQ(dump["GameData"]["State"], "Playing");
    EXPECT_EQ(dump["Screens"]["PauseScreen"]["Shown"], false);
    std::vector<std::string> heard;
    std::ifstream record(Dir / "run" / "analytics.jsonl");
    for (std::string line; std::getline(record, line);) {
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event["event"] == "Progression")
            heard.push_back(event["status"].get<std::string>() + " " + event["progression"].get<std::string>());
        else if (event["event"] == "FailedLevel")
            heard.push_back("social FailedLevel " + event["parameters"]["Level"].dump());
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"Start Level0", "Fail Level0", "social FailedLevel 0", "Start Level0"}));
}

// The back key (Escape; the phone's back button arrives as it) goes back one screen.
TEST_F(PauseEndToEnd, TheBackKeyGoesBackOneScreenPausesARunAndLeavesFromTheMenu) {
    struct Case {
        const char* What;
        std::string Script;
        int Frames;         // frames the run lasts (120 unless it ends itself)
        const char* Shown;  // the screen shown at its end
        const char* Hidden;
    };
    const Case cases[] = {
        {"on the menu it leaves the game", "at 20 key Escape\n", 20, "MenuScreen", "SettingsScreen"},
        {"over the menu it closes the settings panel", "at 30 tap 49 44\nat 60 key Escape\n", 120, "MenuScreen",
         "SettingsScreen"},
        {"in a run it pauses", "at 30 tap 270 700\nat 60 key Escape\n", 120, "PauseScreen", "MenuScreen"},
        {"on the pause screen it resumes", "at 30 tap 270 700\nat 60 key Escape\nat 90 key Escape\n", 120, "GameScreen",
         "PauseScreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const nlohmann::json dump = Play(Script(c.Script), 120, "run");
        EXPECT_EQ(dump["counters"]["frames"], c.Frames);
        EXPECT_EQ(dump["Screens"][c.Shown]["Shown"], true) << dump["Screens"];
        EXPECT_EQ(dump["Screens"][c.Hidden]["Shown"], false) << dump["Screens"];
    }
}

// The first level is won in frame 2018 of the steering route, and its win screen offers the coins
// twice for a video: the back key leaves it only once "NO, THANKS" has come, three seconds on, as
// that button does; before, the offer stays in front of the player.
TEST_F(PauseEndToEnd, OnTheWinScreenTheBackKeyWaitsForNoThanks) {
    struct Case {
        const char* What;
        int BackAt;
        bool Stays;  // still on the win screen of the first level
    };
    const Case cases[] = {
        {"a second after the win", 2080, true},
        {"four seconds after the win", 2260, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::ifstream route(kScripts / "steer_to_finish.txt");
        std::stringstream text;
        text << route.rdbuf() << "at " << c.BackAt << " key Escape\n";
        const nlohmann::json dump = Play(Script(text.str()), c.BackAt + 40, "win");
        EXPECT_EQ(dump["Screens"]["WinScreen"]["Shown"], c.Stays) << dump["Screens"];
        EXPECT_EQ(dump["GameData"]["Level"], c.Stays ? 0 : 1);
        EXPECT_EQ(dump["GameData"]["State"], c.Stays ? "Win" : "BeforeStart");
        EXPECT_EQ(dump["Progress"]["CurrentLevel"], 1);
        EXPECT_EQ(dump["Progress"]["Money"], 737) << "no video was asked for";
    }
}

}  // namespace
