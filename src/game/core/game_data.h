#pragma once
// GameData: the mutable state of one level. Game makes a fresh one for every level load, registers it
// in the service registry and injects it into every system; it goes with the level.
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "game/core/enums.h"
#include "game/core/forward.h"

namespace game {

struct GameData {
    int Level = 0;                               // the stored level number at level start
    States State = States::None;                 // written only by ChangeStateSystem
    int Money = 0;                               // coins won in this run
    engine::Ref<game::PlayerView> Player;        // the spawned character
    int Multiplier = 1;                          // highest multiplier gate passed in this run
    engine::Ref<engine::SceneObject> Trail;      // trail under the character
    bool InvertControl = false;                  // copy of the stored setting, taken when Playing begins
    float Radius = 0;                            // the cylinder's radius
    bool CanRotate = false;                      // whether sideways steering is allowed in this frame
    const game::CameraDesc* Preset = nullptr;    // the camera preset in force (inside the camera settings asset)
    engine::Ref<engine::SceneObject> Preview;    // preview object under the character
    engine::Ref<game::TutorialView> Tutorial;    // the tutorial overlay (first level only)
    float StartTime = 0;                         // real seconds since start-up when Playing began
    int KilledCubes = 0;                         // cubes shot down in this run
    engine::Ref<engine::Transform> FinalPoint;   // where the finale is placed
    engine::Ref<game::FinalAward> FinalAward;    // award zones of the finale
    glm::vec3 LastCubePosition{0, 0, 0};         // last cube of the final staircase
    int AwardIndex = 0;                          // award zone reached
    engine::Ref<game::CameraStaff> CameraStaff;  // the camera rig
    bool FinaleOnHold = false;                   // the finish waits for the extra-cube offer to end
};

// Every field by name, for dumps: references as the name of the object they point at, or null.
nlohmann::json ToJson(const GameData& data);

}  // namespace game
