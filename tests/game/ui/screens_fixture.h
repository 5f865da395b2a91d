/*
 * Drives the game's screens the way a player would and reads the effects back from the places
 * where the game leaves them. SetUp fills the configuration, registers it with the other services,
 * installs a recording scene loader and then builds the screen tree. A test shows a screen, steps
 * time with Frames, FramesFor or Tap, and checks controls, loaded scene names, reported analytics,
 * journal lines or entities in the world. StateScreensTest adds a set of ecs systems on top, which
 * advance only through Enter and RunSystems, apart from engine frames. The screens and services
 * hold raw pointers to fixture members, so they are usable only between SetUp and TearDown.
 */
#pragma once
// The screen root built in code: every screen with the controls the game wires, under one canvas,
// over the real runtime, UI module, stored progress and level loading. Level scenes load as empty
// scenes whose names are recorded; the ads wrapper is the real one, over a scriptable ad service
// whose rewarded answer a test sets. A level's world is registered for the events the screens post,
// and the configuration lists four characters, each with an icon of its own.
#include <gtest/gtest.h>

#include <glm/vec4.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ecs/systems.h"
#include "ecs/world.h"
#include "engine/core/object_tree.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/image.h"
#include "engine/rx/one_shot.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_module.h"
#include "fake_ad_mediation.h"
#include "fresh_screen_state.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/game_data.h"
#include "game/level/game_types.h"
#include "game/level/state.h"
#include "game/services/ads_wrapper.h"
#include "game/services/analytics_wrapper.h"
#include "game/services/progress.h"
#include "game/ui/ui.h"
#include "sdk/event_journal.h"
#include "sdk/social_events.h"

namespace ui_test {

// A picture made in code: the characters' icons.
struct SolidPicture final : engine::Asset, engine::ImageSource {
    // The image lives inside the picture and GetImage hands out its address, so a picture must
    // outlive every sprite that shows it. Tests rely on that identity: they compare a sprite's
    // texture with the address of Pixels, not with its colours.
    explicit SolidPicture(glm::vec4 colour) : Pixels(engine::MakeSolidImage(colour, 2, 2)) {}
    const engine::Image* GetImage() const override { return &Pixels; }
    engine::Image Pixels;
};

class ScreensTest : public ::testing::Test {
protected:
    // Tests count on this number when an index runs past the list: character 6 shows the icon at 6
    // % 4 = 2, the third one.
    static constexpr int kCharacters = 4;

    // A derived SetUp has to call this one before it touches a screen, the stored progress or the
    // ads, since the pointers below are null until then.
    void SetUp() override {
        ResetScreenState();

        // The stored level is a zero-based index into this list, so a current level of 2 loads
        // LevelC.
        Config.Levels = {"LevelA", "LevelB", "LevelC"};
        for (int i = 0; i < kCharacters; ++i) {
            // The red channel steps through 0, 0.2, 0.4 and 0.6, so no two icons are alike. Each
            // picture sits behind its own unique_ptr because the characters keep its address,
            // which must not move when the vector grows.
            Icons.push_back(std::make_unique<SolidPicture>(glm::vec4(0.2f * static_cast<float>(i), 0.5f, 1, 1)));
            Characters.push_back(std::make_unique<engine::Template>());
            engine::Template& character = *Characters.back();
            // The object is created in the template's own storage scene and not in the active one,
            // so the character is there to be copied from and does not appear in the level.
            character.Root = &character.Storage->CreateObject("Character" + std::to_string(i));
            character.Root->AddComponent<game::PlayerView>().Icon = Icons.back().get();
            Config.Players.push_back(&character);
        }
        // The services receive addresses of members, not copies. A test may therefore change
        // Config or Data after SetUp and the game sees the change at its next read.
        engine::Services::Set<game::Configuration>(&Config);
        engine::Services::Set<game::GameData>(&Data);
        engine::Services::Set<ecs::World>(&World);
        Data.Preview = &engine::Runtime::Get().ActiveScene().CreateObject("Preview");
        Data.Preview->SetActive(false);
        // MakeFake sets Network while it makes the ad service for the wrapper. Nothing else
        // assigns Network, so a test can script answers only after this line.
        Ads = std::make_unique<game::AdsWrapper>(testing_ads::MakeFake(Network));
        Ads->Init();
        engine::Services::Set<game::AdsWrapper>(Ads.get());
        // The placement ids reach only the social events.
        sdk::SocialEvents::Init();
        // The scene passed in is left untouched, which is why a level comes up empty, and
        // returning true reports the load as done. Names are appended in load order and repeats
        // are kept, so a level loaded twice shows up twice.
        engine::Runtime::Get().SetSceneLoader([this](const std::string& name, engine::Scene&) {
            Loaded.push_back(name);
            return true;
        });
        BuildRoot();
        // Root is null until BuildRoot has run, so this registration cannot move up to join the
        // others.
        engine::Services::Set<game::UI>(Root);
    }

