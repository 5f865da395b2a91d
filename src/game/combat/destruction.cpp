/*
 * Turns marks on entities into effects in the scene. DestroySystem takes each marked entity once,
 * breaks its object, schedules the removal and, for crates and enemies, calls Explode, which only
 * marks what it reaches and never destroys directly, so a blast cannot recurse and one hit buffer
 * serves them all. PlayerCollisionExplodeSystem feeds the same path by marking the enemy that was
 * touched.
 */
#include "game/combat/destruction.h"

#include <span>

#include "ecs/world.h"
#include "engine/core/runtime.h"
#include "game/core/cylinder_object.h"
#include "game/core/effect_cache.h"
#include "sdk/haptic.h"

namespace game {
namespace {

// Where a blast is centred: the intact look's position (the middle of what was seen), or the
// object's own when it has none.
glm::vec3 BlastCentre(const Destroyable& object) {
    const engine::SceneObject* alive = object.Alive.Get();
    return (alive ? alive->GetTransform() : object.GetTransform()).Position();
}

}  // namespace

// ---- DestroySystem ----

void DestroySystem::Run() {
    for (auto i : *_filter) {
        const ecs::Entity entity = _filter->GetEntity(i);
        Destroyable* object = _filter->Get1(i).value.Get();
        if (object) {
            object->Destroy();
            engine::Destroy(object->GetSceneObject(), _configuration->ObstacleAutoDestroyTime);
            if (entity.Has<TntRef>())
                if (const Tnt* crate = entity.Get<TntRef>().value.Get())
                    Explode(crate->GetTransform(), BlastCentre(*crate), crate->Radius);
            if (entity.Has<EnemyRef>())
                if (const Enemy* enemy = entity.Get<EnemyRef>().value.Get())
                    Explode(enemy->GetTransform(), BlastCentre(*enemy), enemy->Radius);
        }
        // Outside the object check, so a cube whose object is already gone still counts as a kill.
        if (entity.Has<CollectableRef>()) {
            sdk::Haptic::Do();
            ++_gameData->KilledCubes;
            if (_display) {
                _display->ShowKilledCubes(_gameData->KilledCubes);
                if (_gameData->State == States::Playing) _display->PlayOneShot(_configuration->CollectCube);
            }
        }
        // Added even when the object was gone, since the filter excludes Destroyed and the entity
        // would otherwise be handled again on every run.
        entity.Get<Destroyed>();
    }
}

void DestroySystem::Explode(const engine::Transform& at, const glm::vec3& centre, float radius) {
    Helper::SpawnCached(_configuration->TntExplosionEffect, at.Position(), at.Rotation());
    if (_display) _display->PlayOneShot(_configuration->ExplosionSound);
    // Slots are spent on colliders, not objects: one destroyable with three colliders in range
    // takes three of the 25.
    const int found =
        engine::Physics::OverlapSphereNonAlloc(centre, radius, std::span(_blast), _configuration->CollisionMask);
    for (int k = 0; k < found; ++k) {
        const engine::Collider* collider = _blast[static_cast<std::size_t>(k)];
        // The collider may sit on a child, so the search goes up through the parents.
        const Destroyable* reached =
            collider ? collider->GetSceneObject().GetComponentInParent<Destroyable>() : nullptr;
        if (!reached) continue;
        // Marked during this walk, it joins it only when the walk ends: it goes off next frame.
        const ecs::Entity& target = reached->Entity;
        // The exploding entity itself passes this test, as its Destroyed comes after the blast,
        // but it already carries Destroy.
        if (target.IsAlive() && !target.Has<Destroyed>()) target.Get<Destroy>();
    }
}

// ---- PlayerCollisionExplodeSystem ----

void PlayerCollisionExplodeSystem::Run() {
    for (auto i : *_filter) {
        const ecs::Entity entity = _filter->GetEntity(i);
        if (Enemy* enemy = _filter->Get1(i).value.Get()) {
            enemy->Destroy();
            engine::Destroy(enemy->GetSceneObject(), _configuration->ObstacleAutoDestroyTime);
            const engine::Transform& at = enemy->GetTransform();
            Helper::SpawnCached(_configuration->TntExplosionEffect, at.Position(), at.Rotation());
            if (_display) _display->PlayOneShot(_configuration->ExplosionSound);
        }
        // The run is lost even if the enemy's object no longer exists.
        _world->NewEntity().Get<ChangeStateEvent>().value = States::Lose;
        entity.Get<Destroy>();
    }
}

}  // namespace game
