#pragma once
// One fresh start for every screen test: the game's types known, no scene, services, clocks, pointer
// state or stored progress left over from the test before, and a portrait phone screen.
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
    engine::Input::Current().SetScreenSize({1080, 1920});
    engine::Runtime::Get().AddModule(&engine::UiModule::Instance());
}
