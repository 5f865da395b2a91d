#pragma once
// Reactions of the run to what happens around the character: a fall into the water, a bullet's hit
// on a cube, and an enemy's detector sensing the character.
#include "ecs/systems.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/run_display.h"

namespace game {

// While Playing: a character that has sunk more than a unit below the surface (Polar.Radius <
// GameData.Radius - 1) has fallen into the water: the splash (Configuration.SplashEffect and
// SplashSound) at the character, and the run is lost. The request is applied early next frame, so
// one fall is one splash and one loss. The character sinks only where the ground probe finds
// nothing under it; this is what ends such a fall.
class AnalyzeWaterSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_configuration);
        in(_display);
        in(_world);
        in(_filter);
    }
    void Run() override;

private:
    GameData* _gameData = nullptr;
    Configuration* _configuration = nullptr;
    RunDisplay* _display = nullptr;
    ecs::World* _world = nullptr;
    ecs::Filter<ecs::Inc<PlayerRef, Polar>>* _filter = nullptr;
};

// In a frame in which a bullet hit a cube (CollectableRef with HitEvent), every cube on the track
// that is not Destroyed shows new faces: each of its renderers a picture drawn at random from its
// Faces, cube after cube in the order they came. A hit on anything else changes no face. The hit
// walks the cubes' CubeFaces alone and switches each renderer's material, so thousands of cubes
// cost one pass over a dense list.
class HitSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_hits);
        in(_cubes);
    }
    void Run() override;

private:
    ecs::Filter<ecs::Inc<CollectableRef, HitEvent>>* _hits = nullptr;
    ecs::Filter<ecs::Inc<CubeFaces>, ecs::Exc<Destroyed>>* _cubes = nullptr;
};

// On the trigger collider that senses the character around an enemy (its Detector). Each collider
// entering it is logged ("Collide: " and the collider); one of the character's (a PlayerView on its
// object or an ancestor) gives the owner's entity PlayerCollision, while that entity lives.
class DeathDetector final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(DeathDetector)

    // The owner; left unset, the nearest CylinderObject on this object or an ancestor at start.
    engine::Ref<game::CylinderObject> CylinderObject;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
