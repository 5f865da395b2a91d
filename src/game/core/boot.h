#pragma once
// Boot, the only object of the boot scene, and LoadingScreen, the cover shown while a level loads.
#include "engine/core/type_registry.h"
#include "engine/routine/routine.h"

namespace game {

class Configuration;

// Registers its Configuration, starts the long-lived services, and one frame later loads the level the
// stored progress points at.
class Boot final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(Boot)

    game::Configuration* Configuration = nullptr;

    void Reflect(engine::Reflector& r) override;
    void Start() override;

private:
    engine::Routine Run();
};

// The loading cover. Made once from Configuration.LoadingScreen; lives for the whole process. Every
// level load shows it and the loaded level's Game hides it once its world is ready.
class LoadingScreen final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(LoadingScreen)

    void Start() override;

    // Shows (true) or hides (false) the registered cover; nothing when there is none.
    static void Show(bool state);
};

}  // namespace game
