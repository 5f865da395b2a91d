#include "game/core/polar.h"

#include <cmath>
#include <cstring>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/services.h"
#include "game/core/scene_data.h"

namespace game {
namespace Helper {
namespace {

// The Radius of a Segment (the level generator's piece root) on this object or an ancestor, read by
// its field name so that the cylinder code does not depend on the generator.
bool SegmentRadius(const engine::Transform& transform, float& radius) {
    for (const engine::Transform* t = &transform; t; t = t->Parent()) {
        for (const auto& component : t->GetSceneObject().Components()) {
            if (std::strcmp(component->TypeName(), "Segment") != 0) continue;
            nlohmann::json fields;
            engine::ReflectContext context;
            engine::Reflector saver(engine::Reflector::Mode::Save, fields, context);
            component->Reflect(saver);
            auto it = fields.find("Radius");
            if (it == fields.end() || !it->is_number()) return false;
            radius = it->get<float>();
            return true;
        }
    }
    return false;
}

}  // namespace

glm::vec3 FromPolar(const Polar& polar) {
    const float a = glm::radians(polar.Angle);
    return {polar.Radius * std::cos(a), polar.Radius * std::sin(a), polar.Z};
}

Polar ToPolar(const glm::vec3& position) {
    return Polar{glm::degrees(std::atan2(position.y, position.x)),
                 std::sqrt(position.x * position.x + position.y * position.y), position.z};
}

float WrapAngle360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    // A tiny negative remainder rounds up to a whole turn when 360 is added; that is 0 again.
    return d >= 360.0f ? 0.0f : d;
}

float WrapAngle180(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

glm::quat UpAlong(const glm::vec3& outward, float fallbackAngle) {
    float x = outward.x, y = outward.y;
    if (x == 0 && y == 0) {
        const float a = glm::radians(fallbackAngle);
        x = std::cos(a);
        y = std::sin(a);
    }
    // The shortest turn from +Y onto a direction in the XY plane is a turn about Z; measuring it with
    // atan2 gives one quaternion for every angle that names the same place (90, -270, 450).
    const float turn = std::atan2(y, x) - glm::half_pi<float>();
    return glm::angleAxis(turn, glm::vec3(0, 0, 1));
}

void SetFromPolar(engine::Transform& transform, const Polar& polar) {
    const glm::vec3 position = FromPolar(polar);
    transform.SetPositionAndRotation(position, UpAlong({position.x, position.y, 0}, polar.Angle));
}

float SurfaceRadius(const engine::Transform& transform) {
    float radius = 0;
    if (SegmentRadius(transform, radius)) return radius;
    const SceneData* sceneData = engine::Services::Get<SceneData>();
    if (!sceneData || !sceneData->StartPosition) return 0;
    const glm::vec3 start = sceneData->StartPosition->Position();
    return std::sqrt(start.x * start.x + start.y * start.y);
}

void SnapToGrid(engine::Transform& transform) {
    const glm::vec3 p = transform.Position();
    const glm::vec3 v(p.x, p.y, 0);
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // On the axis there is no "outward" to snap along; any choice would be a guess.
    if (length == 0) return;
    const float r = SurfaceRadius(transform);
    transform.SetPositionAndRotation(glm::vec3(0, 0, p.z) + v * (r / length), UpAlong(v, 0));
}

}  // namespace Helper

}  // namespace game
