#pragma once
// One fresh start for every screen test: the game's types known, no scene, services, clocks, pointer
// state or stored progress left over from the test before, and a portrait phone screen.
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_module.h"
#include "game/game_types.h"

inline void ResetScreenState() {
    game::RegisterGameTypes();
    engine::Runtime::Get().Reset();
    engine::Services::Clear();
    engine::Time::Reset();
    engine::EventSystem::Reset();
    engine::KeyValueStore::Default().DeleteAll();
    engine::Canvas::SafeAreaInsets = glm::vec4(0);
    engine::Input::Current().Reset();
    engine::Input::Current().SetScreenSize({1080, 1920});
    engine::UiModule::Install();
}
