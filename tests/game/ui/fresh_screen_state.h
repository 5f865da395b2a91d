#pragma once
// One fresh start for every screen test: the game's and the controls' types known, no scene,
// services, clocks, pointer state or stored progress left over from the test before, the animation
// and UI modules, and a portrait phone screen.
#include "engine/anim/anim_module.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_module.h"
#include "game/level/game_types.h"

inline void ResetScreenState() {
    engine::ProcessState::ResetAll();
    game::RegisterGameTypes();
    // Screens copy templates of controls (the skin buttons, the tuning rows).
    engine::RegisterUiTypes();
    engine::Input::Current().SetScreenSize({1080, 1920});
    // As the game orders them: tweens (the skin buttons' pulses) advance before the UI draws.
    engine::Runtime::Get().AddModule(&engine::AnimModule::Instance());
    engine::Runtime::Get().AddModule(&engine::UiModule::Instance());
}
