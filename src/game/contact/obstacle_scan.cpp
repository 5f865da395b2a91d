#include "game/contact/obstacle_scan.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "ecs/world.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/game_data.h"

namespace game {
namespace {

// A coin or gate whose entity is gone (collected already, or not made yet) has nothing to collect.
void MarkCollected(const ecs::Entity& entity) {
    if (entity.IsAlive()) entity.Get<Collect>();
}

}  // namespace

Helper::ScanHit Helper::ClassifyScanHit(const engine::RaycastHit& hit) {
    if (!hit.Collider) return {};
    const engine::SceneObject& object = hit.Collider->GetSceneObject();
    if (object.GetComponentInParent<ObstacleView>()) return {};
    if (const Collectable* cube = object.GetComponentInParent<Collectable>(); cube && cube->Entity.IsAlive()) return {};
    if (const CylinderObject* pickup = PickupOn(object)) return {false, pickup};
    return {};
}

void RaycastCollisionAnalyzeSystem::Run() {
    if (_gameData->State != States::Playing) return;
    _gameData->CanRotate = true;
    _lossPosted = false;

    const int n = _configuration->ForwardRaysAmount;
    const float half = _configuration->ForwardHalfSize;
    const float length = _configuration->ForwardDistance;
    // Single precision, as the grid is laid out; one ray per row has no spacing.
    const float step = n >= 2 ? (half + half) / static_cast<float>(n - 1) : 0.0f;

    for (auto i : *_filter) {
        const PlayerView* view = _filter->Get1(i).view.Get();
        if (!view) continue;
        const engine::Transform& body = view->GetTransform();
        const engine::SceneObject* skin = view->Skin.Get();
        const glm::vec3 base = skin ? skin->GetTransform().Position() : body.Position();

        const glm::vec3 up = glm::normalize(body.Up());
        const glm::vec3 right = glm::normalize(body.Right());
        const glm::vec3 forward = body.Forward();
        const glm::vec3 centre = base + up / 2.0f;

        Raycast(centre, up, half, right, forward, length, n, step);
        Raycast(centre, up, half, glm::normalize(forward), right, length, n, step);
        Raycast(centre, up, half, glm::normalize(forward), -right, length, n, step);
    }
}

void RaycastCollisionAnalyzeSystem::Raycast(const glm::vec3& center, const glm::vec3& vertical, float diff,
                                            const glm::vec3& horizontal, const glm::vec3& direction, float distance,
                                            int raysAmount, float step) {
    const int rays = std::max(raysAmount, 0);
    const float spread = raysAmount >= 2 ? diff : 0.0f;
    const glm::vec3 corner = center - vertical * spread - horizontal * spread;
    const glm::vec3 unit = glm::normalize(direction);
    // Only the ahead scan can lose the run; the character's forward is world +Z.
    const bool ahead = glm::dot(unit, glm::vec3(0, 0, 1)) > 0.5f;

    for (int j = 0; j < rays; ++j) {
        for (int k = 0; k < rays; ++k) {
            const glm::vec3 origin =
                corner + vertical * (static_cast<float>(k) * step) + horizontal * (static_cast<float>(j) * step);
            const auto hit = engine::Physics::Raycast(origin, direction, distance, _configuration->CollisionMask,
                                                      engine::QueryTriggers::Ignore);
            if (!hit) continue;
            const bool blocking = AnalyzeCollision(*hit);
            if (ahead && blocking) {
                // Every ray keeps being cast, but one lost run is one request: the state machine
                // sends the failure to analytics and shows the lose screen for each request it
                // applies.
                if (!_lossPosted) _world->NewEntity().Get<ChangeStateEvent>().value = States::Lose;
                _lossPosted = true;
            } else {
                // The last hit of the frame decides: a wall at the right followed by a coin at the
                // left leaves steering allowed.
                _gameData->CanRotate = !blocking;
            }
        }
    }
}

bool RaycastCollisionAnalyzeSystem::AnalyzeCollision(const engine::RaycastHit& hitInfo) {
    const Helper::ScanHit hit = Helper::ClassifyScanHit(hitInfo);
    if (hit.Pickup) MarkCollected(hit.Pickup->Entity);
    return hit.Blocking;
}

}  // namespace game
