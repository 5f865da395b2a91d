// A GL context lost in the middle of a run, as a phone may lose it in the background: every GL
// object goes with it, the renderer starts again in a new context from the assets and the live
// scene, and the frame after is the very picture the run would have shown without the loss.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/render/render_module.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadText;

class ContextLoss : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engine::RenderModule::Available()) GTEST_SKIP() << "a headless-only build has no renderer";
        _dir = fs::temp_directory_path() / ("spinshot-context-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    // The first level, finger held from frame 40 so the character runs and fires, drawn in an
    // offscreen window; `lose` presses the development key that destroys the context at frame 100.
    // Returns the dump; the screenshot of the last frame is at shot.
    nlohmann::json Run(const std::string& name, bool lose, bool gles) {
        const fs::path folder = _dir / name;
        fs::create_directories(folder);
        std::ofstream(folder / "script.txt") << "at 30 tap 270 700\nat 40 down 270 700\n"
                                             << (lose ? "at 100 key F10\n" : "");
        const std::string command = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \"" SPINSHOT_BINARY
                                    "\" --dev --window 540x960 --dt 0.0166667 --frames 101 --seed 1 --ads none " +
                                    std::string(gles ? "--gles " : "") +
                                    "--assets \"" SPINSHOT_ASSETS_DIR "\" --data-dir \"" + folder.string() +
                                    "\" --script \"" + (folder / "script.txt").string() + "\" --screenshot \"" +
                                    (folder / "shot.png").string() + "\" --dump \"" + (folder / "dump.json").string() +
                                    "\" > \"" + (folder / "out.txt").string() + "\" 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadText(folder / "out.txt");
        std::ifstream in(folder / "dump.json");
        nlohmann::json dump;
        if (in.good()) in >> dump;
        return dump;
    }

    fs::path _dir;
};

TEST_F(ContextLoss, TheFrameAfterANewContextIsTheSamePicture) {
    for (const bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3");
        const std::string kind = gles ? "gles" : "gl";
        const nlohmann::json kept = Run(kind + "_kept", false, gles);
        const nlohmann::json lost = Run(kind + "_lost", true, gles);
        ASSERT_TRUE(kept.is_object() && lost.is_object());
        EXPECT_EQ(kept["Render"]["contextGeneration"], 1);
        EXPECT_EQ(lost["Render"]["contextGeneration"], 2) << "the development key made a new context";
        EXPECT_EQ(lost["GameData"]["State"], "Playing");
        const std::string a = ReadText(_dir / (kind + "_kept") / "shot.png");
        const std::string b = ReadText(_dir / (kind + "_lost") / "shot.png");
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "the frame after the loss differs from the frame without it";
    }
}

}  // namespace