    void TearDown() override {
        // The process-wide state is reset while the world and the other registered members still
        // exist. The world is destroyed only after that.
        engine::ProcessState::ResetAll();
        World.Destroy();
    }

    // A positive width places the object at topLeft with that size. Otherwise it stretches over
    // its parent and topLeft is ignored, as is a height given without a width. A null parent puts
    // the object at the top of the active scene, so template parts, which belong in a storage
    // scene, are not made with this.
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
    // The size is fixed at 200 by 120, so callers must keep neighbours that far apart. A button
    // placed at x 440 spans 440 to 640, and a tap at its centre lands at x 540.
    engine::Button& MakeButton(const char* name, engine::SceneObject& parent, glm::vec2 topLeft) {
        engine::SceneObject& o = Obj(name, &parent, topLeft, {200, 120});
        o.AddComponent<engine::UiImage>();
        return o.AddComponent<engine::Button>();
    }
    // Labels are all put at their parent's top left corner and may overlap, because tests read
    // their text and not their place.
    engine::Text& MakeLabel(const char* name, engine::SceneObject& parent) {
        return Obj(name, &parent, {0, 0}, {400, 100}).AddComponent<engine::Text>();
    }
    // The two looks differ only in the picture's name, which is enough to tell from Icon which of
    // them is showing.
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
        // The object is switched off before the screen component joins it, so each screen starts
        // hidden and the callers fill in its controls while it is still inactive. A screen appears
        // only once something shows it.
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
        Run->PauseButton = &MakeButton("PauseButton", Run->GetSceneObject(), {40, 40});

        Menu = &MakeScreen<game::MenuScreen>("MenuScreen", root);
        Menu->MoneyAmount = &MakeLabel("MoneyAmount", Menu->GetSceneObject());
        Menu->SettingsButton = &MakeButton("SettingsButton", Menu->GetSceneObject(), {40, 40});
        Menu->SkinButton = &MakeButton("SkinButton", Menu->GetSceneObject(), {40, 1700});
        Menu->DebugScreenButton = &MakeButton("DebugScreenButton", Menu->GetSceneObject(), {40, 200});

        Win = &MakeScreen<game::WinScreen>("WinScreen", root);
        engine::SceneObject& panel = Obj("Panel", &Win->GetSceneObject());
        Win->Content = {&panel};
        // The two sets of buttons hang from separate roots, so switching a root takes its buttons
        // along. CoinLabel goes on the panel itself and stays visible with either set.
        engine::SceneObject& normal = Obj("NormalRoot", &panel);
        engine::SceneObject& doubled = Obj("DoubleCoinsRoot", &panel);
        Win->NormalRoot = &normal;
        Win->DoubleCoinsRoot = &doubled;
        Win->NextButton = &MakeButton("NextButton", normal, {440, 1400});
        Win->DoubleCoinRewardButton = &MakeButton("DoubleCoinRewardButton", doubled, {440, 1200});
        Win->DoubleCoinLabel = &MakeLabel("DoubleCoinLabel", Win->DoubleCoinRewardButton->GetSceneObject());
        Win->NoThanksButton = &MakeButton("NoThanksButton", doubled, {440, 1500});
        Win->CoinLabel = &MakeLabel("CoinLabel", panel);

        Lose = &MakeScreen<game::LoseScreen>("LoseScreen", root);
        Lose->RestartButton = &MakeButton("RestartButton", Lose->GetSceneObject(), {440, 1400});

