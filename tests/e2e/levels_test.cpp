// Level after level: a generated level won by the built-in player, a series of levels played in a
// row (--levels) with its lines and summary, the first twenty levels won with every seed, and a
// runner who never steers stopped on every level after the first.
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game_run.h"
#include "sanitizer_build.h"

namespace {

using e2e::kAssets;
namespace fs = e2e::fs;

class LevelsEndToEnd : public e2e::GameRun {
protected:
    // `spinshot --headless --levels N` on the test's data folder; returns what it printed.
    std::string Series(int levels, int seed, const fs::path& data) {
        fs::create_directories(data);
        const fs::path out = data / "series.txt";
        const std::string command = "SDL_AUDIODRIVER=dummy \"" SPINSHOT_BINARY "\" --headless --levels " +
                                    std::to_string(levels) + " --seed " + std::to_string(seed) + " --assets \"" +
                                    kAssets.string() + "\" --data-dir \"" + data.string() + "\" > \"" + out.string() +
                                    "\" 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return e2e::ReadText(out);
    }

    struct Line {
        int Level = 0;
        std::string Scene, Result;
        int Kills = 0, Coins = 0;
    };
    static std::vector<Line> Lines(const std::string& printed) {
        static const std::regex line(
            R"(^level +(\d+) +(\S+) +(Win|Lose|Timeout) +kills +(\d+) +coins +(\d+) +award +(\S+) +seconds +[\d.]+$)");
        std::vector<Line> out;
        std::istringstream in(printed);
        for (std::string text; std::getline(in, text);) {
            std::smatch m;
            if (!std::regex_match(text, m, line)) continue;
            out.push_back({std::stoi(m[1]), m[2], m[3], std::stoi(m[4]), std::stoi(m[5])});
            // Only a won level has an award.
            EXPECT_EQ(m[6] == "-", m[3] != "Win") << text;
        }
        return out;
    }
};

TEST_F(LevelsEndToEnd, AGeneratedLevelIsWonByTheBuiltInPlayer) {
    // A generated level without the extra-cube offer (every third finish), which would hold the
    // built-in player at the line until someone answers it.
    Store("CurrentLevel", 3);
    const nlohmann::json dump = Play(e2e::Launch(3000, {"--seed", "3", "--autoplay"}));
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["counters"]["scene"], "Level4");
    const nlohmann::json& data = dump["GameData"];
    EXPECT_EQ(data["State"], "Win") << data;
    EXPECT_EQ(data["FinalAward"], "FinalAward");
    EXPECT_EQ(data["FinalPoint"], "End") << "the final point of the generated end piece";
    EXPECT_GT(data["Money"].get<int>(), 0);
    EXPECT_EQ(dump["Progress"]["CurrentLevel"], 4);
    EXPECT_EQ(dump["Progress"]["Money"], data["Money"]);
    EXPECT_NE(Output().find("GenerateLevelSystem: Start Second"), std::string::npos) << Output();
}

TEST_F(LevelsEndToEnd, ASeriesPlaysLevelAfterLevelFromTheStoredOneWithALineEachAndASummary) {
    Store("CurrentLevel", 1);
    const std::string printed = Series(3, 1, Dir);
    const std::vector<Line> lines = Lines(printed);
    ASSERT_EQ(lines.size(), 3u) << printed;
    int won = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].Level, static_cast<int>(i) + 2) << printed;
        EXPECT_EQ(lines[i].Scene, "Level" + std::to_string(i + 2));
        if (lines[i].Result == "Win") ++won;
    }
    EXPECT_NE(printed.find("levels 3: won " + std::to_string(won) + ", lost " + std::to_string(3 - won)),
              std::string::npos)
        << printed;
    // Every level of the series moved the stored level on, won or not.
    engine::KeyValueStore store;
    ASSERT_TRUE(store.Open(Dir / "progress.db"));
    EXPECT_EQ(store.GetInt("CurrentLevel", -1), 4);
}

// Seeds one by one, so that ctest spreads them over its jobs.
class FirstTwentyLevels : public LevelsEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(FirstTwentyLevels, AreWonAtLeastEighteenTimesByTheBuiltInPlayer) {
    // Every seed runs the same code; under the sanitizers, several times slower, the first will do.
    if (kAddressSanitizer && GetParam() > 1) GTEST_SKIP() << "the sanitizer pass plays the first seed only";
    const std::string printed = Series(20, GetParam(), Dir);
    const std::vector<Line> lines = Lines(printed);
    ASSERT_EQ(lines.size(), 20u) << printed;
    int won = 0;
    for (const Line& line : lines) won += line.Result == "Win";
    // A level it cannot win is a fault in the level's design, not something to allow for here.
    EXPECT_GE(won, 18) << printed;
}

INSTANTIATE_TEST_SUITE_P(Seeds, FirstTwentyLevels, ::testing::Range(1, 21));

TEST_F(LevelsEndToEnd, ARunnerWhoNeverSteersLosesEveryLevelAfterTheFirst) {
    const fs::path script = Dir / "tap.txt";
    std::ofstream(script) << "at 30 tap 270 700\n";
    for (int level = 1; level < 20; ++level) {
        SCOPED_TRACE("Level" + std::to_string(level + 1));
        const fs::path data = Dir / std::to_string(level);
        Store("CurrentLevel", level, data);
        const nlohmann::json dump = Play(e2e::Launch(2400, {"--seed", "5", "--script", script.string()}), data);
        ASSERT_TRUE(dump.is_object());
        EXPECT_EQ(dump["counters"]["scene"], "Level" + std::to_string(level + 1));
        EXPECT_EQ(dump["GameData"]["State"], "Lose");
    }
}

}  // namespace
