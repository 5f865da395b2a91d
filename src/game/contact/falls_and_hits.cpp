/*
 * Turns contacts into ECS marks or new materials. Two systems work through filters, while
 * DeathDetector acts from a trigger callback and leaves PlayerCollision on its owner's entity. A
 * loss is only requested, by a ChangeStateEvent on a new entity.
 */
#include "game/contact/falls_and_hits.h"

#include "ecs/world.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "game/core/cylinder_object.h"
#include "game/core/effect_cache.h"
#include "game/core/random_pick.h"

namespace game {

// ---- AnalyzeWaterSystem ----

void AnalyzeWaterSystem::Run() {
    if (_gameData->State != States::Playing) return;
    for (auto i : *_filter) {
        // Strict comparison: with a surface radius of 10, a character at 9 is still in the run and
        // one at 8.9 has fallen.
        if (!(_filter->Get2(i).Radius < _gameData->Radius - 1)) continue;
        // Without a view only the splash effect is skipped; the sound and the loss still follow.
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
    // Hits only open the gate: three in one frame still cause a single pass over the cubes.
    if (_hits->IsEmpty()) return;
    for (auto i : *_cubes)
        for (const CubeFace& face : _cubes->Get1(i).Renderers) {
            if (face.Looks.empty()) break;  // a cube without pictures draws nothing
            engine::MeshRenderer* renderer = face.Renderer.Get();
            if (!renderer) continue;
            if (engine::Material* look = Helper::Random(face.Looks)) renderer->SetSharedMaterial(look);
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
