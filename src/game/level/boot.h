#pragma once
// Boot, the only object of the boot scene.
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

}  // namespace game
