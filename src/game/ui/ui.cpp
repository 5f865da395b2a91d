#include "game/ui/ui.h"

#include "engine/core/runtime.h"

namespace game {

void UI::Reflect(engine::Reflector& r) {
    r("GameScreen", GameScreen);
    r("LoseScreen", LoseScreen);
    r("WinScreen", WinScreen);
    r("MenuScreen", MenuScreen);
}

void UI::Start() { engine::DontDestroyOnLoad(GetSceneObject()); }

void UI::ResetState() { ++_resetCount; }

}  // namespace game
