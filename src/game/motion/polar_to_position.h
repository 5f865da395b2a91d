#pragma once
// The system that writes every entity's Polar into its scene transform once per frame (the
// conversions themselves are in game/core/polar.h).
#include "ecs/systems.h"
#include "engine/core/scene_object.h"
#include "game/core/components.h"

namespace game {
namespace Helper {

// The transform of the scene object a component reference points at, or nullptr once it is gone.
// Lets motion place the character through PlayerRef / GameData.Player without knowing PlayerView.
engine::Transform* TransformOf(const engine::RefBase& component);

}  // namespace Helper

// Writes cylinder coordinates into transforms, every frame, in every state; a resting entity whose
// transform nobody moved keeps the pose it has.
// Reads: PlayerRef + Polar (the character's view object), TransformRef + Polar + Gravitable.
// Writes: the world position and rotation of those transforms. Runs after everything that changes a
// Polar in the frame (steering, running, probes, the water check) and before the camera.
class PolarToPositionSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_player);
        in(_gravitable);
    }
    void Run() override;

private:
    ecs::Filter<ecs::Inc<PlayerRef, Polar>>* _player = nullptr;
    ecs::Filter<ecs::Inc<TransformRef, Polar, Gravitable>>* _gravitable = nullptr;
};

}  // namespace game
