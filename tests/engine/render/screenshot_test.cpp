// The windowed path end to end: SDL's offscreen driver, a real GL 3.3 core or GLES 3.0 context, the
// fixture scene drawn through the render module, pixels read back and checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/common.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/time.h"
#include "engine/render/draw2d.h"
#include "engine/render/program_cache.h"
#include "engine/render/render_module.h"
#include "fixture_scene.h"

namespace {

using engine::RenderModule;

struct Frame {
    std::vector<uint8_t> Rgba;
    glm::ivec2 Size{0};
    glm::vec3 At(glm::vec2 p) const {
        const int x = std::clamp(static_cast<int>(p.x), 0, Size.x - 1),
                  y = std::clamp(static_cast<int>(p.y), 0, Size.y - 1);
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(Size.x) + static_cast<size_t>(x)) * 4;
        return glm::vec3(Rgba[i], Rgba[i + 1], Rgba[i + 2]) / 255.0f;
    }
    // Average over a small square, so one odd pixel (an edge, a particle) does not decide.
    glm::vec3 Around(glm::vec2 p, int r = 2) const {
        glm::vec3 sum(0);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) sum += At(p + glm::vec2(dx, dy));
        return sum / static_cast<float>((2 * r + 1) * (2 * r + 1));
    }
};

// Viewport point (0..1 from the bottom left) to a pixel from the top left.
glm::vec2 ToPixel(const engine::Camera& cam, const glm::vec3& world, glm::ivec2 size) {
    const glm::vec3 v = cam.WorldToViewportPoint(world);
    return {v.x * static_cast<float>(size.x), (1 - v.y) * static_cast<float>(size.y)};
}

std::string Hex(glm::vec3 c) {
    return fmt::format("#{:02x}{:02x}{:02x}", int(c.r * 255), int(c.g * 255), int(c.b * 255));
}

struct Api {
    const char* Name;
    bool Gles;
};

class ScreenshotTest : public ::testing::TestWithParam<Api> {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    void TearDown() override { engine::ProcessState::ResetAll(); }
    // A hidden 540x960 window with the context under test, drawing as fast as it can.
    engine::RenderOptions HiddenWindow() const {
        engine::RenderOptions options;
        options.Gles = GetParam().Gles;
        options.Vsync = false;
        options.Hidden = true;
        return options;
    }
};

