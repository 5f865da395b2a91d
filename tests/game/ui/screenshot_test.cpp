// Every screen of a run drawn by the renderer through the offscreen driver, from the designers'
// layout, over a plain sky (the level's own scene is not part of this test). The pictures are saved
// for the README (see screenshot_dir.h); a few pixels are checked where a screen must show its colour.
#include <functional>
#include <string>
#include <vector>

#include "engine/render/components.h"
#include "game/services/progress.h"
#include "layout_fixture.h"
#include "screenshot_dir.h"

namespace ui_test {
namespace {

class ScreenshotTest : public LayoutTest {};

TEST_F(ScreenshotTest, EveryScreenDrawsThroughTheRenderer) {
    engine::RenderOptions options;
    options.Width = 540;
    options.Height = 960;
    options.Hidden = true;
    options.Vsync = false;
    std::string error;
    auto render = engine::RenderModule::Create(options, error);
    if (!render) GTEST_SKIP() << "no GL here: " << error;
    engine::Runtime::Get().AddModule(render.get());
    engine::Input::Current().SetScreenSize(render->DrawableSize());

    engine::SceneObject& eye = engine::Runtime::Get().ActiveScene().CreateObject("Camera");
    eye.AddComponent<engine::Camera>().ClearColor = {0.45f, 0.72f, 1.0f, 1};

    game::Progress::SetMoney(1250);
    game::Progress::SetCurrentLevel(2);
    game::Progress::SetMusicOn(true);
    game::Progress::SetInvertControl(false);
    game::UI& ui = *Root;

    struct Probe {
        glm::vec2 Canvas;  // reference canvas units
        std::function<bool(glm::ivec3)> Expect;
        const char* What;
    };
    struct Shot {
        const char* File;
        std::function<void()> Show;
        Probe Check;
    };
    const std::vector<Shot> shots = {
        {"menu",
         [&] { ui.MenuScreen->Show(true); },
         {{98, 30}, [](glm::ivec3 c) { return c.b > 200 && c.r < 120; }, "the blue settings button"}},
        {"run",
         [&] {
             ui.GameScreen->Show(true);
             game::SetCounter(ui.GameScreen->Amount, 35);
             game::SetCounter(ui.GameScreen->KilledCubes, 12);
             ui.ShowProgress(0.4f);
         },
         {{735, 88}, [](glm::ivec3 c) { return c.b < 220; }, "the darker coin counter"}},
        {"win",
         [&] {
             ui.GameScreen->Show(true);
             game::SetCounter(ui.GameScreen->Amount, 35);
             ui.WinScreen->Show(true);
             ui.WinScreen->DoubleCoinsRoot->SetActive(true);
             ui.WinScreen->NormalRoot->SetActive(false);
             game::SetCounter(ui.WinScreen->CoinLabel, 35);
             game::SetCounter(ui.WinScreen->DoubleCoinLabel, 70);
             for (int i = 0; i < 32; ++i) engine::Runtime::Get().Frame(0.1f);  // NoThanks comes after 3 s
         },
         {{120, 950}, [](glm::ivec3 c) { return c.r > 230 && c.g > 225; }, "the cream panel"}},
        {"win_celebration",
         [&] {
             ui.GameScreen->Show(true);
             game::SetCounter(ui.GameScreen->Amount, 35);
             ui.WinScreen->Show(true);
             ui.WinScreen->DoubleCoinsRoot->SetActive(false);
             ui.WinScreen->NormalRoot->SetActive(true);
             ui.WinScreen->ShowCoins(35);
             for (int i = 0; i < 12; ++i) engine::Runtime::Get().Frame(1.0f / 30);  // mid-burst, mid-count
         },
         {{120, 950}, [](glm::ivec3 c) { return c.r > 200 && c.g > 190; }, "the cream panel"}},
        {"lose",
         [&] {
             ui.GameScreen->Show(true);
             ui.ShowProgress(0.72f);
             ui.LoseScreen->Show(true);
             for (int i = 0; i < 10; ++i) engine::Runtime::Get().Frame(0.1f);  // the panel comes after the hit
         },
         {{240, 1205},
          [](glm::ivec3 c) { return c.r > 230 && c.g > 120 && c.g < 200 && c.b < 90; },
          "the orange restart button"}},
        {"settings",
         [&] {
             ui.MenuScreen->Show(true);
             ui.SettingsScreen->Show(true);
         },
         {{804, 835}, [](glm::ivec3 c) { return c.g > 170 && c.r < 120; }, "the green switch that is on"}},
    };

    const std::filesystem::path dir = ScreenshotDir();
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.File);
        ui.ResetState();
        shot.Show();
        Frames(2);
        ASSERT_TRUE(render->Screenshot((dir / (std::string(shot.File) + ".png")).string()));

        std::vector<uint8_t> rgba;
        glm::ivec2 size;
        ASSERT_TRUE(render->ReadFrame(rgba, size));
        const glm::vec2 scale = glm::vec2(size) / glm::vec2(1080, 1920);
        const int x = static_cast<int>(shot.Check.Canvas.x * scale.x),
                  y = static_cast<int>(shot.Check.Canvas.y * scale.y);
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4;
        ASSERT_LT(i + 2, rgba.size());
        const glm::ivec3 pixel(rgba[i], rgba[i + 1], rgba[i + 2]);
        EXPECT_TRUE(shot.Check.Expect(pixel))
            << shot.Check.What << " at " << x << "," << y << " is " << pixel.r << "," << pixel.g << "," << pixel.b;
    }
}

}  // namespace
}  // namespace ui_test
