// Every screen of a run drawn by the renderer through the offscreen driver, from the designers'
// layout, over a plain sky (the level's own scene is not part of this test). The pictures are saved
// for the README (see screenshot_dir.h); a few pixels are checked where a screen must show its colour.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/components.h"
#include "engine/render/material.h"
#include "engine/ui/text_mesh.h"
#include "game/core/game_data.h"
#include "game/services/progress.h"
#include "layout_fixture.h"
#include "screenshot_dir.h"

namespace ui_test {
namespace {

class ScreenshotTest : public LayoutTest {
protected:
    // A hidden 540x960 window drawing the runtime's frames, the screen's pointer sized to it; empty
    // (with the reason) where there is no GL.
    static std::unique_ptr<engine::RenderModule> OpenHiddenWindow(std::string& error) {
        engine::RenderOptions options;
        options.Width = 540;
        options.Height = 960;
        options.Hidden = true;
        options.Vsync = false;
        auto render = engine::RenderModule::Create(options, error);
        if (!render) return render;
        engine::Runtime::Get().AddModule(render.get());
        engine::Input::Current().SetScreenSize(render->DrawableSize());
        return render;
    }
};

TEST_F(ScreenshotTest, EveryScreenDrawsThroughTheRenderer) {
    std::string error;
    auto render = OpenHiddenWindow(error);
    if (!render) GTEST_SKIP() << "no GL here: " << error;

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

// The finale's zone labels are the boldest thing in the world (white letters, dark outline) and at
// the landing they can stand right behind the run's counters or under the win screen's dim. Screens
// draw after the world, so what a player can still see of a label there is only what the pill or the
// dim lets through: it has to stay faint, or the label reads as if it were on top of the screen.
TEST_F(ScreenshotTest, WorldLabelsStayFaintBehindTheCountersAndUnderTheDims) {
    std::string error;
    auto render = OpenHiddenWindow(error);
    if (!render) GTEST_SKIP() << "no GL here: " << error;

    engine::SceneObject& eye = engine::Runtime::Get().ActiveScene().CreateObject("Camera");
    engine::Camera& camera = eye.AddComponent<engine::Camera>();
    camera.ClearColor = {0.45f, 0.72f, 1.0f, 1};
    game::UI& ui = *Root;

    // A zone label standing 12 units ahead, seen at a screen pixel.
    auto label = [&](const char* name, glm::vec2 pixel) -> engine::SceneObject& {
        const engine::Ray ray = camera.ScreenPointToRay(pixel);
        engine::SceneObject& o = engine::Runtime::Get().ActiveScene().CreateObject(name);
        o.GetTransform().SetPosition(ray.Origin + ray.Direction * (12.0f / ray.Direction.z));
        engine::TextMesh& text = o.AddComponent<engine::TextMesh>();
        text.Size = 0.9f;
        text.OutlineWidth = 0.09f;
        text.OutlineColor = {0, 0, 0, 0.56f};
        text.SetText("x3.5");
        return o;
    };
    struct Case {
        const char* What;
        std::function<void()> Show;
        glm::ivec4 Probe;  // pixels: x, y, width, height
    };
    const std::vector<Case> cases = {
        {"the coin counter's pill",
         [&] {
             ui.GameScreen->Show(true);
             game::SetCounter(ui.GameScreen->Amount, 295);
         },
         {385, 24, 120, 40}},
        {"the kill counter's pill",
         [&] {
             ui.GameScreen->Show(true);
             game::SetCounter(ui.GameScreen->KilledCubes, 20);
         },
         {35, 24, 120, 40}},
        {"the win screen's dim",
         [&] {
             ui.GameScreen->Show(true);
             ui.WinScreen->Show(true);
         },
         {200, 800, 140, 60}},
        {"the lose screen's dim",
         [&] {
             ui.GameScreen->Show(true);
             ui.LoseScreen->Show(true);
             for (int i = 0; i < 10; ++i) engine::Runtime::Get().Frame(0.1f);  // the dim comes after the hit
         },
         {200, 800, 140, 60}},
    };

    auto luminance = [](const std::vector<uint8_t>& rgba, size_t i) {
        return 0.299f * rgba[i] + 0.587f * rgba[i + 1] + 0.114f * rgba[i + 2];
    };
    // The largest difference in brightness between two frames inside a probe.
    auto largestDifference = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, glm::ivec2 size,
                                 glm::ivec4 probe) {
        float most = 0;
        for (int y = probe.y; y < probe.y + probe.w; ++y)
            for (int x = probe.x; x < probe.x + probe.z; ++x) {
                const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4;
                most = std::max(most, std::abs(luminance(a, i) - luminance(b, i)));
            }
        return most;
    };
    auto frame = [&](std::vector<uint8_t>& rgba, glm::ivec2& size) {
        Frames(2);
        return render->ReadFrame(rgba, size);
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const glm::ivec4 p = c.Probe;
        engine::SceneObject& zone = label("Label", glm::vec2(p.x + p.z / 2, p.y + p.w / 2));
        std::vector<uint8_t> sky, bare, covered, screenAlone;
        glm::ivec2 size;
        ui.ResetState();
        zone.SetActive(false);
        ASSERT_TRUE(frame(sky, size));
        zone.SetActive(true);
        ASSERT_TRUE(frame(bare, size));
        c.Show();
        ASSERT_TRUE(frame(covered, size));
        zone.SetActive(false);
        ASSERT_TRUE(frame(screenAlone, size));
        engine::Destroy(zone);

        const float own = largestDifference(bare, sky, size, p);
        const float through = largestDifference(covered, screenAlone, size, p);
        ASSERT_GT(own, 100.0f) << "the label stands out against the sky where nothing covers it";
        EXPECT_LT(through, 0.3f * own) << "the label shows through with " << through << " of its " << own;
    }
}

// The skin screen dims the world behind its panel so the panel reads; the dim has to ease in from
// nothing, or its top edge cuts across the character standing just above the panel.
TEST_F(ScreenshotTest, TheSkinScreensDimEasesInWithoutAnEdge) {
    std::string error;
    auto render = OpenHiddenWindow(error);
    if (!render) GTEST_SKIP() << "no GL here: " << error;
    engine::SceneObject& eye = engine::Runtime::Get().ActiveScene().CreateObject("Camera");
    eye.AddComponent<engine::Camera>().ClearColor = {0.45f, 0.72f, 1.0f, 1};
    Root->SkinScreen->Show(true);
    Frames(2);
    std::vector<uint8_t> rgba;
    glm::ivec2 size;
    ASSERT_TRUE(render->ReadFrame(rgba, size));
    auto red = [&](int x, int y) {
        return static_cast<int>(
            rgba[(static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4]);
    };
    // Down the left margin beside the panel, from under the title to above the back button: over a
    // plain sky, the only change is the dim's.
    const int x = 4, top = size.y / 8, bottom = size.y * 9 / 10;
    int steepest = 0, steepestAt = top;
    for (int y = top + 1; y < bottom; ++y)
        if (std::abs(red(x, y) - red(x, y - 1)) > steepest) {
            steepest = std::abs(red(x, y) - red(x, y - 1));
            steepestAt = y;
        }
    EXPECT_LE(steepest, 3) << "the dim steps by " << steepest << " at row " << steepestAt;
    EXPECT_LT(red(x, bottom), red(x, top) - 15) << "the world beside the panel is dimmed";
}

// The skin screen's preview: the light pool under the character, from the designers' files, on a
// stretch of track seen as the screen sees it. It is round and soft: where the quad it is drawn on
// ends, nothing shows, at the sides or at the corners.
class PreviewScreenshotTest : public ScreenshotTest {
protected:
    std::vector<std::string> ExtraAssets() const override {
        return {"templates/fx/Preview.json", "materials/Preview.json", "gradients"};
    }
};

TEST_F(PreviewScreenshotTest, ThePreviewUnderTheCharacterShowsNoSquare) {
    std::string error;
    auto render = OpenHiddenWindow(error);
    if (!render) GTEST_SKIP() << "no GL here: " << error;
    engine::Scene& scene = engine::Runtime::Get().ActiveScene();
    engine::SceneObject& eye = scene.CreateObject("Camera");
    engine::Camera& camera = eye.AddComponent<engine::Camera>();
    camera.ClearColor = {0.45f, 0.72f, 1.0f, 1};
    const glm::vec3 from(0, 3, -4);
    eye.GetTransform().SetPositionAndRotation(from, glm::quatLookAtLH(glm::normalize(-from), glm::vec3(0, 1, 0)));

    engine::Material track("unlit");
    track.SetColor(engine::Props::BaseColor, {0.94f, 0.84f, 0.4f, 1});
    engine::SceneObject& ground = scene.CreateObject("Track");
    ground.GetTransform().SetLocalScale({20, 1, 20});
    engine::MeshRenderer& groundRenderer = ground.AddComponent<engine::MeshRenderer>();
    groundRenderer.SetMesh(std::string("plane"));
    groundRenderer.SetSharedMaterial(&track);

    engine::Template* preview = engine::AssetDatabase::Get().FindTemplate("templates/fx/Preview");
    ASSERT_TRUE(preview && preview->Root);
    game::GameData data;
    data.Preview = &engine::Instantiate(*preview->Root);
    data.Preview->SetActive(false);
    engine::Services::Set<game::GameData>(&data);
    Root->SkinScreen->Show(true);
    Root->SkinScreen->GetSceneObject().SetActive(false);  // the world alone, the panel would cover it
    ASSERT_TRUE(data.Preview->ActiveSelf()) << "the screen shows the preview";
    Frames(2);
    std::vector<uint8_t> rgba;
    glm::ivec2 size;
    ASSERT_TRUE(render->ReadFrame(rgba, size));
    auto at = [&](glm::vec3 world) {
        const glm::vec3 v = camera.WorldToViewportPoint(world);
        const int x = static_cast<int>(v.x * static_cast<float>(size.x)),
                  y = static_cast<int>((1 - v.y) * static_cast<float>(size.y));
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4;
        return glm::ivec3(rgba[i], rgba[i + 1], rgba[i + 2]);
    };
    const engine::Transform& quad = *data.Preview->GetTransform().Children().front();
    auto onQuad = [&](float x, float z) { return quad.TransformPoint({x, 0, z}); };
    const glm::ivec3 bare = at(onQuad(0.7f, 0.7f));
    const glm::ivec3 centre = at(onQuad(0, 0));
    EXPECT_GT(centre.r + centre.g + centre.b, bare.r + bare.g + bare.b + 30) << "the pool of light is there";
    // Just inside the quad's edges and corners.
    for (const glm::vec2 p : {glm::vec2(0.47f, 0), glm::vec2(-0.47f, 0), glm::vec2(0, 0.47f), glm::vec2(0, -0.47f),
                              glm::vec2(0.46f, 0.46f), glm::vec2(-0.46f, -0.46f)}) {
        const glm::ivec3 c = at(onQuad(p.x, p.y));
        const glm::ivec3 d = glm::abs(c - bare);
        EXPECT_LE(std::max({d.r, d.g, d.b}), 3) << "at " << p.x << "," << p.y << ": " << c.r << "," << c.g << "," << c.b
                                                << " over the track's " << bare.r << "," << bare.g << "," << bare.b;
    }
    engine::Services::Set<game::GameData>(nullptr);
}

}  // namespace
}  // namespace ui_test