TEST_P(ScreenshotTest, FixtureSceneShowsItsColoursWhereTheyBelong) {
    if (!RenderModule::Available()) GTEST_SKIP() << "this build has no renderer";
    engine::RenderOptions options = HiddenWindow();
    std::string error;
    auto module = RenderModule::Create(options, error);
    ASSERT_TRUE(module) << error;
    engine::Runtime::Get().AddModule(module.get());
    ASSERT_EQ(module->DrawableSize(), glm::ivec2(540, 960));

    auto scene = fixture::Build();
    // A UI strip at the top, drawn over the scene like the run screen's bar.
    engine::ScreenDrawList().CanvasSize = {1080, 1920};
    engine::ScreenDrawList().Quads.push_back({{0, 0}, {1080, 90}, {0, 0}, {1, 1}, {0.1f, 0.1f, 0.2f, 0.85f}});
    // Let the burst spread out a little.
    for (int i = 0; i < 20; ++i) engine::Runtime::Get().Frame(1.0f / 60.0f);
    ASSERT_TRUE(scene->Burst->GetSceneObject().ActiveSelf());

    Frame f;
    ASSERT_TRUE(module->ReadFrame(f.Rgba, f.Size));
    ASSERT_EQ(f.Size, glm::ivec2(540, 960));
    const auto stats = module->LastFrameStats();
    EXPECT_GT(stats.Triangles, 1000u);
    EXPECT_LE(stats.DrawCalls, 20);

    if (const char* dir = std::getenv("SPINSHOT_SCREENSHOT_DIR")) {
        const std::string path = std::string(dir) + "/fixture" + (options.Gles ? "_gles" : "") + ".png";
        EXPECT_TRUE(module->Screenshot(path));
    }
    // The PNG path works on its own too.
    const auto png = std::filesystem::temp_directory_path() /
                     (std::string("spinshot_fixture_") + GetParam().Name + "-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(module->Screenshot(png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 10000u);
    std::filesystem::remove(png);

    // Not blank: many different colours over the frame.
    std::vector<uint32_t> seen;
    for (int y = 0; y < f.Size.y; y += 8)
        for (int x = 0; x < f.Size.x; x += 8) {
            glm::vec3 c = f.At({x, y}) * 31.0f;
            seen.push_back(uint32_t(c.r) << 10 | uint32_t(c.g) << 5 | uint32_t(c.b));
        }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_GT(seen.size(), 60u) << "the frame is nearly one colour";

    const engine::Camera& cam = *scene->Camera;
    struct Check {
        const char* What;
        glm::vec2 Pixel;
        bool (*Ok)(glm::vec3);
        const char* Expect;
    };
    const Check checks[] = {
        {"UI strip over the scene",
         {270, 20},
         [](glm::vec3 c) { return c.r < 0.25f && c.g < 0.25f && c.b < 0.35f; },
         "dark navy"},
        {"sky backdrop", {270, 80}, [](glm::vec3 c) { return c.b > 0.8f && c.b > c.r + 0.1f; }, "light blue"},
        {"cylinder track", ToPixel(cam, {0, 3.0f, 1.0f}, f.Size),
         [](glm::vec3 c) { return c.b > c.g + 0.1f && c.r > c.g; }, "lilac"},
        {"yellow cube", ToPixel(cam, fixture::FrontFaceCentre(*scene->Cubes[0]), f.Size),
         [](glm::vec3 c) { return c.r > 0.6f && c.g > 0.45f && c.b < c.g - 0.25f; }, "yellow"},
        {"red cube", ToPixel(cam, fixture::FrontFaceCentre(*scene->Cubes[1]), f.Size),
         [](glm::vec3 c) { return c.r > 0.6f && c.r > c.g + 0.3f; }, "red"},
        {"green cube", ToPixel(cam, fixture::FrontFaceCentre(*scene->Cubes[2]), f.Size),
         [](glm::vec3 c) { return c.g > c.r + 0.2f && c.g > c.b + 0.1f; }, "green"},
        {"blue cube", ToPixel(cam, fixture::FrontFaceCentre(*scene->Cubes[4]), f.Size),
         [](glm::vec3 c) { return c.b > c.r + 0.2f; }, "blue"},
        {"white ball", ToPixel(cam, scene->Ball->GetTransform().Position(), f.Size),
         [](glm::vec3 c) { return glm::min(c.r, glm::min(c.g, c.b)) > 0.6f; }, "near white"},
    };
    for (const Check& c : checks) {
        const glm::vec3 got = f.Around(c.Pixel);
        EXPECT_TRUE(c.Ok(got)) << c.What << " at (" << c.Pixel.x << ", " << c.Pixel.y << ") is " << Hex(got)
                               << ", expected " << c.Expect;
    }

    // The sun is warm and the sky light cool: the ball's side towards the sun is warmer than its
    // shadow side.
    const glm::vec2 ball = ToPixel(cam, scene->Ball->GetTransform().Position(), f.Size);
    const glm::vec3 sunSide = f.Around(ball + glm::vec2(-12, -14)), shadowSide = f.Around(ball + glm::vec2(14, 16));
    EXPECT_GT((sunSide.r - sunSide.b) - (shadowSide.r - shadowSide.b), 0.08f)
        << "sun side " << Hex(sunSide) << ", shadow side " << Hex(shadowSide);

    // The burst: its brightest pixel near where it was emitted is far brighter than the sky there.
    const glm::vec2 burst = ToPixel(cam, scene->Burst->GetTransform().Position(), f.Size);
    float brightest = 0;
    for (int dy = -40; dy <= 40; dy += 2)
        for (int dx = -40; dx <= 40; dx += 2) {
            glm::vec3 c = f.At(burst + glm::vec2(dx, dy));
            brightest = std::max(brightest, c.r + c.g + c.b);
        }
    EXPECT_GT(brightest, 2.7f) << "no bright sparkle around (" << burst.x << ", " << burst.y << ")";
}

// A linear-filtered picture drawn far smaller than it is shows its average colour: its smaller levels
// are all there (a missing one would leave the texture incomplete, and it would sample as black).
TEST_P(ScreenshotTest, PictureDrawnSmallShowsItsAverageColour) {
    if (!RenderModule::Available()) GTEST_SKIP() << "this build has no renderer";
    std::string error;
    auto module = RenderModule::Create(HiddenWindow(), error);
    ASSERT_TRUE(module) << error;
    // Black and white squares of one pixel, an odd size so the levels' odd edges are used too.
    engine::Image checker;
    checker.Resize(130, 130);
    checker.Filter = engine::TextureFilter::Linear;
    for (int y = 0; y < checker.Height; ++y)
        for (int x = 0; x < checker.Width; ++x) {
            const auto v = static_cast<uint8_t>((x + y) % 2 ? 255 : 0);
            checker.Set(x, y, {v, v, v, 255});
        }
    engine::DrawList& list = engine::ScreenDrawList();
    list.CanvasSize = {1080, 1920};
    list.Quads.push_back({{0, 0}, {1080, 1920}, {0, 0}, {1, 1}, {0.9f, 0.1f, 0.1f, 1}});     // red behind it
    list.Quads.push_back({{500, 900}, {540, 940}, {0, 0}, {1, 1}, {1, 1, 1, 1}, &checker});  // 20 screen pixels
    Frame f;
    ASSERT_TRUE(module->ReadFrame(f.Rgba, f.Size));
    for (const glm::vec2 p : {glm::vec2(254, 454), glm::vec2(260, 460), glm::vec2(266, 466)}) {
        const glm::vec3 c = f.At(p);
        EXPECT_NEAR(c.r, 0.5f, 0.08f) << Hex(c) << " at (" << p.x << ", " << p.y << ")";
        EXPECT_NEAR(c.g, c.r, 0.02f) << Hex(c);
        EXPECT_NEAR(c.b, c.r, 0.02f) << Hex(c);
    }
    list.Clear();
}

// Programs kept from one start to the next draw exactly what compiled ones draw; a cache file that
// was damaged since is passed over, the programs compiled again and the file written anew.
TEST_P(ScreenshotTest, ProgramsKeptBetweenStartsDrawWhatCompiledOnesDraw) {
    if (!RenderModule::Available()) GTEST_SKIP() << "this build has no renderer";
    // Its own folder, by process too: test runs of other build folders may be going at the same time.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (std::string("spinshot-program-cache-") + GetParam().Name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::RenderOptions options = HiddenWindow();
    options.ProgramCache = dir / "shader_cache.bin";
    const auto start = [&](Frame& f) {
        std::string error;
        auto module = RenderModule::Create(options, error);
        ASSERT_TRUE(module) << error;
        engine::Runtime::Get().AddModule(module.get());
        auto scene = fixture::Build();
        scene->Burst->GetSceneObject().SetActive(false);  // its particles start at random
        // Enough frames for every program to be built (one a frame after the first).
        for (int i = 0; i < 12; ++i) engine::Runtime::Get().Frame(1.0f / 60.0f);
        ASSERT_TRUE(module->ReadFrame(f.Rgba, f.Size));
        scene.reset();
        engine::ProcessState::ResetAll();
    };
    Frame compiled, kept, afterDamage;
    start(compiled);
    const auto size = std::filesystem::file_size(options.ProgramCache);
    if (size == 0) GTEST_SKIP() << "this driver hands out no program binaries";
    // Every program found in the file: it is not written again.
    const auto earlier = std::filesystem::last_write_time(options.ProgramCache) - std::chrono::hours(1);
    std::filesystem::last_write_time(options.ProgramCache, earlier);
    start(kept);
    EXPECT_EQ(std::filesystem::last_write_time(options.ProgramCache), earlier) << "a program was compiled again";

    {  // one byte of the last program's binary changed
        std::fstream f(options.ProgramCache, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size) - 1);
        f.put('\x5a');
    }
    start(afterDamage);
    ASSERT_EQ(compiled.Size, kept.Size);
    EXPECT_TRUE(compiled.Rgba == kept.Rgba) << "programs from the cache draw differently";
    EXPECT_TRUE(compiled.Rgba == afterDamage.Rgba) << "a damaged cache changed the picture";
    EXPECT_EQ(std::filesystem::file_size(options.ProgramCache), size) << "the damaged file is written anew";
    engine::ProgramCache check;
    check.Open(options.ProgramCache, "");
    EXPECT_EQ(check.Size(), 0u) << "another driver's name: nothing used";
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Apis, ScreenshotTest, ::testing::Values(Api{"gl33", false}, Api{"gles30", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
