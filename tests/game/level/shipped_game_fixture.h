#pragma once
// The game in this process on the shipped assets, as a run starts it: every asset loaded, level
// scenes loading from them, the designers' physics layers in force, and the app's modules in the
// app's order (with a hidden window that draws, when a test asks for one). The tests of whole flows
// over the real levels start from here.
#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "engine/anim/anim_module.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_module.h"
#include "engine/core/process_state.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/render/render_module.h"
#include "engine/rx/dispatch.h"
#include "engine/ui/ui_module.h"
#include "game/core/game_data.h"
#include "game/level/game_types.h"
#include "game/services/progress.h"

namespace game::testing {

class ShippedGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterAllTypes(); }
    void SetUp() override {
        engine::ProcessState::ResetAll();
        FrameTime = 1.0f / 60;
        engine::Random::Seed(1);
        engine::Input::Current().SetScreenSize({540, 960});
        _physics = std::make_unique<engine::PhysicsModule>();
        _audio = engine::AudioModule::Create(true);
        engine::AssetDatabase& assets = engine::AssetDatabase::Get();
        ASSERT_TRUE(assets.LoadAll(SPINSHOT_ASSETS_DIR)) << ::testing::PrintToString(assets.Errors());
        assets.InstallAsSceneLoader();
        // Without them every layer touches every other, and the rays that ask for layers by name
        // see nothing.
        const auto* layers = assets.Find<engine::PhysicsLayers>("physics/layers");
        ASSERT_NE(layers, nullptr);
        engine::Physics::SetLayers(*layers);
    }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        engine::AssetDatabase::Get().Clear();
        _render.reset();
        _audio.reset();
        _physics.reset();
    }

    // The app's modules in the app's order, with a hidden window when `draw` (false when GL is missing).
    bool InstallModules(bool draw = false) {
        if (draw) {
            engine::RenderOptions options;
            options.Hidden = true;
            options.Vsync = false;
            std::string error;
            _render = engine::RenderModule::Create(options, error);
            if (!_render) return false;
            engine::Input::Current().SetScreenSize(_render->DrawableSize());
        }
        engine::Runtime& runtime = engine::Runtime::Get();
        runtime.AddModule(_physics.get());
        runtime.AddModule(&engine::AnimModule::Instance());
        runtime.AddModule(&engine::RxModule::Instance());
        runtime.AddModule(_audio.get());
        runtime.AddModule(&engine::UiModule::Instance());
        if (_render) runtime.AddModule(_render.get());
        _installed = true;
        return true;
    }

    // The stored level's scene booted, standing at its menu.
    void Boot(int storedLevel) {
        if (!_installed) InstallModules();
        Progress::SetCurrentLevel(storedLevel);
        ASSERT_TRUE(engine::Runtime::Get().LoadSceneNow("Boot"));
        for (int i = 0; i < 10 && !(Data() && Data()->State == States::BeforeStart); ++i) Frames(1);
        ASSERT_TRUE(Data() && Data()->State == States::BeforeStart);
        SettleScreens();
    }

    // Frames until the screen that came up last takes taps (a TapGuard's settle time has run).
    static void SettleScreens() {
        for (int i = 0; i < 120 && engine::EventSystem::IsSettling(); ++i) Frames(1);
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::Input::Current().NextFrame();
            engine::Runtime::Get().Frame(FrameTime);
        }
    }
    static void Seconds(double s) { Frames(static_cast<int>(s / FrameTime + 0.5)); }
    static inline float FrameTime = 1.0f / 60;

    // The track in front of the character on the screen, away from every control.
    static glm::vec2 TheTrack() { return glm::vec2(engine::Input::ScreenSize()) * glm::vec2(0.5f, 0.73f); }
    // A tap there.
    static void TapTheTrack() { TapAt(TheTrack()); }
    // A press and release of the pointer at a screen point, a frame each.
    static void TapAt(glm::vec2 at) {
        auto& in = engine::Input::Current();
        in.NextFrame();
        in.ContactDown(engine::InputState::MouseContact, at);
        engine::Runtime::Get().Frame(FrameTime);
        in.NextFrame();
        in.ContactUp(engine::InputState::MouseContact, at);
        engine::Runtime::Get().Frame(FrameTime);
    }

    // A press and release in the middle of the control, where the screen shows it.
    static void TapControl(const engine::Component* control) {
        ASSERT_NE(control, nullptr);
        const auto* clickable = dynamic_cast<const engine::Clickable*>(control);
        ASSERT_TRUE(clickable && clickable->Node() && control->GetSceneObject().ActiveInHierarchy())
            << control->GetSceneObject().Name << " is not on the screen";
        const engine::UiNode& node = *clickable->Node();
        TapAt((node.CanvasMin() + node.CanvasMax()) * 0.5f * node.PixelsPerUnit);
    }

    static GameData* Data() { return engine::Services::Get<GameData>(); }

    std::unique_ptr<engine::RenderModule> _render;

private:
    std::unique_ptr<engine::PhysicsModule> _physics;
    std::unique_ptr<engine::AudioModule> _audio;
    bool _installed = false;
};

}  // namespace game::testing
