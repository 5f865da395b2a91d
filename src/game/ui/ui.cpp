#include "game/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dump.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "game/ui/celebration.h"
#include "game/ui/widgets.h"

namespace game {

void UI::Reflect(engine::Reflector& r) {
    r("GameScreen", GameScreen);
    r("LoseScreen", LoseScreen);
    r("SettingsScreen", SettingsScreen);
    r("WinScreen", WinScreen);
    r("MenuScreen", MenuScreen);
    r("DebugScreen", DebugScreen);
    r("UnlockScreen", UnlockScreen);
    r("SkinScreen", SkinScreen);
    r("AdditionalCubeScreen", AdditionalCubeScreen);
    r("ThreePrizeScreen", ThreePrizeScreen);
    r("AudioSource", AudioSource);
}

void UI::Start() { engine::DontDestroyOnLoad(GetSceneObject()); }

void UI::ResetState() {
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
}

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
    return label ? label->GetSceneObject().GetComponent<CountingLabel>() : nullptr;
}

void ShowCount(const engine::Ref<engine::Text>& label, long long value, bool counting) {
    if (CountingLabel* counter = CounterOf(label))
        counting ? counter->CountTo(value) : counter->Set(value);
    else
        SetCounter(label, value);
}

}  // namespace

void UI::ShowMoney(int money) {
    if (game::GameScreen* run = GameScreen.Get()) ShowCount(run->Amount, money, false);
}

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
    _runProgress = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    game::GameScreen* run = GameScreen.Get();
    if (ProgressBar* bar = run ? run->LevelProgress.Get() : nullptr) bar->SetShare(_runProgress);
}

void UI::ResetRunDisplay(int money) {
    game::GameScreen* run = GameScreen.Get();
    if (!run) return;
    if (CoinFlight* flights = run->CoinFlights.Get()) flights->LandAll();
    ShowCount(run->Amount, money, false);
    ShowCount(run->KilledCubes, 0, false);
    if (run->MultiplierBanner) run->MultiplierBanner->GetSceneObject().SetActive(false);
    ShowProgress(0);
}

void UI::ShowMultiplier(bool visible, const engine::Asset* icon) {
    game::GameScreen* run = GameScreen.Get();
    engine::UiImage* image = run ? run->Multiplier.Get() : nullptr;
    if (!image) return;
    image->GetSceneObject().SetActive(visible);
    image->Sprite = engine::Sprite::Of(icon);
}

namespace {

nlohmann::json Shown(const engine::Component* c) {
    return c ? nlohmann::json(c->GetSceneObject().ActiveSelf()) : nlohmann::json();
}
nlohmann::json Shown(const engine::SceneObject* o) { return o ? nlohmann::json(o->ActiveSelf()) : nlohmann::json(); }
nlohmann::json Label(const engine::Ref<engine::Text>& t) { return t ? nlohmann::json(t->Content) : nlohmann::json(); }

}  // namespace

nlohmann::json DumpScreens() {
    const UI* ui = engine::Services::Get<UI>();
    if (!ui) return nullptr;
    nlohmann::json j = nlohmann::json::object();
    if (const game::MenuScreen* menu = ui->MenuScreen.Get())
        j["MenuScreen"] = {{"Shown", Shown(menu)}, {"MoneyAmount", Label(menu->MoneyAmount)}};
    if (const game::GameScreen* run = ui->GameScreen.Get())
        j["GameScreen"] = {
            {"Shown", Shown(run)}, {"Amount", Label(run->Amount)}, {"KilledCubes", Label(run->KilledCubes)}};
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
    if (const game::SettingsScreen* settings = ui->SettingsScreen.Get()) {
        const SwitchToggle* invert = settings->InvertToggle.Get();
        const SwitchToggle* sounds = settings->SoundsToggle.Get();
        j["SettingsScreen"] = {{"Shown", Shown(settings)},
                               {"InvertToggle", invert ? nlohmann::json(invert->isOn()) : nlohmann::json()},
                               {"SoundsToggle", sounds ? nlohmann::json(sounds->isOn()) : nlohmann::json()}};
    }
    for (const auto& [name, screen] : {std::pair{"DebugScreen", &ui->DebugScreen},
                                       {"UnlockScreen", &ui->UnlockScreen},
                                       {"SkinScreen", &ui->SkinScreen},
                                       {"AdditionalCubeScreen", &ui->AdditionalCubeScreen},
                                       {"ThreePrizeScreen", &ui->ThreePrizeScreen}})
        if (screen->IsSet()) j[name] = {{"Shown", Shown(screen->Get())}};
    return j;
}

void RegisterScreenTypes() {
    engine::Dump::Register("Screens", DumpScreens);
    using engine::TypeRegistry;
    TypeRegistry::RegisterComponent<UI>("UI");
    TypeRegistry::RegisterComponent<game::MenuScreen>("MenuScreen");
    TypeRegistry::RegisterComponent<game::GameScreen>("GameScreen");
    TypeRegistry::RegisterComponent<game::WinScreen>("WinScreen");
    TypeRegistry::RegisterComponent<game::LoseScreen>("LoseScreen");
    TypeRegistry::RegisterComponent<game::SettingsScreen>("SettingsScreen");
    TypeRegistry::RegisterComponent<SwitchToggle>("SwitchToggle");
    TypeRegistry::RegisterComponent<SwitchPicture>("SwitchPicture");
    TypeRegistry::RegisterComponent<CloseScreenButton>("CloseScreenButton");
    TypeRegistry::RegisterComponent<LevelLabel>("LevelLabel");
    TypeRegistry::RegisterComponent<HintMotion>("HintMotion");
    TypeRegistry::RegisterComponent<CountingLabel>("CountingLabel");
    TypeRegistry::RegisterComponent<CoinFlight>("CoinFlight");
    TypeRegistry::RegisterComponent<PopBanner>("PopBanner");
    TypeRegistry::RegisterComponent<ProgressBar>("ProgressBar");
    TypeRegistry::RegisterComponent<HitMoment>("HitMoment");
    TypeRegistry::RegisterComponent<ConfettiBurst>("ConfettiBurst");
}

}  // namespace game
