#pragma once
// Level set-up and the character's spawn.
//
// InitializeSystem (init, first of the frame group) reads the stored progress into GameData, makes the
// camera rig, the first level's tutorial overlay, the preview object and the backdrop plane, colours
// the shared materials from the chosen colour scheme, resets the run screen's labels, asks for the
// banner and an interstitial, makes Configuration.PrewarmedEffects idle copies of every effect, and
// posts the two events that start the level: SpawnPlayerEvent with the stored character and
// ChangeStateEvent BeforeStart. The level generator runs after it and may move the anchors; the
// character is spawned in the first run of the group, wherever StartPosition is then.
//
// SpawnPlayerSystem (run) makes the character for every SpawnPlayerEvent: at level start and whenever
// the skin screen picks another character. The camera rig and the preview object are taken off the
// old character before it goes and put under the new one, so they survive every swap. Several events
// in one frame are handled in order and only the last character stays.
#include <cstddef>

#include "ecs/systems.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/scene_data.h"

namespace game {

class AdsWrapper;

namespace Helper {
// `value` modulo `count` into 0 .. count-1, also for a negative value. Requires count > 0.
std::size_t IndexModulo(int value, std::size_t count);
}  // namespace Helper

// Reads: Progress (level, character, sound, chosen scheme, owned lists), Configuration (CameraStaff,
// Tutorial, Preview, FinalPlane, ColorSchemes, the effects), SceneData.FinalPoint. Writes: GameData
// (CameraStaff, Money, Level, Tutorial, Preview, Radius, FinalPoint), the global volume, the shared
// scheme materials, the run screen's coin label, multiplier image and progress group, the menu's coin
// label, the effect cache.
class InitializeSystem final : public ecs::IInitSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_world);
        in(_ui);
        in(_sceneData);
        in(_configuration);
        in(_adsWrapper);
    }
    void Init() override;

private:
    void MakeBackdrop();
    void ColourMaterials();

    GameData* _gameData = nullptr;
    ecs::World* _world = nullptr;
    UI* _ui = nullptr;
    SceneData* _sceneData = nullptr;
    Configuration* _configuration = nullptr;
    AdsWrapper* _adsWrapper = nullptr;
};

// Reads: SpawnPlayerEvent, Configuration.Players/CubeTrail/CameraSettings, SceneData.StartPosition,
// Progress.DamageLevel/RateOfFire. Writes: the character entity (PlayerRef, Gravitable, TransformRef,
// PlayerBalance, Polar at Angle 90), GameData.Player/Preset/Trail, the rig's and the preview's
// parents, the finish cameras' targets, the parked bullets the character can have in flight (kept
// from an earlier character). Destroys the event entities and the previous character.
class SpawnPlayerSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_events);
        in(_players);
        in(_configuration);
        in(_sceneData);
        in(_gameData);
        in(_world);
    }
    void Run() override;

private:
    // The character made for one event, or a null handle when the level cannot make one.
    ecs::Entity Spawn(int characterIndex);
    void DestroyCharacter(const ecs::Entity& entity);

    ecs::Filter<ecs::Inc<SpawnPlayerEvent>>* _events = nullptr;
    ecs::Filter<ecs::Inc<PlayerRef>>* _players = nullptr;
    Configuration* _configuration = nullptr;
    SceneData* _sceneData = nullptr;
    GameData* _gameData = nullptr;
    ecs::World* _world = nullptr;
};

}  // namespace game