        Pause = &MakeScreen<game::PauseScreen>("PauseScreen", root);
        Pause->GetSceneObject().AddComponent<engine::UiImage>();  // the dim over the run takes every tap
        Pause->ResumeButton = &MakeButton("ResumeButton", Pause->GetSceneObject(), {440, 800});
        Pause->RestartButton = &MakeButton("RestartButton", Pause->GetSceneObject(), {440, 1000});
        Pause->SoundsToggle = &MakeSwitch("SoundsToggle", Pause->GetSceneObject(), {440, 1200});

        Settings = &MakeScreen<game::SettingsScreen>("SettingsScreen", root);
        Settings->SoundsToggle = &MakeSwitch("SoundsToggle", Settings->GetSceneObject(), {700, 600});
        Settings->InvertToggle = &MakeSwitch("InvertToggle", Settings->GetSceneObject(), {700, 800});

        BuildSkinScreen(root);
        BuildPrizeScreen(root);
        BuildOffers(root);
        BuildTuningScreen(root);

        // These copy the pointers set above, so they must come after the Build calls: moved before
        // them, SkinScreen, ThreePrizeScreen and the other screens made there would be copied as
        // null.
        Root->GameScreen = Run;
        Root->MenuScreen = Menu;
        Root->WinScreen = Win;
        Root->LoseScreen = Lose;
        Root->SettingsScreen = Settings;
        Root->PauseScreen = Pause;
        Root->SkinScreen = Skins;
        Root->ThreePrizeScreen = Prizes;
        Root->UnlockScreen = Unlock;
        Root->AdditionalCubeScreen = Cubes;
        Root->DebugScreen = Tuning;
    }

    // The character collection, its buttons made from a template with the four looks a button has.
    void BuildSkinScreen(engine::SceneObject& root) {
        Skins = &MakeScreen<game::SkinScreen>("SkinScreen", root);
        engine::SceneObject& screen = Skins->GetSceneObject();
        screen.AddComponent<engine::UiImage>();  // the backdrop: it takes the whole screen
        Skins->BackButton = &MakeButton("BackButton", screen, {40, 40});
        Skins->UnlockButton = &MakeButton("UnlockButton", screen, {440, 1700});
        Skins->Amount = &MakeLabel("Amount", screen);
        // The price and the short-of-coins note are children of the unlock button, so they vanish
        // with it when it is hidden.
        Skins->Price = &MakeLabel("Price", Skins->UnlockButton->GetSceneObject());
        Skins->ShortOfCoins = &Obj("ShortOfCoins", &Skins->UnlockButton->GetSceneObject());
        Skins->AllOwned = &Obj("AllOwned", &screen);
        Skins->AllOwned->SetActive(false);
        Skins->Root = &Obj("Grid", &screen, {40, 1000}, {1000, 600}).GetTransform();

        engine::Scene& storage = *_skinButton.Storage;
        engine::SceneObject& button = storage.CreateObject("SkinButton");
        _skinButton.Root = &button;
        button.AddComponent<engine::RectLayout>().Place({0, 0}, {200, 200});
        button.AddComponent<engine::UiImage>();
        button.AddComponent<engine::Button>();
        auto& skin = button.AddComponent<game::SkinButton>();
        // The order matters: the plain icon becomes element 0 and the locked one element 1. Both
        // are children of the button itself, so hiding the Unlocked or Locked root does not hide
        // them.
        for (const char* name : {"Icon", "LockedIcon"}) {
            engine::SceneObject& icon = storage.CreateObject(name, &button.GetTransform());
            skin.Icon.emplace_back(&icon.AddComponent<engine::UiImage>());
        }
        skin.Selected = &storage.CreateObject("Selected", &button.GetTransform());
        skin.UnlockedRoot = &storage.CreateObject("Unlocked", &button.GetTransform());
        skin.LockedRoot = &storage.CreateObject("Locked", &button.GetTransform());
        // A quarter of a second is 15 frames at the default step of Frames, so a test has to run
        // at least that many to see the punch finish.
        skin.PunchParameters.Value = 0.2f;
        skin.PunchParameters.Duration = 0.25f;
        Skins->SkinButtonTemplate = &_skinButton;
    }

