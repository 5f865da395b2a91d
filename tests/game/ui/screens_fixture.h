#pragma once
// The screen root built in code: every screen of a run with the controls the game wires, under one
// canvas, over the real runtime, UI module, stored progress and level loading. Level scenes load as
// empty scenes whose names are recorded; the ads wrapper is the real one, over a scriptable ad service
// whose rewarded answer a test sets.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/rx/one_shot.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_module.h"
#include "fake_ad_mediation.h"
#include "fresh_screen_state.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/level/game_types.h"
#include "game/services/ads_wrapper.h"
#include "game/services/analytics_wrapper.h"
#include "game/services/progress.h"
#include "game/ui/ui.h"
#include "sdk/event_journal.h"
#include "sdk/social_events.h"

namespace ui_test {

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScreenState();

        Config.Levels = {"LevelA", "LevelB", "LevelC"};
        engine::Services::Set<game::Configuration>(&Config);
        engine::Services::Set<game::GameData>(&Data);
        Ads = std::make_unique<game::AdsWrapper>(testing_ads::MakeFake(Network));
        Ads->Init();
        engine::Services::Set<game::AdsWrapper>(Ads.get());
        // The placement ids reach only the social events.
        sdk::SocialEvents::Init();
        engine::Runtime::Get().SetSceneLoader([this](const std::string& name, engine::Scene&) {
            Loaded.push_back(name);
            return true;
        });
        BuildRoot();
        engine::Services::Set<game::UI>(Root);
    }

    void TearDown() override { engine::ProcessState::ResetAll(); }

    engine::SceneObject& Obj(const char* name, engine::SceneObject* parent, glm::vec2 topLeft = {0, 0},
                             glm::vec2 size = {0, 0}) {
        engine::SceneObject& o =
            engine::Runtime::Get().ActiveScene().CreateObject(name, parent ? &parent->GetTransform() : nullptr);
        auto& layout = o.AddComponent<engine::RectLayout>();
        if (size.x > 0)
            layout.Place({0, 0}, size, topLeft, {0, 0});
        else
            layout.Stretch();
        return o;
    }
    engine::Button& MakeButton(const char* name, engine::SceneObject& parent, glm::vec2 topLeft) {
        engine::SceneObject& o = Obj(name, &parent, topLeft, {200, 120});
        o.AddComponent<engine::UiImage>();
        return o.AddComponent<engine::Button>();
    }
    engine::Text& MakeLabel(const char* name, engine::SceneObject& parent) {
        return Obj(name, &parent, {0, 0}, {400, 100}).AddComponent<engine::Text>();
    }
    game::SwitchToggle& MakeSwitch(const char* name, engine::SceneObject& parent, glm::vec2 topLeft) {
        engine::SceneObject& o = Obj(name, &parent, topLeft, {200, 100});
        auto& picture = o.AddComponent<engine::UiImage>();
        auto& toggle = o.AddComponent<game::SwitchToggle>();
        toggle.Active.Picture = "on";
        toggle.Disabled.Picture = "off";
        toggle.Icon = &picture;
        return toggle;
    }
    template <class S>
    S& MakeScreen(const char* name, engine::SceneObject& parent) {
        engine::SceneObject& o = Obj(name, &parent);
        o.SetActive(false);
        return o.AddComponent<S>();
    }

    void BuildRoot() {
        engine::SceneObject& root = engine::Runtime::Get().ActiveScene().CreateObject("UI");
        root.AddComponent<engine::Canvas>();
        Root = &root.AddComponent<game::UI>();

        Run = &MakeScreen<game::GameScreen>("GameScreen", root);
        Run->Amount = &MakeLabel("Amount", Run->GetSceneObject());
        Run->KilledCubes = &MakeLabel("KilledCubes", Run->GetSceneObject());

        Menu = &MakeScreen<game::MenuScreen>("MenuScreen", root);
        Menu->MoneyAmount = &MakeLabel("MoneyAmount", Menu->GetSceneObject());
        Menu->SettingsButton = &MakeButton("SettingsButton", Menu->GetSceneObject(), {40, 40});
        Menu->SkinButton = &MakeButton("SkinButton", Menu->GetSceneObject(), {40, 1700});
        Menu->DebugScreenButton = &MakeButton("DebugScreenButton", Menu->GetSceneObject(), {40, 200});

        Win = &MakeScreen<game::WinScreen>("WinScreen", root);
        engine::SceneObject& normal = Obj("NormalRoot", &Win->GetSceneObject());
        engine::SceneObject& doubled = Obj("DoubleCoinsRoot", &Win->GetSceneObject());
        Win->NormalRoot = &normal;
        Win->DoubleCoinsRoot = &doubled;
        Win->NextButton = &MakeButton("NextButton", normal, {440, 1400});
        Win->DoubleCoinRewardButton = &MakeButton("DoubleCoinRewardButton", doubled, {440, 1200});
        Win->DoubleCoinLabel = &MakeLabel("DoubleCoinLabel", Win->DoubleCoinRewardButton->GetSceneObject());
        Win->NoThanksButton = &MakeButton("NoThanksButton", doubled, {440, 1500});
        Win->CoinLabel = &MakeLabel("CoinLabel", Win->GetSceneObject());

        Lose = &MakeScreen<game::LoseScreen>("LoseScreen", root);
        Lose->RestartButton = &MakeButton("RestartButton", Lose->GetSceneObject(), {440, 1400});

        Settings = &MakeScreen<game::SettingsScreen>("SettingsScreen", root);
        Settings->SoundsToggle = &MakeSwitch("SoundsToggle", Settings->GetSceneObject(), {700, 600});
        Settings->InvertToggle = &MakeSwitch("InvertToggle", Settings->GetSceneObject(), {700, 800});

        // The later screens: plain screens, enough for the root to show and hide them.
        Root->DebugScreen = &MakeScreen<game::Screen>("DebugScreen", root);
        Root->UnlockScreen = &MakeScreen<game::Screen>("UnlockScreen", root);
        Root->SkinScreen = &MakeScreen<game::Screen>("SkinScreen", root);
        Root->AdditionalCubeScreen = &MakeScreen<game::Screen>("AdditionalCubeScreen", root);
        Root->ThreePrizeScreen = &MakeScreen<game::Screen>("ThreePrizeScreen", root);

        Root->GameScreen = Run;
        Root->MenuScreen = Menu;
        Root->WinScreen = Win;
        Root->LoseScreen = Lose;
        Root->SettingsScreen = Settings;
    }

    static void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) {
            engine::Input::Current().NextFrame();
            engine::Runtime::Get().Frame(dt);
        }
    }
    // Frames of `dt` until `seconds` of game time have passed since the call.
    static void FramesFor(float seconds, float dt = 0.1f) {
        const double end = engine::Time::GameTime() + seconds - 1e-4;
        while (engine::Time::GameTime() < end) Frames(1, dt);
    }
    // One frame with a tap (down and up) of the mouse at a canvas point (the screen is the canvas).
    static void Tap(glm::vec2 canvasPoint) {
        auto& in = engine::Input::Current();
        in.NextFrame();
        in.ContactDown(engine::InputState::MouseContact, canvasPoint);
        in.ContactUp(engine::InputState::MouseContact, canvasPoint);
        engine::Runtime::Get().Frame(1.0f / 60);
    }
    static glm::vec2 CentreOf(const engine::Component& control) {
        const engine::UiNode* node = nullptr;
        if (auto* c = dynamic_cast<const engine::Clickable*>(&control)) node = c->Node();
        if (!node) return {-1, -1};
        return (node->CanvasMin() + node->CanvasMax()) * 0.5f;
    }
    static bool Shown(const engine::Component* c) { return c && c->GetSceneObject().ActiveSelf(); }

    // Interstitials the wrapper tried to show since start-up: shown, or none ready (the network here
    // never has one, so every attempt the rules let through is reported as not ready).
    static int InterstitialAttempts() {
        const auto& reported = game::AnalyticsWrapper::Reported();
        const auto it = reported.find("InterstitialFailed");
        return it == reported.end() ? 0 : it->second;
    }
    // The placement ids of the rewarded videos started, in order.
    static std::vector<std::string> RewardedPlacements() {
        std::vector<std::string> ids;
        for (const auto& line : sdk::EventJournal::Recent())
            if (line["service"] == "social" && line["event"] == "RV" && line["parameters"]["Action"] == "Show")
                ids.push_back(line["parameters"]["Placement"]);
        return ids;
    }

    game::Configuration Config;
    game::GameData Data;
    testing_ads::FakeAdMediation* Network = nullptr;
    std::unique_ptr<game::AdsWrapper> Ads;
    std::vector<std::string> Loaded;

    game::UI* Root = nullptr;
    game::GameScreen* Run = nullptr;
    game::MenuScreen* Menu = nullptr;
    game::WinScreen* Win = nullptr;
    game::LoseScreen* Lose = nullptr;
    game::SettingsScreen* Settings = nullptr;
};

}  // namespace ui_test
