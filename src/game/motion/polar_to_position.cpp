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
        if (engine::Transform* t = _gravitable->Get1(i).value.Get()) Helper::SetFromPolar(*t, _gravitable->Get2(i));
    }
}

}  // namespace game