    // Three chests, each with its three looks, its two buttons on the closed look, and its prize's
    // picture and label.
    void BuildPrizeScreen(engine::SceneObject& root) {
        Prizes = &MakeScreen<game::ThreePrizeScreen>("ThreePrizeScreen", root);
        engine::SceneObject& screen = Prizes->GetSceneObject();
        for (int i = 0; i < 3; ++i) {
            // The temporary string lives until the end of this statement, so its characters stay
            // valid throughout the call.
            engine::SceneObject& o = Obj(("Chest" + std::to_string(i)).c_str(), &screen);
            auto& chest = o.AddComponent<game::PrizeChestView>();
            // The chests' buttons start at x 40, 380 and 720. With a width of 200 they leave gaps
            // of 140, so a tap on one chest cannot land on another. The free and the video button
            // of a chest share one spot, as only one of them is offered at a time.
            const glm::vec2 at{40 + 340 * static_cast<float>(i), 900};
            chest.ClosedRoot = &Obj("Closed", &o);
            chest.OpenForFree = &MakeButton("OpenForFree", *chest.ClosedRoot, at);
            chest.OpenForAd = &MakeButton("OpenForAd", *chest.ClosedRoot, at);
            chest.CoinsRoot = &Obj("Coins", &o);
            chest.SkinRoot = &Obj("Skin", &o);
            chest.Icon = &Obj("Icon", chest.SkinRoot.Get()).AddComponent<engine::UiImage>();
            chest.CoinIcon = &Obj("CoinIcon", chest.CoinsRoot.Get()).AddComponent<engine::UiImage>();
            chest.AmountLabel = &MakeLabel("Amount", *chest.CoinsRoot);
            // Tests tell the big prize from the small ones by these names: 500 coins shows the
            // heap, 5 and 50 show the single coin.
            chest.SingleCoin.Picture = "single coin";
            chest.ManyCoins.Picture = "many coins";
            // Tests address a chest by its position here, so the order of insertion has to match
            // the left-to-right placement.
            Prizes->Chests.emplace_back(&chest);
        }
        Prizes->Preview = &Obj("Preview", &screen).AddComponent<engine::UiImage>();
        Prizes->NoThanks = &MakeButton("NoThanks", screen, {440, 1500});
        Prizes->ChoseAward = &MakeButton("ChoseAward", screen, {440, 1300});
        Prizes->ContinueButton = &MakeButton("ContinueButton", screen, {440, 1700});
        Prizes->ManyCoins.Picture = "many coins";
    }

    void BuildOffers(engine::SceneObject& root) {
        Unlock = &MakeScreen<game::UnlockScreen>("UnlockScreen", root);
        Unlock->Preview = &Obj("Preview", &Unlock->GetSceneObject()).AddComponent<engine::UiImage>();
        Unlock->ButtonReceive = &MakeButton("ButtonReceive", Unlock->GetSceneObject(), {440, 1200});
        Unlock->NoThanks = &MakeButton("NoThanks", Unlock->GetSceneObject(), {440, 1500});

        Cubes = &MakeScreen<game::AdditionalCubeScreen>("AdditionalCubeScreen", root);
        Cubes->_cubeAmount = &MakeLabel("Amount", Cubes->GetSceneObject());
        Cubes->AddCubeButton = &MakeButton("AddCubeButton", Cubes->GetSceneObject(), {440, 1200});
        Cubes->NoThanks = &MakeButton("NoThanks", Cubes->GetSceneObject(), {440, 1500});
    }

