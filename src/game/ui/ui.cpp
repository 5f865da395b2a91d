#include "game/ui/ui.h"

#include "engine/core/runtime.h"
#include "game/services/progress.h"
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
    if (!source || !clip || !Progress::MusicOn()) return;
    source->PlayOneShot(clip);
}

void RegisterScreenTypes() {
    using engine::TypeRegistry;
    TypeRegistry::RegisterComponent<UI>("UI");
    TypeRegistry::RegisterComponent<game::MenuScreen>("MenuScreen");
    TypeRegistry::RegisterComponent<game::GameScreen>("GameScreen");
    TypeRegistry::RegisterComponent<game::WinScreen>("WinScreen");
    TypeRegistry::RegisterComponent<game::LoseScreen>("LoseScreen");
    TypeRegistry::RegisterComponent<game::SettingsScreen>("SettingsScreen");
    TypeRegistry::RegisterComponent<SwitchToggle>("SwitchToggle");
    TypeRegistry::RegisterComponent<TutorialView>("TutorialView");
    TypeRegistry::RegisterComponent<CloseScreenButton>("CloseScreenButton");
    TypeRegistry::RegisterComponent<LevelLabel>("LevelLabel");
    TypeRegistry::RegisterComponent<HintMotion>("HintMotion");
}

}  // namespace game
