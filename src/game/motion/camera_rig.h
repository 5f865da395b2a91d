#pragma once
// The camera rig: presets the camera eases towards during a run, the rig's scene object, and the two
// small systems that keep the camera and marked objects turning with the character.
//
// The camera's transform is a child of the character's, whose up axis always points away from the
// cylinder's axis, so steering turns the world under the finger while the camera stays behind. The
// spawn parents CameraStaff.CameraTransform to the character and puts it exactly at the first preset.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "ecs/systems.h"
#include "engine/anim/timeline.h"
#include "engine/anim/virtual_camera.h"
#include "engine/core/reflect.h"
#include "engine/core/type_registry.h"
#include "engine/render/components.h"
#include "game/core/camera_staff.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"

namespace game {

// One camera pose relative to the character's transform.
struct CameraDesc {
    glm::vec3 Offset{0, 0, 0};    // local position: X right, Y outward from the axis, Z forward
    glm::vec3 Rotation{0, 0, 0};  // local rotation, Euler angles in degrees

    void Reflect(engine::Reflector& r) {
        r("Offset", Offset);
        r("Rotation", Rotation);
    }
};

// Designer asset (Configuration.CameraSettings). The first preset is the one in force; a settings
// file without a preset is refused at load, since the spawn reads that first entry.
class CameraSettings final : public engine::Asset {
public:
    std::vector<CameraDesc> Presets;
    float MoveSpeed = 1;      // units per second for the position; also the length step of the angles
    float RotationSpeed = 1;  // radians per second for the direction of the angles
    // The preset the camera eases to while the character climbs the finish staircase, until the
    // finish cameras take over at the jump; its height is kept from the character, who rises with
    // the stairs. -1: the camera keeps the pose it had at the finish line.
    int ClimbPreset = -1;
    // MoveSpeed while climbing: the staircase takes a second or two, and the camera should have
    // tilted down onto it before the jump.
    float ClimbMoveSpeed = 1;

    const CameraDesc* Climb() const;

    void Reflect(engine::Reflector& r) override;
    void AfterLoad(engine::Reflector& r) override;
};

namespace Helper {

// Where the camera wants to be, in the character's local frame: the preset's offset, but with its
// height measured from the cylinder's surface (`surfaceRadius`) instead of from the character, who
// stands `playerDistance` from the axis.
glm::vec3 CameraTarget(const CameraDesc& preset, float surfaceRadius, float playerDistance);

// `current` moved straight towards `target` by at most `maxDelta`, never past it.
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta);

// `current` turned towards `target`'s direction by at most `maxRadians` and its length moved towards
// the target's length by at most `maxLength`. Either vector may be zero; then only the length moves,
// along the other's direction.
glm::vec3 RotateTowards(const glm::vec3& current, const glm::vec3& target, float maxRadians, float maxLength);

// Euler angles in degrees, each in [0, 360), as the camera's rotation reports them.
glm::vec3 EulerDegrees(const glm::quat& rotation);
glm::vec3 WrapDegrees(const glm::vec3& degrees);

// `rotation` as Euler angles in degrees, written the way nearest to `target`: of a rotation's two
// Euler triples (x, y, z) and (x + 180, 180 - y, z + 180), each angle moved by whole turns towards
// the target's, the one closer to `target`. A rotation equal to the target's reads back as the
// target itself, however its angles are written (a yaw beyond 90 degrees, -10 for 350).
glm::vec3 EulerDegreesNear(const glm::quat& rotation, const glm::vec3& target);

}  // namespace Helper

// Eases the camera towards the preset in force while Playing, and towards the climb preset while the
// character climbs the finish staircase (until a finish camera goes live), after the character was
// placed for the frame. Reads GameData.Player, Radius, Preset, CameraStaff and the CameraSettings speeds;
// writes CameraStaff.CameraTransform's local position and rotation.
class CameraFixSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_configuration);
    }
    void Run() override;

private:
    GameData* _gameData = nullptr;
    Configuration* _configuration = nullptr;
};

// Objects marked SyncToPlayerRotation take the character's world rotation every frame, in every state.
class SyncToPlayerRotationSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_filter);
    }
    void Run() override;

private:
    GameData* _gameData = nullptr;
    ecs::Filter<ecs::Inc<TransformRef, SyncToPlayerRotation>>* _filter = nullptr;
};

}  // namespace game
