// The banner comes a moment after the game starts (about a second and a half on the local network,
// never on the failing one), while the menu already waits for a tap. Its place at the bottom of the
// screen is kept from the first frame of the menu, so the menu's buttons never move under a finger
// aimed at them: a tap on the skin button at any moment of the first seconds opens the skins, and
// never lands on the playing field, which would start the run.
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using e2e::fs::path;

// The menu's skin button, bottom left of the 540x960 screen, above the banner's place.
constexpr float kSkinX = 72, kSkinY = 720;

class BannerEndToEnd : public e2e::GameRun {};

TEST_F(BannerEndToEnd, ATapOnTheSkinButtonOpensTheSkinsAtEveryMomentOfTheFirstSeconds) {
    struct Case {
        const char* Network;
        // Of the tap. The menu is first drawn at the end of frame 3 and takes taps from frame 19,
        // once it has settled; the local banner comes at 93.
        int Frame;
    };
    const Case cases[] = {
        {"local", 19}, {"local", 20}, {"local", 60},  {"local", 91},   {"local", 92},   {"local", 93},
        {"local", 94}, {"local", 96}, {"local", 150}, {"failing", 19}, {"failing", 93}, {"failing", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Network) + " at frame " + std::to_string(c.Frame));
        const path data = Dir / (std::string(c.Network) + std::to_string(c.Frame));
        e2e::fs::create_directories(data);
        const path script = data / "tap.txt";
        std::ofstream(script) << "at " << c.Frame << " tap " << kSkinX << " " << kSkinY << "\n";
        const nlohmann::json dump =
            Play(e2e::Launch(c.Frame + 10, {"--seed", "1", "--ads", c.Network, "--script", script.string()}), data);
        ASSERT_TRUE(dump.is_object());
        EXPECT_TRUE(dump["Screens"]["SkinScreen"]["Shown"]);
        EXPECT_FALSE(dump["Screens"]["MenuScreen"]["Shown"]);
        EXPECT_EQ(dump["GameData"]["State"], "BeforeStart") << "the tap started the run";
    }
}

}  // namespace
