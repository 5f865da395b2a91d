#pragma once
// Game: the one object of each level scene that owns the level's world of entities and its frame
// group. Its start routine builds both; every step of a frame it runs the group once (a frame is one
// step unless it is longer than the level's step limit, Helper::LongestStep, which Game keeps in
// engine::Time::MaxStep while the level lives); when the level scene goes, it tears them down.
//
// Registers for the level, in the service registry: the world (ecs::World), Configuration (replacing
// the boot scene's), SceneData and GameData. The world and GameData entries are removed again when this
// Game tears them down, so nobody reads a freed level through the registry.
//
// Error policy of the game:
// - Designer data is checked once, when it loads: an invalid asset set is refused with one
//   "file: /json/pointer: message" line per problem and the game does not start. The rules a frame
//   relies on (non-empty lists, at least two rays per row) are among those checks (AfterLoad).
// - Nothing is reported to the player. A reference the checks cannot see missing (a template
//   without its component, no level registered) is one developer log line from the code that needs
//   it, which then does without: it returns nullptr or false, or skips the object.
// - No game operation returns an error code; loaders and stores answer false with a reason
//   (AssetDatabase::LoadAll, KeyValueStore::Open, the input script).
// - Exceptions mean programming errors: misuse of the ECS (an entity or world that is not alive,
//   a structural change during a walk) throws std::logic_error. The frame group catches them here:
//   an exception from a system ends that frame's run of the group (logged) and the next frame runs
//   it from its first system again; a group that fails to initialise leaves the level empty
//   (logged). Routines, tween completions and posted work catch and log their own (engine); an
//   exception from a behaviour's hook reaches spinshot's main, which exits with code 1.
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
    std::unique_ptr<ecs::RunTimer> _timer;  // while the frame statistics are on (--stats)
    int _appEvents = 0;                     // the low-memory handler, while the level lives
};

}  // namespace game
