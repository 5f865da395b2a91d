#pragma once
// LoadingScreen: the cover shown while a level loads. Made once from Configuration.LoadingScreen;
// lives for the whole process. Every level load shows it and the loaded level's Game hides it once
// its world is ready.
#include "engine/core/type_registry.h"

namespace game {

class LoadingScreen final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(LoadingScreen)

    // Survives every scene load from here on, registered as the cover.
    void Start() override;

    // Shows (true) or hides (false) the registered cover; nothing when there is none.
    static void Show(bool state);
};

}  // namespace game
