#include "game/ui/screens.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "engine/core/build_flags.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/services/ads_wrapper.h"
#include "game/services/analytics_wrapper.h"
#include "game/services/level_loading.h"
#include "game/services/progress.h"
#include "game/ui/screen_flows.h"
#include "game/ui/ui.h"

namespace game {

std::string CounterText(long long value) { return fmt::format("<sprite=0>{}", value); }

void SetCounter(engine::Text& label, long long value) {
    // "<sprite=0>" and the widest long long fit with room to spare.
    char buffer[48];
    const auto end = fmt::format_to_n(buffer, std::size(buffer), "<sprite=0>{}", value).out;
    const std::string_view text(buffer, static_cast<size_t>(end - buffer));
    if (label.Content != text) label.SetText(text);
}

void SetCounter(const engine::Ref<engine::Text>& label, long long value) {
    if (engine::Text* text = label.Get()) SetCounter(*text, value);
}

void Screen::Show(bool state) { GetSceneObject().SetActive(state); }

bool Screen::Showing(const engine::Ref<engine::Button>& button) {
    return button && button->GetSceneObject().ActiveInHierarchy();
}

engine::Routine Screen::ShowButtonAfter(const engine::Ref<engine::Button>& button, float seconds) {
    if (button) button->GetSceneObject().SetActive(false);
    co_await engine::Seconds{seconds};
    if (button) button->GetSceneObject().SetActive(true);
}

ecs::World* LevelWorld(const char* who) {
    ecs::World* world = engine::Services::Get<ecs::World>();
    if (!world) engine::Log::Error("{}: no level is running", who);
    return world;
}

// ---- MenuScreen ----

void MenuScreen::Reflect(engine::Reflector& r) {
    r("MoneyAmount", MoneyAmount);
    r("SkinButton", SkinButton);
    r("DebugScreenButton", DebugScreenButton);
    r("SettingsButton", SettingsButton);
}

namespace {

// The handlers look the root up when pressed rather than holding it, as the root is a service.
bool ShowFromRoot(Screen* (*pick)(UI&), const char* which) {
    UI* ui = engine::Services::Get<UI>();
    Screen* screen = ui ? pick(*ui) : nullptr;
    if (!screen) {
        engine::Log::Info("ui: no {} screen in this build", which);
        return false;
    }
    screen->Show(true);
    return true;
}

}  // namespace

void MenuScreen::Awake() {
    // The tuning screen is a developer's aid: its button shows only in development builds. Decided
    // as the menu first shows, not when it starts: the state machine shows the menu mid-frame, and
    // that frame is drawn before the menu's Start runs.
    if (engine::Button* debug = DebugScreenButton.Get())
        debug->GetSceneObject().SetActive(engine::IsDevelopmentBuild());
}

void MenuScreen::Start() {
    if (engine::Button* debug = DebugScreenButton.Get()) {
        debug->OnClick.AddListener(
            *this, [] { ShowFromRoot([](UI& ui) -> Screen* { return ui.DebugScreen.Get(); }, "tuning"); });
    }
    if (engine::Button* settings = SettingsButton.Get())
        settings->OnClick.AddListener(
            *this, [] { ShowFromRoot([](UI& ui) -> Screen* { return ui.SettingsScreen.Get(); }, "settings"); });
    if (engine::Button* skins = SkinButton.Get())
        // The collection takes the whole screen, the character in its middle, and its back button
        // brings the menu back.
        skins->OnClick.AddListener(*this, [this] {
            if (ShowFromRoot([](UI& ui) -> Screen* { return ui.SkinScreen.Get(); }, "skin")) Show(false);
        });
}

void MenuScreen::Show(bool state) {
    Screen::Show(state);
    if (state) UpdateLabels();
}

void MenuScreen::UpdateLabels() { SetCounter(MoneyAmount, Progress::Money()); }

// ---- GameScreen ----

void GameScreen::Reflect(engine::Reflector& r) {
    r("Amount", Amount);
    r("Multiplier", Multiplier);
    r("ProgressRoot", ProgressRoot);
    r("KilledCubes", KilledCubes);
    r("CoinFlights", CoinFlights);
    r("MultiplierBanner", MultiplierBanner);
    r("LevelProgress", LevelProgress);
    r("PauseButton", PauseButton);
}

void GameScreen::Start() {
    if (engine::Button* pause = PauseButton.Get())
        pause->OnClick.AddListener(*this, [] {
            if (UI* ui = engine::Services::Get<UI>()) ui->PauseRun();
        });
}

void GameScreen::ShowRunControls(bool playing) {
    if (PauseButton) PauseButton->GetSceneObject().SetActive(playing);
}

// ---- PauseScreen ----

void PauseScreen::Reflect(engine::Reflector& r) {
    r("ResumeButton", ResumeButton);
    r("RestartButton", RestartButton);
    r("SoundsToggle", SoundsToggle);
}

void PauseScreen::Start() {
    if (engine::Button* resume = ResumeButton.Get()) resume->OnClick.AddListener(*this, [this] { Resume(); });
    if (engine::Button* restart = RestartButton.Get()) restart->OnClick.AddListener(*this, [this] { Restart(); });
    if (SwitchToggle* sounds = SoundsToggle.Get())
        sounds->onValueChanged.AddListener(*this, [](bool value) { Progress::SetMusicOn(value); });
}

void PauseScreen::Show(bool state) {
    Screen::Show(state);
    engine::Time::PausedByGame = state;
    // The pause control has nothing to do under its own screen; it comes back with the run, and
    // stays gone when the pause screen closes on anything else (a level load, the run given up).
    if (UI* ui = engine::Services::Get<UI>())
        if (GameScreen* run = ui->GameScreen.Get()) {
            const GameData* level = engine::Services::Get<GameData>();
            run->ShowRunControls(!state && level && level->State == States::Playing);
        }
    if (!state) return;
    if (SwitchToggle* sounds = SoundsToggle.Get()) sounds->isOn(Progress::MusicOn());
}

// The clock must not stay stopped for a screen that is gone (the process shutting down, a test).
void PauseScreen::OnDestroy() {
    if (IsShown()) engine::Time::PausedByGame = false;
}

bool PauseScreen::IsShown() const { return GetSceneObject().ActiveSelf(); }

void PauseScreen::Resume() { Show(false); }

void PauseScreen::Restart() {
    // A run given up ends as a lost one does for analytics: every level start it heard is closed by
    // a fail or a win, and the next tap of the reloaded level starts the level again.
    if (const GameData* level = engine::Services::Get<GameData>(); level && level->State == States::Playing)
        AnalyticsWrapper::LogLevelFail(level->Level);
    Show(false);
    Helper::LoadLevel(false);
}

// ---- WinScreen ----

void WinScreen::Reflect(engine::Reflector& r) {
    r("NormalRoot", NormalRoot);
    r("DoubleCoinsRoot", DoubleCoinsRoot);
    r("NextButton", NextButton);
    r("DoubleCoinRewardButton", DoubleCoinRewardButton);
    r("DoubleCoinLabel", DoubleCoinLabel);
    r("CoinLabel", CoinLabel);
    r("NoThanksButton", NoThanksButton);
    r("Content", Content);
}

void WinScreen::Start() {
    if (engine::Button* next = NextButton.Get()) next->OnClick.AddListener(*this, [this] { NextLevel(); });
    if (engine::Button* noThanks = NoThanksButton.Get()) noThanks->OnClick.AddListener(*this, [this] { NextLevel(); });
    if (engine::Button* reward = DoubleCoinRewardButton.Get())
        reward->OnClick.AddListener(*this, [this] { DoubleCoins(); });
}

void WinScreen::OnEnable() { _leaving = false; }

void WinScreen::Show(bool state) {
    Screen::Show(state);
    if (state) {
        _leaving = false;
        // Shown again while a wait runs: the waits start over, so the button never comes early, and
        // a showing of its own is in sight at once.
        StopRoutine("Content");
        SetContentActive(true);
        StopRoutine("NoThanks");
        StartRoutine(ShowButtonAfter(NoThanksButton, NoThanksDelay), "NoThanks");
    } else {
        _reward.Dispose();
    }
}

void WinScreen::HoldContent(float seconds) {
    if (Content.empty() || !(seconds > 0) || !GetSceneObject().ActiveSelf()) return;
    StopRoutine("Content");
    StartRoutine(ShowContentAfter(seconds), "Content");
}

void WinScreen::SetContentActive(bool active) {
    for (const engine::Ref<engine::SceneObject>& part : Content)
        if (part) part->SetActive(active);
}

engine::Routine WinScreen::ShowContentAfter(float seconds) {
    SetContentActive(false);
    co_await engine::Seconds{seconds};
    SetContentActive(true);
    // What the player first sees of the screen starts now: the count from nothing, and the wait
    // before the decline control.
    CountCoins();
    StopRoutine("NoThanks");
    StartRoutine(ShowButtonAfter(NoThanksButton, NoThanksDelay), "NoThanks");
}

bool WinScreen::ContentShown() const {
    if (!GetSceneObject().ActiveInHierarchy()) return false;
    return std::all_of(Content.begin(), Content.end(),
                       [](const engine::Ref<engine::SceneObject>& part) { return !part || part->ActiveSelf(); });
}

void WinScreen::Back() {
    if (Showing(NextButton) || Showing(NoThanksButton)) NextLevel();
}

void WinScreen::NextLevel() {
    if (_leaving) return;
    Leave(true);
}

void WinScreen::Leave(bool interstitial) {
    _leaving = true;
    _reward.Dispose();
    UI* ui = engine::Services::Get<UI>();
    ThreePrizeScreen* chests = ui ? ui->ThreePrizeScreen.Get() : nullptr;
    const Configuration* configuration = engine::Services::Get<Configuration>();
    const GameData* gameData = engine::Services::Get<GameData>();
    if (chests && configuration && gameData && Helper::PrizeChestsAfter(*configuration, gameData->Level)) {
        // The chests load the next level themselves, without an interstitial: they are the reward
        // of this level's end.
        Show(false);
        chests->Show(true);
        return;
    }
    Helper::LoadLevel(interstitial);
}

void WinScreen::DoubleCoins() {
    if (_leaving) return;
    AdsWrapper* ads = engine::Services::Get<AdsWrapper>();
    if (!ads) {
        engine::Log::Error("WinScreen: no ads wrapper is registered");
        return;
    }
    // A new request replaces one whose video was closed early: only the latest answer counts, so two
    // videos can never grant twice.
    _reward.Dispose();
    _reward = RequestVideo(*ads, "DoubleCoinReward")
                  .Subscribe([this](bool granted) { OnDoubleCoinAnswer(granted); },
                             [](const std::string& error) { engine::Log::Error("WinScreen: rewarded ad: {}", error); },
                             [] {});
    _reward.AddTo(*this);
}

void WinScreen::OnDoubleCoinAnswer(bool granted) {
    if (!granted || _leaving) return;
    GameData* gameData = engine::Services::Get<GameData>();
    if (!gameData) {
        engine::Log::Error("WinScreen: no GameData is registered; the reward adds nothing");
    } else {
        // Saturating: a balance near the top stays there instead of wrapping negative.
        Progress::AddMoney(gameData->Money);
    }
    // No interstitial right after a rewarded ad.
    Leave(false);
}

void WinScreen::ShowCoins(long long money) {
    _coins = money;
    if (DoubleCoinLabel) DoubleCoinLabel->SetText(CounterText(2 * money));
    CountCoins();
}

void WinScreen::CountCoins() {
    engine::Text* label = CoinLabel.Get();
    if (!label) return;
    // A label out of sight shows the amount at once (CountingLabel::CountTo); the count runs again
    // when the held content comes.
    if (CountingLabel* counter = label->GetSceneObject().GetComponent<CountingLabel>()) {
        counter->Set(0);
        counter->CountTo(_coins);
    } else {
        label->SetText(CounterText(_coins));
    }
}

// ---- LoseScreen ----

void LoseScreen::Reflect(engine::Reflector& r) {
    r("RestartButton", RestartButton);
    r("ProgressBar", ProgressBar);
    r("ProgressLabel", ProgressLabel);
    r("Message", Message);
    r("Encouragements", Encouragements);
}

void LoseScreen::Start() {
    if (engine::Button* restart = RestartButton.Get()) restart->OnClick.AddListener(*this, [this] { Restart(); });
}

void LoseScreen::OnEnable() {
    _leaving = false;
    if (const UI* ui = engine::Services::Get<UI>()) ShowRunProgress(ui->RunProgress());
}

void LoseScreen::ShowRunProgress(float share) {
    share = std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 0.0f;
    if (game::ProgressBar* bar = ProgressBar.Get()) bar->SetShare(share);
    // Rounded down: a run that stopped a step short of the line never reads 100%.
    const int percent = static_cast<int>(std::floor(share * 100));
    if (engine::Text* label = ProgressLabel.Get()) label->SetText(fmt::format("{}%", percent));
    engine::Text* message = Message.Get();
    if (!message || Encouragements.empty()) return;
    const Encouragement* pick = &Encouragements.back();
    for (const Encouragement& e : Encouragements)
        if (share <= e.UpTo) {
            pick = &e;
            break;
        }
    message->SetText(pick->Text);
}

void LoseScreen::Restart() {
    if (_leaving) return;
    _leaving = true;
    Helper::LoadLevel(true);
}

void LoseScreen::Back() {
    if (Showing(RestartButton)) Restart();
}

// ---- SettingsScreen ----

void SettingsScreen::Reflect(engine::Reflector& r) {
    r("InvertToggle", InvertToggle);
    r("SoundsToggle", SoundsToggle);
}

void SettingsScreen::Start() {
    if (SwitchToggle* invert = InvertToggle.Get())
        invert->onValueChanged.AddListener(*this, [](bool value) { Progress::SetInvertControl(value); });
    if (SwitchToggle* sounds = SoundsToggle.Get())
        sounds->onValueChanged.AddListener(*this, [](bool value) { Progress::SetMusicOn(value); });
}

void SettingsScreen::Show(bool state) {
    Screen::Show(state);
    if (!state) return;
    if (SwitchToggle* invert = InvertToggle.Get()) invert->isOn(Progress::InvertControl());
    if (SwitchToggle* sounds = SoundsToggle.Get()) sounds->isOn(Progress::MusicOn());
}

}  // namespace game
