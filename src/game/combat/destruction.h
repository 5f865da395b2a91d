#pragma once
// Destruction and explosions: whatever marks a destroyable with Destroy (a bullet that empties its
// health, a blast, an enemy that touched the character) is carried out here, in one place.
//
// A destroyable goes alive -> marked (Destroy) -> destroyed (Destroyed: its dead look shown, or an
// enemy knocked flying) -> removed, scene object and entity together, ObstacleAutoDestroyTime
// seconds later. Crates and enemies blow up when destroyed: every destroyable within their Radius
// (of the colliders on the CollisionMask layers, at most DestroySystem::BlastSlots of them) is
// marked, and goes off in the next frame, so a chain of crates fires one link a frame.
#include <array>

#include "ecs/systems.h"
#include "engine/physics/physics.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/run_display.h"

namespace game {

// Carries out Destroy on every destroyable not yet Destroyed: the object's Destroy(), its removal
// scheduled, and for a crate or an enemy the explosion effect and the blast; a cube shot down or
// blown up is a kill: a haptic pulse, GameData.KilledCubes + 1 on the run screen's counter, and,
// only while Playing, Configuration.CollectCube (a cube broken after the finish still counts and
// vibrates, silently). Then Destroyed.
// Reads: Configuration.ObstacleAutoDestroyTime/TntExplosionEffect/ExplosionSound/CollisionMask/
// CollectCube, GameData.State. Writes: Destroy (on what a blast reaches), Destroyed,
// GameData.KilledCubes.
class DestroySystem final : public ecs::IRunSystem {
public:
    // Colliders one blast considers: the first this many the overlap query returns.
    static constexpr int BlastSlots = 25;

    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_configuration);
        in(_display);
        in(_filter);
    }
    void Run() override;

private:
    // The explosion of a crate or an enemy: its effect and sound at the object, then every
    // destroyable within `radius` of `centre` that is not Destroyed is marked.
    void Explode(const engine::Transform& at, const glm::vec3& centre, float radius);

    GameData* _gameData = nullptr;
    Configuration* _configuration = nullptr;
    RunDisplay* _display = nullptr;
    ecs::Filter<ecs::Inc<DestroyableRef, Destroy>, ecs::Exc<Destroyed>>* _filter = nullptr;
    std::array<engine::Collider*, BlastSlots> _blast{};
};

// An enemy whose detector the character entered, not yet Destroyed: knocked flying at once, its
// removal scheduled, the explosion effect shown, the run lost (ChangeStateEvent Lose), and Destroy
// added, so DestroySystem finishes it next frame (a second knock, effect and its blast) and this
// system sees it no more: one contact, one loss.
class PlayerCollisionExplodeSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_configuration);
        in(_display);
        in(_world);
        in(_filter);
    }
    void Run() override;

private:
    Configuration* _configuration = nullptr;
    RunDisplay* _display = nullptr;
    ecs::World* _world = nullptr;
    ecs::Filter<ecs::Inc<EnemyRef, PlayerCollision>, ecs::Exc<Destroyed>>* _filter = nullptr;
};

}  // namespace game
