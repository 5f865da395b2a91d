// Cameras: where things land on screen, and the order cameras draw in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/render/components.h"

namespace {

using engine::Camera;

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override { engine::ProcessState::ResetAll(); }
    Camera& NewCamera(const char* name, float depth = 0, bool overlay = false) {
        auto& o = engine::Runtime::Get().ActiveScene().CreateObject(name);
        auto& c = o.AddComponent<Camera>();
        c.Depth = depth;
        c.IsOverlay = overlay;
        return c;
    }
};

TEST_F(CameraTest, ProjectsWorldPointsWhereAPlayerExpects) {
    Camera& cam = NewCamera("cam");
    cam.FieldOfView = 60;
    cam.NearClip = 0.5f;
    cam.FarClip = 100;
    cam.GetTransform().SetPosition({0, 2, -10});
    EXPECT_FLOAT_EQ(cam.Aspect(), 540.0f / 960.0f);

    const float halfHeight = std::tan(glm::radians(30.0f)) * 10;  // at 10 units ahead
    struct Case {
        const char* What;
        glm::vec3 World;
        glm::vec3 Viewport;  // x, y from the bottom left, z distance
    };
    const Case cases[] = {
        {"straight ahead is the centre", {0, 2, 0}, {0.5f, 0.5f, 10}},
        {"+X is right", {halfHeight * cam.Aspect(), 2, 0}, {1.0f, 0.5f, 10}},
        {"+Y is up", {0, 2 + halfHeight, 0}, {0.5f, 1.0f, 10}},
        {"further is deeper", {0, 2, 40}, {0.5f, 0.5f, 50}},
    };
    for (const Case& c : cases) {
        const glm::vec3 v = cam.WorldToViewportPoint(c.World);
        EXPECT_NEAR(v.x, c.Viewport.x, 1e-4f) << c.What;
        EXPECT_NEAR(v.y, c.Viewport.y, 1e-4f) << c.What;
        EXPECT_NEAR(v.z, c.Viewport.z, 1e-3f) << c.What;
    }

    // Depth range: the near plane maps to -1 and the far plane to +1 in clip space.
    const glm::mat4 vp = cam.ViewProjection();
    for (auto [d, ndc] : {std::pair{0.5f, -1.0f}, std::pair{100.0f, 1.0f}}) {
        glm::vec4 clip = vp * glm::vec4(0, 2, -10 + d, 1);
        EXPECT_NEAR(clip.z / clip.w, ndc, 1e-4f);
    }

    // Turning the camera turns the view: looking along +X puts +X ahead.
    cam.GetTransform().LookAt({10, 2, -10});
    EXPECT_NEAR(cam.WorldToViewportPoint({5, 2, -10}).x, 0.5f, 1e-4f);
    EXPECT_NEAR(cam.WorldToViewportPoint({5, 2, -10}).z, 5.0f, 1e-3f);
    // Looking along +X with +Y up, the screen's right is -Z (left-handed axes).
    EXPECT_GT(cam.WorldToViewportPoint({5, 2, -11}).x, 0.5f);
}

TEST_F(CameraTest, RaysThroughTheScreenComeBackToThePixel) {
    Camera& cam = NewCamera("cam");
    cam.GetTransform().SetPosition({1, 5, -6});
    cam.GetTransform().LookAt({0, 3, 8});
    for (glm::vec2 pixel : {glm::vec2(270, 480), glm::vec2(10, 20), glm::vec2(530, 950)}) {
        const engine::Ray ray = cam.ScreenPointToRay(pixel);
        EXPECT_NEAR(glm::length(ray.Direction), 1.0f, 1e-4f);
        const glm::vec3 v = cam.WorldToViewportPoint(ray.Origin + ray.Direction * 20.0f);
        EXPECT_NEAR(v.x * 540, pixel.x, 0.05f);
        EXPECT_NEAR((1 - v.y) * 960, pixel.y, 0.05f);
    }
}

TEST_F(CameraTest, AspectFollowsTheWindowUnlessFixed) {
    Camera& cam = NewCamera("cam");
    Camera::ScreenSize = {1920, 1080};
    EXPECT_FLOAT_EQ(cam.Aspect(), 1920.0f / 1080.0f);
    cam.AspectOverride = 1.0f;
    EXPECT_FLOAT_EQ(cam.Aspect(), 1.0f);
    // A degenerate far/near pair still gives a usable projection instead of NaNs.
    cam.AspectOverride = 0;
    cam.NearClip = 5;
    cam.FarClip = 1;
    const glm::mat4 p = cam.ProjectionMatrix();
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(p[i][k]));
}

TEST_F(CameraTest, BasesDrawByDepthEachFollowedByItsOverlays) {
    Camera& world = NewCamera("world", 0);
    Camera& late = NewCamera("late", 5);
    Camera& early = NewCamera("early", -1);
    Camera& tutorial = NewCamera("tutorial", 100, true);
    Camera& hud = NewCamera("hud", -50, true);
    Camera& stray = NewCamera("stray overlay", 0, true);  // in no stack: not drawn
    (void)stray;
    world.Overlays = {&tutorial, &hud};
    early.Overlays = {&hud};

    std::vector<Camera*> order;
    Camera::DrawOrder(order);
    std::vector<Camera*> expected{&early, &hud, &world, &tutorial, &hud, &late};
    EXPECT_EQ(order, expected);

    // A disabled overlay and a destroyed one drop out; the base stays.
    tutorial.SetEnabled(false);
    engine::Destroy(hud.GetSceneObject());
    engine::Runtime::Get().EndOfFrame();
    Camera::DrawOrder(order);
    expected = {&early, &world, &late};
    EXPECT_EQ(order, expected);

    // Main: tagged first, else the lowest base.
    EXPECT_EQ(Camera::Main(), &early);
    late.GetSceneObject().Tag = "MainCamera";
    EXPECT_EQ(Camera::Main(), &late);
}

TEST_F(CameraTest, AShakeMovesOnlyTheEyeAndDiesAwayOnRealTime) {
    Camera& cam = NewCamera("cam");
    cam.GetTransform().SetPosition({0, 2, -10});
    const glm::vec3 ahead(0, 2, 0);
    const glm::vec3 still = cam.WorldToViewportPoint(ahead);
    EXPECT_EQ(cam.ShakeOffset(), glm::vec3(0));

    cam.Shake(0.5f, 0.4f);
    engine::Time::Scale = 0.1f;  // a slowed game clock does not slow the shake
    float biggest = 0;
    for (int frame = 0; frame < 12; ++frame) {
        engine::Time::Advance(1.0f / 60);
        biggest = std::max(biggest, glm::length(cam.ShakeOffset()));
        EXPECT_LE(glm::length(cam.ShakeOffset()), 0.5f * 1.25f);
    }
    EXPECT_GT(biggest, 0.1f);
    EXPECT_NE(cam.WorldToViewportPoint(ahead), still) << "what is drawn moves";
    EXPECT_EQ(cam.GetTransform().Position(), glm::vec3(0, 2, -10)) << "the transform stays put";

    for (int frame = 0; frame < 14; ++frame) engine::Time::Advance(1.0f / 60);
    EXPECT_EQ(cam.ShakeOffset(), glm::vec3(0)) << "over after its 0.4 seconds";
    EXPECT_EQ(cam.WorldToViewportPoint(ahead), still);

    // Nonsense sizes change nothing.
    cam.Shake(NAN, 1);
    cam.Shake(1, INFINITY);
    engine::Time::Advance(1.0f / 60);
    EXPECT_EQ(cam.ShakeOffset(), glm::vec3(0));
    engine::Time::Scale = 1;
}

}  // namespace
