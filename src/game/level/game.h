#pragma once
// Game: the one object of each level scene that owns the level's world of entities and its frame
// group. Its start routine builds both; every frame it runs the group once; when the level scene goes,
// it tears them down.
//
// Registers for the level, in the service registry: the world (ecs::World), Configuration (replacing
// the boot scene's), SceneData and GameData. The world and GameData entries are removed again when this
// Game tears them down, so nobody reads a freed level through the registry.
#include <memory>

#include "ecs/systems.h"
#include "ecs/world.h"
#include "engine/core/type_registry.h"
#include "engine/routine/routine.h"
#include "game/core/game_data.h"

namespace game {

class Configuration;
class SceneData;

class Game final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(Game)

    engine::Ref<game::SceneData> SceneData;
    game::Configuration* Configuration = nullptr;
    std::unique_ptr<game::GameData> GameData;  // fresh for every level, made by the start routine

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The level's world and group; null until the start routine has made them and after teardown.
    ecs::World* World() const { return _world.get(); }
    ecs::Systems* Systems() const { return _systems.get(); }

private:
    engine::Routine Run();
    void TearDown();

    std::unique_ptr<ecs::World> _world;
    std::unique_ptr<ecs::Systems> _systems;
};

}  // namespace game
