#include "game/contact/falls_and_hits.h"

#include <array>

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

namespace {

// The pictures a run of face changes has met, each looked up once: thousands of cubes share a few
// dozen pictures, and finding an asset's image through its type is the slow part of a change.
class FaceImages {
public:
    // False when the asset is no picture (the renderer keeps its face); else its image in `image`.
    bool Of(const engine::Asset* asset, const engine::Image*& image) {
        for (std::size_t k = 0; k < _count; ++k)
            if (_seen[k].Asset == asset) {
                image = _seen[k].Image;
                return _seen[k].Picture;
            }
        const auto* source = dynamic_cast<const engine::ImageSource*>(asset);
        image = source ? source->GetImage() : nullptr;
        if (_count < _seen.size()) _seen[_count++] = {asset, image, source != nullptr};
        return source != nullptr;
    }

private:
    struct Seen {
        const engine::Asset* Asset;
        const engine::Image* Image;
        bool Picture;
    };
    std::array<Seen, 64> _seen{};
    std::size_t _count = 0;
};

}  // namespace

void HitSystem::Run() {
    if (_hits->IsEmpty()) return;
    FaceImages images;
    for (auto i : *_cubes) {
        const Collectable* cube = _cubes->Get1(i).value.Get();
        if (!cube || cube->Faces.empty()) continue;
        for (const auto& renderer : cube->Renderers) {
            if (!renderer) continue;
            const engine::Image* image = nullptr;
            if (images.Of(Helper::Random(cube->Faces), image))
                renderer->Material().SetTexture(engine::Props::BaseMap, image);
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