    // The tuning screen with its two kinds of row made from templates.
    void BuildTuningScreen(engine::SceneObject& root) {
        Tuning = &MakeScreen<game::DebugScreen>("DebugScreen", root);
        Tuning->Root = &Obj("Rows", &Tuning->GetSceneObject()).GetTransform();

        // Each kind of row has a template with a storage scene of its own. Both templates are
        // fixture members, since the screen keeps only their addresses.
        engine::Scene& storage = *_sliderRow.Storage;
        engine::SceneObject& slider = storage.CreateObject("SliderRow");
        _sliderRow.Root = &slider;
        auto& sliderRow = slider.AddComponent<game::ExposedValueSlider>();
        sliderRow.Slider = &storage.CreateObject("Slider", &slider.GetTransform()).AddComponent<engine::Slider>();
        sliderRow.NameLabel = &storage.CreateObject("Name", &slider.GetTransform()).AddComponent<engine::Text>();
        sliderRow.ValueLabel = &storage.CreateObject("Value", &slider.GetTransform()).AddComponent<engine::Text>();
        Tuning->ExposedValueSliderTemplate = &_sliderRow;

        engine::Scene& entries = *_entryRow.Storage;
        engine::SceneObject& entry = entries.CreateObject("EntryRow");
        _entryRow.Root = &entry;
        auto& entryRow = entry.AddComponent<game::ExposedSetValue>();
        entryRow.Button = &entries.CreateObject("Apply", &entry.GetTransform()).AddComponent<engine::Button>();
        entryRow.NameLabel = &entries.CreateObject("Name", &entry.GetTransform()).AddComponent<engine::Text>();
        entryRow.ValueLabel = &entries.CreateObject("Value", &entry.GetTransform()).AddComponent<engine::Text>();
        engine::SceneObject& field = entries.CreateObject("Field", &entry.GetTransform());
        auto& input = field.AddComponent<engine::InputField>();
        input.Content = engine::ContentType::Decimal;
        input.TextComponent = &entries.CreateObject("Text", &field.GetTransform()).AddComponent<engine::Text>();
        entryRow.TmpInputField = &input;
        Tuning->ExposedSetValue = &_entryRow;
    }

    // The input moves to a new frame before each engine frame. A contact added by hand before this
    // call therefore belongs to the previous input frame, which is why Tap does its own stepping.
    // Frames(90) at the default step covers 1.5 seconds.
    static void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) {
            engine::Input::Current().NextFrame();
            engine::Runtime::Get().Frame(dt);
        }
    }
    // Frames of `dt` until `seconds` of game time have passed since the call.
    static void FramesFor(float seconds, float dt = 0.1f) {
        // The small allowance absorbs rounding: five steps of 0.1 that sum to a hair under 0.5
        // still count as half a second and do not cost a sixth frame. Time passes in whole steps,
        // so the end may be overshot by less than one dt. The game clock must be running, or the
        // loop would not end.
        const double end = engine::Time::GameTime() + seconds - 1e-4;
        while (engine::Time::GameTime() < end) Frames(1, dt);
    }
    // One frame with a tap (down and up) of the mouse at a canvas point (the screen is the canvas).
    static void Tap(glm::vec2 canvasPoint) {
        auto& in = engine::Input::Current();
        in.NextFrame();
        // Both contacts are fed in before the engine frame runs, so the UI gets the complete press
        // within that one frame. Repeated calls make separate presses, each with a frame of its
        // own.
        in.ContactDown(engine::InputState::MouseContact, canvasPoint);
        in.ContactUp(engine::InputState::MouseContact, canvasPoint);
        engine::Runtime::Get().Frame(1.0f / 60);
    }
    // The corners come from the layout, so a frame must have run since the control was placed. A
    // component that is not clickable, or has no node yet, gives a point off the canvas, where a
    // tap meets no control.
    static glm::vec2 CentreOf(const engine::Component& control) {
        const engine::UiNode* node = nullptr;
        if (auto* c = dynamic_cast<const engine::Clickable*>(&control)) node = c->Node();
        if (!node) return {-1, -1};
        return (node->CanvasMin() + node->CanvasMax()) * 0.5f;
    }
    // This reads the control's own flag and ignores its parents, so a button on a hidden root or a
    // closed screen still counts as shown. Where that matters, ask ActiveInHierarchy, as the prize
    // test does for a chest's video button.
    static bool Shown(const engine::Component* c) { return c && c->GetSceneObject().ActiveSelf(); }

    // Interstitials the wrapper tried to show since start-up: shown, or none ready (the network here
    // never has one, so every attempt the rules let through is reported as not ready).
    static int InterstitialAttempts() {
        // The count keeps growing during a test, so compare it with a value taken beforehand. A
        // missing key means that no attempt has been reported yet.
        const auto& reported = game::AnalyticsWrapper::Reported();
        const auto it = reported.find("InterstitialFailed");
        return it == reported.end() ? 0 : it->second;
    }
    // The placement ids of the rewarded videos started, in order.
    static std::vector<std::string> RewardedPlacements() {
        // The journal mixes services, events and actions, so all three fields are checked, and
        // only the Show line of a video counts. The third chest's video, for example, adds
        // PrizeChest2.
        std::vector<std::string> ids;
        for (const auto& line : sdk::EventJournal::Recent())
            if (line["service"] == "social" && line["event"] == "RV" && line["parameters"]["Action"] == "Show")
                ids.push_back(line["parameters"]["Placement"]);
        return ids;
    }

    // How many entities of the level's world carry E (the events the screens posted).
    template <class E>
    int Events() {
        // Counting does not consume the events: an entity is counted again on each call until
        // something removes it, and an event posted twice counts as two.
        return World.GetFilter<ecs::Inc<E>>().GetEntitiesCount();
    }

    game::Configuration Config;
    game::GameData Data;
    ecs::World World;
    std::vector<std::unique_ptr<SolidPicture>> Icons;
    // Declared after Icons so that it is destroyed first, while the icons its characters point to
    // still exist.
    std::vector<std::unique_ptr<engine::Template>> Characters;
    testing_ads::FakeAdMediation* Network = nullptr;
    std::unique_ptr<game::AdsWrapper> Ads;
    std::vector<std::string> Loaded;

    // The active scene owns these objects, and the pointers only refer to them. Root's own fields
    // point at the same screens, so a change made through either is seen through both.
    game::UI* Root = nullptr;
    game::GameScreen* Run = nullptr;
    game::MenuScreen* Menu = nullptr;
    game::WinScreen* Win = nullptr;
    game::LoseScreen* Lose = nullptr;
    game::SettingsScreen* Settings = nullptr;
    game::PauseScreen* Pause = nullptr;
    game::SkinScreen* Skins = nullptr;
    game::ThreePrizeScreen* Prizes = nullptr;
    game::UnlockScreen* Unlock = nullptr;
    game::AdditionalCubeScreen* Cubes = nullptr;
    game::DebugScreen* Tuning = nullptr;

