#pragma once
// TutorialView: the first level's drag hint, drawn by its own camera over the scene. Level set-up
// makes it (GameData.Tutorial); steering hides it while the finger is down and shows it again after a
// lift within ShowInterval of the run's start; the state machine hides it when the run ends.
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/render/components.h"

namespace game {

class TutorialView final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(TutorialView)

    engine::Ref<engine::Camera> Camera;  // put on the main camera's overlay stack at level set-up
    float ShowInterval = 3;              // real seconds after the run starts in which the hint may come back

    void Reflect(engine::Reflector& r) override;
    // Activates (true) or deactivates (false) the hint's object.
    void Show(bool state);
};

}  // namespace game
