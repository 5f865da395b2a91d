#pragma once
// A level's worth of shared state built in code for the core and contact systems: a fresh runtime,
// registry, store, clocks and input; a world with GameData, Configuration and a SceneData; a UI root
// with the run screens; a character template with a driver that records what it was told; and a frame
// group made of the systems under test.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "ecs/systems.h"
#include "ecs/world.h"
#include "engine/anim/anim_module.h"
#include "engine/audio/audio_module.h"
#include "engine/core/object_tree.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render_module.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/controls.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/game_data.h"
#include "game/core/scene_data.h"
#include "game/core/test_helpers.h"
#include "game/level/game_types.h"
#include "game/motion/camera_rig.h"
#include "game/services/ads_wrapper.h"
#include "game/services/analytics_wrapper.h"
#include "game/ui/ui.h"

namespace core_test {

// Records the calls of the systems, in order.
class RecordingAnimation final : public game::AnimationData {
public:
    std::vector<std::string> Calls;
    void SetRunning(bool state) override { Calls.push_back(state ? "run" : "stand"); }
    void PlayDeath() override { Calls.push_back("death"); }
    void PlayWin() override { Calls.push_back("win"); }
    void PlayJump(float) override { Calls.push_back("jump"); }
};

using game_test::MakeTemplate;

class CoreTest : public ::testing::Test {
protected:
    // Templates are made once per test; SetUp may run again within a test to start a new level.
    CoreTest() {
        // A character: a body with a PlayerView, a Skin model above it and a recording driver.
        engine::SceneObject& body = *character.Root;
        auto& view = body.AddComponent<game::PlayerView>();
        engine::SceneObject& skin = character.Storage->CreateObject("Skin", &body.GetTransform());
        view.Skin = &skin;
        view.Animation = &body.AddComponent<RecordingAnimation>();
    }

    void SetUp() override {
        engine::ProcessState::ResetAll();
        // Copies of templates are made by registered type, engine components included.
        engine::RegisterRenderTypes();
        engine::RegisterAnimTypes();
        engine::RegisterPhysicsTypes();
        engine::RegisterUiTypes();
        game::RegisterGameTypes();

        worldHolder = std::make_unique<ecs::World>();
        world = worldHolder.get();
        gameData = game::GameData{};
        engine::Services::Set<ecs::World>(world);
        sceneObject = &Object("Level");
        sceneData = &sceneObject->AddComponent<game::SceneData>();
        sceneData->StartPosition = &Object("Start", {0, 3, 0}).GetTransform();

        engine::SceneObject& root = Object("UI");
        ui = &root.AddComponent<game::UI>();
        ui->MenuScreen = &Screen<game::MenuScreen>("Menu", root);
        ui->GameScreen = &Screen<game::GameScreen>("Run", root);
        ui->WinScreen = &Screen<game::WinScreen>("Win", root);
        ui->LoseScreen = &Screen<game::LoseScreen>("Lose", root);
        game::MenuScreen& menu = *ui->MenuScreen;
        menu.MoneyAmount = &Object("MenuCoins", {}, &menu.GetTransform()).AddComponent<engine::Text>();
        game::GameScreen& run = *ui->GameScreen;
        run.Amount = &Object("RunCoins", {}, &run.GetTransform()).AddComponent<engine::Text>();
        run.Multiplier = &Object("RunMultiplier", {}, &run.GetTransform()).AddComponent<engine::UiImage>();
        run.ProgressRoot = &Object("Progress", {}, &run.GetTransform());
        game::WinScreen& win = *ui->WinScreen;
        win.NormalRoot = &Object("Normal", {}, &win.GetTransform());
        win.DoubleCoinsRoot = &Object("Double", {}, &win.GetTransform());
        win.CoinLabel = &Object("Coins", {}, &win.NormalRoot->GetTransform()).AddComponent<engine::Text>();
        win.DoubleCoinLabel =
            &Object("DoubleCoins", {}, &win.DoubleCoinsRoot->GetTransform()).AddComponent<engine::Text>();

        configuration.Players = {&character};
    }

    void TearDown() override {
        systems.reset();
        worldHolder.reset();
        engine::ProcessState::ResetAll();
    }

    static engine::SceneObject& Object(const std::string& name, const glm::vec3& position = {0, 0, 0},
                                       engine::Transform* parent = nullptr) {
        return game_test::MakeObject(name, position, parent);
    }

    template <class S>
    S& Screen(const char* name, engine::SceneObject& root) {
        return Object(name, {}, &root.GetTransform()).AddComponent<S>();
    }

    // The frame group of one test: the systems given, in order, with the level's shared state.
    template <class... S>
    void Build() {
        systems = std::make_unique<ecs::Systems>(*world);
        (systems->Add(std::make_unique<S>()), ...);
        systems->Inject(&gameData).Inject(&configuration).Inject(sceneData).Inject(&ads).Inject(ui);
        systems->Inject(static_cast<game::RunDisplay*>(ui));
        systems->Init();
    }

    // One frame of the group, after the clocks and a fresh frame of input (`press`: the primary
    // pointer goes down in this frame).
    void Frame(bool press = false, float dt = 0.02f) {
        engine::Time::Advance(dt);
        engine::Input::Current().NextFrame();
        if (press) engine::Input::Current().ContactDown(1, {270, 600});
        systems->Run();
    }

    // Frames of the engine itself: starts, routines, end-of-frame destruction.
    static void EngineFrames(int n) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(0.02f);
    }

    void Post(game::States state) { world->NewEntity().Get<game::ChangeStateEvent>().value = state; }

    template <class... T>
    int Count() {
        return world->GetFilter<ecs::Inc<T...>>().GetEntitiesCount();
    }

    // Requested states not yet applied, in posting order.
    std::vector<game::States> Pending() {
        std::vector<game::States> out;
        auto& f = world->GetFilter<ecs::Inc<game::ChangeStateEvent>>();
        for (auto i : f) out.push_back(f.Get1(i).value);
        return out;
    }

    std::unique_ptr<ecs::World> worldHolder;
    ecs::World* world = nullptr;  // made fresh by SetUp, so a test may start a new level with TearDown/SetUp
    game::GameData gameData;
    game::Configuration configuration;
    game::AdsWrapper ads;
    engine::SceneObject* sceneObject = nullptr;
    game::SceneData* sceneData = nullptr;
    game::UI* ui = nullptr;
    engine::Template character = MakeTemplate("Hero");
    std::unique_ptr<ecs::Systems> systems;
};

}  // namespace core_test