private:
    engine::Template _skinButton;
    engine::Template _sliderRow;
    engine::Template _entryRow;
};

// The screens with the state machine that shows them: a level's scene anchors, ChangeStateSystem and
// whatever systems a test adds (AddSystems), run by Enter and RunSystems.
class StateScreensTest : public ScreensTest {
protected:
    // The base goes first because the systems are built over its world and injected with its Root.
    // Systems are added before the injection, and Init comes last, when each of them has its data.
    void SetUp() override {
        ScreensTest::SetUp();
        engine::SceneObject& level = engine::Runtime::Get().ActiveScene().CreateObject("Level");
        _sceneData = &level.AddComponent<game::SceneData>();
        _systems = std::make_unique<ecs::Systems>(World);
        AddSystems(*_systems);
        _systems->Inject(&Data).Inject(&Config).Inject(_sceneData).Inject(Root);
        _systems->Init();
    }
    void TearDown() override {
        // The systems were built over World, so they have to go before the base class destroys it.
        _systems.reset();
        ScreensTest::TearDown();
    }
    // Called from SetUp and not from a constructor, so a derived override takes effect. An
    // override that still wants Enter to change states must add ChangeStateSystem itself or call
    // this version.
    virtual void AddSystems(ecs::Systems& systems) { systems.Add(std::make_unique<game::ChangeStateSystem>()); }
    // Asks the state machine for `state` and runs a frame of the systems.
    void Enter(game::States state) {
        // The request is an event on a fresh entity, handled in the Run that follows. No engine
        // frame passes here, so time and input stand still until the test calls Frames or Tap.
        World.NewEntity().Get<game::ChangeStateEvent>().value = state;
        _systems->Run();
    }
    // Frames does not run the systems, so a state change posted by a tapped button takes effect
    // only after this call.
    void RunSystems() { _systems->Run(); }

private:
    game::SceneData* _sceneData = nullptr;
    std::unique_ptr<ecs::Systems> _systems;
};

}  // namespace ui_test
