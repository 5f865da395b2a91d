/*
 * Steers the back key, app focus changes and run feedback to the screens under one root, and
 * describes those screens for dumps. Update turns an Escape press into Back, which offers it in
 * turn to a full-screen ad, the pause screen, the top panel and finally the current game state,
 * stopping at the first that takes it. A lost focus and a back press during a run both end in
 * PauseRun, so one check guards both. The run's figures go through ShowCount, which hides whether
 * a label carries a counter. Screens are looked up through their Refs at the moment of use and
 * tested for null, so a root lacking one still works.
 */
#include "game/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/dump.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/ui/ui_module.h"
#include "game/core/game_data.h"
#include "game/services/ads_wrapper.h"
#include "game/ui/celebration.h"
#include "game/ui/screen_flows.h"
#include "game/ui/widgets.h"

namespace game {

// Each string is the key its field is reported under, separate from the C++ name: renaming a field
// alone leaves the key as it was.
void UI::Reflect(engine::Reflector& r) {
    r("GameScreen", GameScreen);
    r("LoseScreen", LoseScreen);
    r("SettingsScreen", SettingsScreen);
    r("WinScreen", WinScreen);
    r("MenuScreen", MenuScreen);
    r("PauseScreen", PauseScreen);
    r("DebugScreen", DebugScreen);
    r("UnlockScreen", UnlockScreen);
    r("SkinScreen", SkinScreen);
    r("AdditionalCubeScreen", AdditionalCubeScreen);
    r("ThreePrizeScreen", ThreePrizeScreen);
    r("AudioSource", AudioSource);
    r("NoVideoNotice", NoVideoNotice);
}

void UI::Start() {
    engine::DontDestroyOnLoad(GetSceneObject());
    // The handler holds a bare `this`, so the returned id is kept for OnDestroy to take the
    // handler out before the root goes away.
    _appEvents = engine::Lifecycle::Add([this](engine::AppEvent e) {
        // The pause screen stays when the app comes back: the player resumes when ready.
        if (e == engine::AppEvent::FocusLost || e == engine::AppEvent::WillEnterBackground) PauseRun();
    });
}

void UI::OnDestroy() {
    // An id of 0 means no handler is registered, as when the root is destroyed before Start has
    // run; clearing it afterwards keeps a second call from removing anything.
    if (_appEvents) engine::Lifecycle::Remove(_appEvents);
    _appEvents = 0;
}

void UI::Update() {
    // Like a tap, the key waits while a screen that has just come up settles: a double press on the
    // win screen goes on to the next level's menu, not on through it and out of the game.
    if (engine::Input::GetKeyDown(engine::Key::Escape) && !engine::EventSystem::IsSettling()) Back();
}

namespace {

bool IsShown(const Screen* screen) { return screen && screen->GetSceneObject().ActiveSelf(); }

// Without GameData the answer is None, which neither lets PauseRun open the pause screen nor
// matches a case in Back.
States CurrentState() {
    const GameData* data = engine::Services::Get<GameData>();
    return data ? data->State : States::None;
}

}  // namespace

// Can be called twice for one event: an app sent away may report a lost focus and then the
// background. The second call finds the pause screen shown, or the state no longer Playing, and
// changes nothing.
void UI::PauseRun() {
    game::PauseScreen* pause = PauseScreen.Get();
    if (!pause || pause->IsShown() || CurrentState() != States::Playing) return;
    pause->Show(true);
}

void UI::Back() {
    // A full-screen ad is over everything: the key is its own, as on a phone, where the ad has a
    // screen of its own.
    if (AdsWrapper* ads = engine::Services::Get<AdsWrapper>(); ads && ads->TakeBackKey()) return;
    // The `game::` is needed in these methods: inside UI the plain name PauseScreen means the
    // field, which hides the class of the same name.
    if (game::PauseScreen* pause = PauseScreen.Get(); IsShown(pause)) {
        pause->Resume();
        // One press does one thing. Falling through after Resume would reach the Playing case
        // below and could pause the run again at once.
        return;
    }
    // Panels come before the state because they can lie over the menu: with the settings open in
    // BeforeStart, going straight to the switch would quit the game instead of closing the panel.
    if (Screen* panel = ShownPanel()) {
        panel->Back();
        return;
    }
    switch (CurrentState()) {
        case States::Playing:
            PauseRun();
            return;
        // The state may already be Lose or Win while its screen is not up; the key then does
        // nothing, rather than acting on a screen the player cannot see.
        case States::Lose:
            if (game::LoseScreen* lose = LoseScreen.Get(); IsShown(lose)) lose->Back();
            return;
        case States::Win:
            if (game::WinScreen* win = WinScreen.Get(); IsShown(win)) win->Back();
            return;
        case States::BeforeStart:
            // The state alone is not enough to quit: the menu itself must be in sight, so a press
            // in BeforeStart with the menu hidden is dropped.
            if (IsShown(MenuScreen.Get())) {
                engine::Log::Info("ui: back on the menu: leaving the game");
                engine::Input::Current().RequestQuit();
            }
            return;
        // Takes in the states with no way back, and None when there is no GameData.
        default:
            return;
    }
}

// The order of this list decides which panel Back closes when several are open, so it has to
// follow the drawing order from the top down. With the skins and settings both shown, the skins go
// first. A new panel must be added at its place here, or the key passes through it to whatever the
// state says. The element type is spelled out because the Refs yield pointers to different classes
// that meet only in Screen.
Screen* UI::ShownPanel() const {
    // The one drawn last (on top) first.
    for (Screen* panel :
         std::initializer_list<Screen*>{ThreePrizeScreen.Get(), AdditionalCubeScreen.Get(), UnlockScreen.Get(),
                                        SkinScreen.Get(), DebugScreen.Get(), SettingsScreen.Get()})
        if (IsShown(panel)) return panel;
    return nullptr;
}

void UI::ResetState() {
    // Counts the call itself, before any screen reacts to being hidden, so the number is right
    // even for a root with no screens.
    ++_resetCount;
    const auto hide = [](Screen* screen) {
        if (screen) screen->Show(false);
    };
    hide(LoseScreen.Get());
    hide(WinScreen.Get());
    hide(GameScreen.Get());
    hide(MenuScreen.Get());
    hide(SettingsScreen.Get());
    hide(UnlockScreen.Get());
    hide(ThreePrizeScreen.Get());
    hide(PauseScreen.Get());
}

// A missing source or a null clip is silence, not an error, so callers need not check either.
void UI::PlayOneShot(const engine::AudioClip* clip) {
    engine::AudioSource* source = AudioSource.Get();
    if (!source || !clip) return;
    // The stored sound switch sets the global volume (1 on, 0 off) whenever it is written and at
    // every level start, so the volume answers for it without a store read on every pickup; it is
    // also 0 while a full-screen ad plays, when nothing should sound either.
    if (engine::AudioListener::GetVolume() <= 0) return;
    source->PlayOneShot(clip);
}

namespace {

// The label's counter, when its object carries one: labels without it show the number at once.
CountingLabel* CounterOf(const engine::Ref<engine::Text>& label) {
    // Looked up on each call and not cached, so the answer follows whatever the label's object
    // carries at that time.
    return label ? label->GetSceneObject().GetComponent<CountingLabel>() : nullptr;
}

// `counting` matters only where a CountingLabel is present: going from 100 to 150, CountTo runs up
// to the figure while Set puts 150 there directly. A label without a counter takes the new number
// at once in both cases.
void ShowCount(const engine::Ref<engine::Text>& label, long long value, bool counting) {
    if (CountingLabel* counter = CounterOf(label))
        counting ? counter->CountTo(value) : counter->Set(value);
    else
        SetCounter(label, value);
}

}  // namespace

// Sets the figure without running up to it; CountMoney differs only in that flag.
void UI::ShowMoney(int money) {
    if (game::GameScreen* run = GameScreen.Get()) ShowCount(run->Amount, money, false);
}

void UI::CountMoney(int money) {
    if (game::GameScreen* run = GameScreen.Get()) ShowCount(run->Amount, money, true);
}

// `money` is the total to show, not the coin's worth. With a CoinFlight present the total travels
// with the launched coin and the label is not touched here; without one the label starts counting
// straight away.
void UI::CoinCollected(const glm::vec3& at, int money) {
    game::GameScreen* run = GameScreen.Get();
    if (!run) return;
    if (CoinFlight* flights = run->CoinFlights.Get())
        flights->LaunchFromWorld(at, money);
    else
        ShowCount(run->Amount, money, true);
}

void UI::ShowKilledCubes(int count) {
    if (game::GameScreen* run = GameScreen.Get()) ShowCount(run->KilledCubes, count, true);
}

void UI::AnnounceMultiplier(int value) {
    game::GameScreen* run = GameScreen.Get();
    if (PopBanner* banner = run ? run->MultiplierBanner.Get() : nullptr) banner->Show(value);
}

void UI::ShowProgress(float fraction) {
    // The finite test has to come before the clamp, since NaN compares false with both bounds and
    // std::clamp would hand it back unchanged. So 1.3 becomes 1, -0.2 becomes 0, and NaN or an
    // infinity becomes 0. The result is stored before the bar is looked up, so RunProgress answers
    // even when the layout has no bar.
    _runProgress = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    game::GameScreen* run = GameScreen.Get();
    if (ProgressBar* bar = run ? run->LevelProgress.Get() : nullptr) bar->SetShare(_runProgress);
}

void UI::ResetRunDisplay(int money) {
    game::GameScreen* run = GameScreen.Get();
    if (!run) return;
    // Coins in flight are landed before the labels are set: one arriving later could otherwise put
    // the last run's total over the new figure.
    if (CoinFlight* flights = run->CoinFlights.Get()) flights->LandAll();
    ShowCount(run->Amount, money, false);
    ShowCount(run->KilledCubes, 0, false);
    // The banner may still be up from the previous run, so its object is switched off directly
    // instead of being left to finish.
    if (run->MultiplierBanner) run->MultiplierBanner->GetSceneObject().SetActive(false);
    // Goes through ShowProgress so that the bar and the stored share return to 0 together.
    ShowProgress(0);
}

// The icon is replaced even when `visible` is false, so the picture does not keep an earlier one
// for the next time it is shown.
void UI::ShowMultiplier(bool visible, const engine::Asset* icon) {
    game::GameScreen* run = GameScreen.Get();
    engine::UiImage* image = run ? run->Multiplier.Get() : nullptr;
    if (!image) return;
    image->GetSceneObject().SetActive(visible);
    image->Sprite = engine::Sprite::Of(icon);
}

namespace {

// Three answers, here and in the overload below: true or false for an object that exists, null for
// a field with nothing in it. A dump can thus tell a hidden control from one the layout lacks.
nlohmann::json Shown(const engine::Component* c) {
    return c ? nlohmann::json(c->GetSceneObject().ActiveSelf()) : nlohmann::json();
}
nlohmann::json Shown(const engine::SceneObject* o) { return o ? nlohmann::json(o->ActiveSelf()) : nlohmann::json(); }
nlohmann::json Label(const engine::Ref<engine::Text>& t) { return t ? nlohmann::json(t->Content) : nlohmann::json(); }

nlohmann::json DumpSkinScreen(const game::SkinScreen& skins) {
    nlohmann::json buttons = nlohmann::json::array();
    // Empty Refs are skipped, so a position in the array need not match the button's number; that
    // is why each entry carries its own Index.
    for (const auto& ref : skins.Buttons()) {
        const SkinButton* button = ref.Get();
        if (!button) continue;
        buttons.push_back(
            {{"Index", button->Index}, {"State", NameOf(button->State)}, {"Selected", button->IsSelected()}});
    }
    const engine::Button* unlock = skins.UnlockButton.Get();
    return {{"Shown", Shown(&skins)},
            {"Amount", Label(skins.Amount)},
            {"Price", Label(skins.Price)},
            {"UnlockButton", Shown(unlock)},
            {"UnlockInteractable", unlock ? nlohmann::json(unlock->Interactable) : nullptr},
            {"Affordable", skins.CanAfford()},
            {"Granting", skins.Granting()},
            {"Buttons", buttons}};
}

nlohmann::json DumpPrizeScreen(const game::ThreePrizeScreen& prizes) {
    nlohmann::json chests = nlohmann::json::array();
    for (const auto& ref : prizes.Chests) {
        const PrizeChestView* chest = ref.Get();
        if (!chest) continue;
        // The amount is reported only while the coins root is active and is null otherwise, so
        // text already in a hidden label is not taken for something the player sees.
        chests.push_back({{"Index", chest->Index},
                          {"Opened", chest->Opened},
                          {"OpenForFree", Shown(chest->OpenForFree.Get())},
                          {"OpenForAd", Shown(chest->OpenForAd.Get())},
                          {"Amount", chest->CoinsRoot && chest->CoinsRoot->ActiveSelf() ? Label(chest->AmountLabel)
                                                                                        : nlohmann::json()}});
    }
    return {{"Shown", Shown(&prizes)},
            {"Opened", prizes.ChestsOpened()},
            {"ChoseAward", Shown(prizes.ChoseAward.Get())},
            {"NoThanks", Shown(prizes.NoThanks.Get())},
            {"ContinueButton", Shown(prizes.ContinueButton.Get())},
            {"Chests", chests}};
}

// Rows are keyed by the text of their name labels, so two rows with the same text share one entry
// and the later one wins. The sliders and the set-value entries need separate loops because a
// braced list must hold a single pointer type.
nlohmann::json DumpTuningScreen(const game::DebugScreen& tuning) {
    nlohmann::json rows = nlohmann::json::object();
    for (const auto* row : {&tuning.speed, &tuning.bulletSpeed, &tuning.rotationSpeed, &tuning.gravity})
        if (const ExposedValueSlider* slider = row->Get())
            rows[slider->NameLabel ? slider->NameLabel->Content : ""] = Label(slider->ValueLabel);
    for (const auto* row : {&tuning.money, &tuning.level})
        if (const ExposedSetValue* entry = row->Get())
            rows[entry->NameLabel ? entry->NameLabel->Content : ""] = Label(entry->ValueLabel);
    return {{"Shown", Shown(&tuning)}, {"Rows", rows}};
}

}  // namespace

// No UI service gives null for the whole section. With a UI, a screen the root lacks has no key at
// all, while a missing control inside a screen that exists has its key with null. Everything is
// read through const pointers, as a dump must not change what it describes.
nlohmann::json DumpScreens() {
    const UI* ui = engine::Services::Get<UI>();
    if (!ui) return nullptr;
    nlohmann::json j = nlohmann::json::object();
    if (const game::MenuScreen* menu = ui->MenuScreen.Get())
        j["MenuScreen"] = {{"Shown", Shown(menu)}, {"MoneyAmount", Label(menu->MoneyAmount)}};
    if (const game::GameScreen* run = ui->GameScreen.Get())
        j["GameScreen"] = {{"Shown", Shown(run)},
                           {"Amount", Label(run->Amount)},
                           {"KilledCubes", Label(run->KilledCubes)},
                           {"PauseButton", Shown(run->PauseButton.Get())}};
    if (const game::WinScreen* win = ui->WinScreen.Get())
        j["WinScreen"] = {{"Shown", Shown(win)},
                          {"NormalRoot", Shown(win->NormalRoot.Get())},
                          {"DoubleCoinsRoot", Shown(win->DoubleCoinsRoot.Get())},
                          {"CoinLabel", Label(win->CoinLabel)},
                          {"DoubleCoinLabel", Label(win->DoubleCoinLabel)},
                          {"NoThanksButton", Shown(win->NoThanksButton.Get())}};
    if (const game::LoseScreen* lose = ui->LoseScreen.Get())
        j["LoseScreen"] = {
            {"Shown", Shown(lose)}, {"Progress", Label(lose->ProgressLabel)}, {"Message", Label(lose->Message)}};
    if (const game::PauseScreen* pause = ui->PauseScreen.Get()) {
        const SwitchToggle* sounds = pause->SoundsToggle.Get();
        j["PauseScreen"] = {{"Shown", Shown(pause)},
                            {"SoundsToggle", sounds ? nlohmann::json(sounds->isOn()) : nlohmann::json()}};
    }
    if (const game::SettingsScreen* settings = ui->SettingsScreen.Get()) {
        const SwitchToggle* invert = settings->InvertToggle.Get();
        const SwitchToggle* sounds = settings->SoundsToggle.Get();
        j["SettingsScreen"] = {{"Shown", Shown(settings)},
                               {"InvertToggle", invert ? nlohmann::json(invert->isOn()) : nlohmann::json()},
                               {"SoundsToggle", sounds ? nlohmann::json(sounds->isOn()) : nlohmann::json()}};
    }
    if (const game::SkinScreen* skins = ui->SkinScreen.Get()) j["SkinScreen"] = DumpSkinScreen(*skins);
    if (const game::ThreePrizeScreen* prizes = ui->ThreePrizeScreen.Get())
        j["ThreePrizeScreen"] = DumpPrizeScreen(*prizes);
    if (const game::UnlockScreen* unlock = ui->UnlockScreen.Get())
        j["UnlockScreen"] = {{"Shown", Shown(unlock)}, {"NoThanks", Shown(unlock->NoThanks.Get())}};
    if (const game::AdditionalCubeScreen* cubes = ui->AdditionalCubeScreen.Get())
        j["AdditionalCubeScreen"] = {
            {"Shown", Shown(cubes)},
            {"Amount", Label(cubes->_cubeAmount)},
            {"NoThanks", Shown(cubes->NoThanks.Get())},
            {"AddCubeInteractable",
             cubes->AddCubeButton ? nlohmann::json(cubes->AddCubeButton->Interactable) : nullptr}};
    if (const game::DebugScreen* tuning = ui->DebugScreen.Get()) j["DebugScreen"] = DumpTuningScreen(*tuning);
    // Belongs to no screen, so it is written whenever there is a UI, whichever screens exist.
    j["LossStreak"] = {{"Level", LossStreak::Level()}, {"Count", LossStreak::Count()}};
    return j;
}

// Select lets the notice ride along with the answer: the callback runs when the answer comes and
// hands `granted` on unchanged, so the caller sees the same result as from the wrapper. The UI is
// looked up inside the callback, not captured, because the root may be gone by the time the answer
// arrives.
engine::OneShot<bool> RequestVideo(AdsWrapper& ads, const std::string& placementId) {
    return ads.ShowRewarded(placementId).Select([](bool granted) {
        const UI* ui = engine::Services::Get<UI>();
        if (Notice* notice = !granted && ui ? ui->NoVideoNotice.Get() : nullptr) notice->Show();
        return granted;
    });
}

// The registry learns these classes from the calls below, so a new component for the screens needs
// a line of its own here.
void RegisterScreenTypes() {
    engine::Dump::Register("Screens", DumpScreens);
    using engine::TypeRegistry;
    TypeRegistry::RegisterComponent<UI>("UI");
    TypeRegistry::RegisterComponent<game::MenuScreen>("MenuScreen");
    TypeRegistry::RegisterComponent<game::GameScreen>("GameScreen");
    TypeRegistry::RegisterComponent<game::WinScreen>("WinScreen");
    TypeRegistry::RegisterComponent<game::LoseScreen>("LoseScreen");
    TypeRegistry::RegisterComponent<game::SettingsScreen>("SettingsScreen");
    TypeRegistry::RegisterComponent<game::PauseScreen>("PauseScreen");
    TypeRegistry::RegisterComponent<SwitchToggle>("SwitchToggle");
    TypeRegistry::RegisterComponent<SwitchPicture>("SwitchPicture");
    TypeRegistry::RegisterComponent<CloseScreenButton>("CloseScreenButton");
    TypeRegistry::RegisterComponent<LevelLabel>("LevelLabel");
    TypeRegistry::RegisterComponent<HintMotion>("HintMotion");
    TypeRegistry::RegisterComponent<CountingLabel>("CountingLabel");
    TypeRegistry::RegisterComponent<CoinFlight>("CoinFlight");
    TypeRegistry::RegisterComponent<PopBanner>("PopBanner");
    TypeRegistry::RegisterComponent<Notice>("Notice");
    TypeRegistry::RegisterComponent<ProgressBar>("ProgressBar");
    TypeRegistry::RegisterComponent<HitMoment>("HitMoment");
    TypeRegistry::RegisterComponent<ConfettiBurst>("ConfettiBurst");
    TypeRegistry::RegisterComponent<game::SkinScreen>("SkinScreen");
    TypeRegistry::RegisterComponent<SkinButton>("SkinButton");
    TypeRegistry::RegisterComponent<game::ThreePrizeScreen>("ThreePrizeScreen");
    TypeRegistry::RegisterComponent<PrizeChestView>("PrizeChestView");
    TypeRegistry::RegisterComponent<game::UnlockScreen>("UnlockScreen");
    TypeRegistry::RegisterComponent<game::AdditionalCubeScreen>("AdditionalCubeScreen");
    TypeRegistry::RegisterComponent<game::DebugScreen>("DebugScreen");
    TypeRegistry::RegisterComponent<ExposedValueSlider>("ExposedValueSlider");
    TypeRegistry::RegisterComponent<game::ExposedSetValue>("ExposedSetValue");
}

}  // namespace game
