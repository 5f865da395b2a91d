#include "game/contact/falls_and_hits.h"

#include "ecs/world.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "game/core/cylinder_object.h"
#include "game/core/effect_cache.h"
#include "game/core/random_pick.h"

namespace game {

// ---- AnalyzeWaterSystem ----

void AnalyzeWaterSystem::Run() {
    if (_gameData->State != States::Playing) return;
    for (auto i : *_filter) {
        if (!(_filter->Get2(i).Radius < _gameData->Radius - 1)) continue;
        if (const PlayerView* view = _filter->Get1(i).view.Get()) {
            const engine::Transform& at = view->GetTransform();
            Helper::SpawnCached(_configuration->SplashEffect, at.Position(), at.Rotation());
        }
        if (_display) _display->PlayOneShot(_configuration->SplashSound);
        _world->NewEntity().Get<ChangeStateEvent>().value = States::Lose;
    }
}

// ---- HitSystem ----

void HitSystem::Run() {
    if (_hits->IsEmpty()) return;
    for (auto i : *_cubes) {
        const Collectable* cube = _cubes->Get1(i).value.Get();
        if (!cube || cube->Faces.empty()) continue;
        for (const auto& renderer : cube->Renderers) {
            if (!renderer) continue;
            const auto* face = dynamic_cast<const engine::ImageSource*>(Helper::Random(cube->Faces));
            if (face) renderer->Material().SetTexture(engine::Props::BaseMap, face->GetImage());
        }
    }
}

// ---- DeathDetector ----

void DeathDetector::Reflect(engine::Reflector& r) { r("CylinderObject", CylinderObject); }

void DeathDetector::Start() {
    if (!CylinderObject.IsSet()) CylinderObject = GetSceneObject().GetComponentInParent<game::CylinderObject>();
}

void DeathDetector::OnTriggerEnter(engine::Collider& other) {
    engine::Log::Info("Collide: {} ({})", other.GetSceneObject().Name, other.TypeName());
    const game::CylinderObject* owner = CylinderObject.Get();
    if (!owner || !owner->Entity.IsAlive()) return;
    if (other.GetSceneObject().GetComponentInParent<PlayerView>()) owner->Entity.Get<PlayerCollision>();
}

}  // namespace game
