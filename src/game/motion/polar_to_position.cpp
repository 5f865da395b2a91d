#include "game/motion/polar_to_position.h"

#include "game/core/polar.h"

namespace game {

engine::Transform* Helper::TransformOf(const engine::RefBase& component) {
    auto* c = dynamic_cast<engine::Component*>(component.GetObject());
    return c ? &c->GetTransform() : nullptr;
}

void PolarToPositionSystem::Run() {
    for (auto i : *_player) {
        if (engine::Transform* t = Helper::TransformOf(_player->Get1(i).view))
            Helper::SetFromPolar(*t, _player->Get2(i));
    }
    for (auto i : *_gravitable) {
        engine::Transform* t = _gravitable->Get1(i).value.Get();
        if (!t) continue;
        const Polar& polar = _gravitable->Get2(i);
        Placement& placed = _gravitable->Get3(i).Placed;
        // Most of the track rests: the same Polar into a transform nobody moved since writes the
        // same pose again, so it is left as it is.
        if (placed.Transform == t && placed.Version == t->Version() && placed.Angle == polar.Angle &&
            placed.Radius == polar.Radius && placed.Z == polar.Z)
            continue;
        Helper::SetFromPolar(*t, polar);
        placed = {t, t->Version(), polar.Angle, polar.Radius, polar.Z};
    }
}

}  // namespace game
