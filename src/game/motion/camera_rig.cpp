#include "game/motion/camera_rig.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/time.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/polar.h"
#include "game/motion/polar_to_position.h"

namespace game {

void CameraSettings::Reflect(engine::Reflector& r) {
    r("Presets", Presets);
    r("MoveSpeed", MoveSpeed);
    r("RotationSpeed", RotationSpeed);
    r("ClimbPreset", ClimbPreset);
    r("ClimbMoveSpeed", ClimbMoveSpeed);
}

void CameraSettings::AfterLoad(engine::Reflector& r) {
    if (Presets.empty()) r.Error(r.Pointer() + "/Presets", "needs at least one preset: the first is the one in force");
    if (ClimbPreset < -1 || ClimbPreset >= static_cast<int>(Presets.size()))
        r.Error(r.Pointer() + "/ClimbPreset",
                fmt::format("{} is not a preset: the table has {} (-1 keeps the finish line's pose)", ClimbPreset,
                            Presets.size()));
}

const CameraDesc* CameraSettings::Climb() const {
    if (ClimbPreset < 0 || ClimbPreset >= static_cast<int>(Presets.size())) return nullptr;
    return &Presets[static_cast<size_t>(ClimbPreset)];
}

namespace Helper {

glm::vec3 CameraTarget(const CameraDesc& preset, float surfaceRadius, float playerDistance) {
    return {preset.Offset.x, surfaceRadius + preset.Offset.y - playerDistance, preset.Offset.z};
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta) {
    const glm::vec3 delta = target - current;
    const float distance = glm::length(delta);
    if (distance <= maxDelta || distance == 0) return target;
    return current + delta * (maxDelta / distance);
}

glm::vec3 RotateTowards(const glm::vec3& current, const glm::vec3& target, float maxRadians, float maxLength) {
    constexpr float kTiny = 1e-6f;
    const float currentLength = glm::length(current);
    const float targetLength = glm::length(target);
    // Without a direction on one side there is nothing to turn; only the length can ease.
    if (currentLength < kTiny || targetLength < kTiny) return MoveTowards(current, target, maxLength);

    const glm::vec3 from = current / currentLength;
    const glm::vec3 to = target / targetLength;
    const float angle = std::acos(std::clamp(glm::dot(from, to), -1.0f, 1.0f));
    glm::vec3 direction = to;
    if (angle > maxRadians) {
        glm::vec3 axis = glm::cross(from, to);
        if (glm::length(axis) < kTiny) {
            // Opposite directions: every perpendicular is a shortest way; take a fixed one.
            axis = glm::cross(from, std::abs(from.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
        }
        direction = glm::angleAxis(maxRadians, glm::normalize(axis)) * from;
    }
    const float length = currentLength + std::clamp(targetLength - currentLength, -maxLength, maxLength);
    return direction * length;
}

constexpr float kWrapTolerance = 1e-3f;

glm::vec3 WrapDegrees(const glm::vec3& degrees) {
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        const float d = WrapAngle360(degrees[i]);
        // Noise just below a whole turn (a settled camera reporting -0.00001) is 0: read as 359.99999 it
        // would point the angle vector the other way round and swing the camera.
        out[i] = d >= 360.0f - kWrapTolerance ? 0.0f : d;
    }
    return out;
}

glm::vec3 EulerDegrees(const glm::quat& rotation) { return WrapDegrees(glm::degrees(glm::eulerAngles(rotation))); }

glm::vec3 EulerDegreesNear(const glm::quat& rotation, const glm::vec3& target) {
    auto nearTarget = [&target](glm::vec3 degrees) {
        for (int i = 0; i < 3; ++i) degrees[i] += 360.0f * std::round((target[i] - degrees[i]) / 360.0f);
        return degrees;
    };
    const glm::vec3 e = glm::degrees(glm::eulerAngles(rotation));
    const glm::vec3 first = nearTarget(e);
    const glm::vec3 second = nearTarget({e.x + 180.0f, 180.0f - e.y, e.z + 180.0f});
    return glm::distance(first, target) <= glm::distance(second, target) ? first : second;
}

}  // namespace Helper

void CameraFixSystem::Run() {
    // On the finish staircase the camera rises with the character and looks down on the stairs and
    // the zone ahead, until the jump hands the view to the finish cameras.
    const bool climbing = _gameData->State == States::FinalAnimation && !engine::CameraBrain::Live();
    if (_gameData->State != States::Playing && !climbing) return;
    const auto* settings = dynamic_cast<const CameraSettings*>(_configuration->CameraSettings);
    if (!settings) return;
    const CameraDesc* preset = climbing ? settings->Climb() : _gameData->Preset;
    CameraStaff* staff = _gameData->CameraStaff.Get();
    engine::Transform* camera = staff ? staff->CameraTransform.Get() : nullptr;
    const engine::Transform* player = Helper::TransformOf(_gameData->Player);
    if (!preset || !camera || !player) return;

    const glm::vec3 p = player->Position();
    const float distance = std::sqrt(p.x * p.x + p.y * p.y);
    const float dt = engine::Time::Delta();
    const float moveStep = (climbing ? settings->ClimbMoveSpeed : settings->MoveSpeed) * dt;

    const glm::vec3 target = climbing ? preset->Offset : Helper::CameraTarget(*preset, _gameData->Radius, distance);
    camera->SetLocalPosition(Helper::MoveTowards(camera->LocalPosition(), target, moveStep));

    // The angle vector eases towards the preset's as written, from the camera's rotation read the
    // way nearest to it. Read any other way (the engine's yaw stays within +-90 degrees, its angles
    // within one turn), a preset such as (27, 150, 0) or -10 would be chased round from an equal
    // rotation written otherwise, and the camera would never settle.
    const glm::vec3 angles = Helper::RotateTowards(Helper::EulerDegreesNear(camera->LocalRotation(), preset->Rotation),
                                                   preset->Rotation, settings->RotationSpeed * dt, moveStep);
    camera->SetLocalRotation(glm::quat(glm::radians(angles)));
}

void SyncToPlayerRotationSystem::Run() {
    const engine::Transform* player = Helper::TransformOf(_gameData->Player);
    if (!player) return;
    const glm::quat rotation = player->Rotation();
    for (auto i : *_filter) {
        if (engine::Transform* t = _filter->Get1(i).value.Get()) t->SetRotation(rotation);
    }
}

}  // namespace game
