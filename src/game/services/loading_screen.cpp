/*
 * Start makes this object outlive scene loads and publishes it as a service; Show then finds it
 * there and toggles its scene object.
 */
#include "game/services/loading_screen.h"

#include "engine/core/runtime.h"
#include "engine/core/services.h"

namespace game {

void LoadingScreen::Start() {
    engine::DontDestroyOnLoad(GetSceneObject());
    engine::Services::Set<LoadingScreen>(this);
}

void LoadingScreen::Show(bool state) {
    if (LoadingScreen* cover = engine::Services::Get<LoadingScreen>()) cover->GetSceneObject().SetActive(state);
}

}  // namespace game
