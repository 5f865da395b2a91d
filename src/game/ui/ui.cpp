#include "game/ui/ui.h"

#include "engine/core/runtime.h"

namespace game {

void UI::Start() { engine::DontDestroyOnLoad(GetSceneObject()); }

void UI::ResetState() { ++_resetCount; }

}  // namespace game
