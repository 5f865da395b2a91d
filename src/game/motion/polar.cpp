#include "game/motion/polar.h"

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/services.h"
#include "game/core/scene_data.h"

namespace game {
namespace Helper {
namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kPi = 3.14159265f;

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
    const float a = polar.Angle * kDegToRad;
    return {polar.Radius * std::cos(a), polar.Radius * std::sin(a), polar.Z};
}

glm::quat UpAlong(const glm::vec3& outward, float fallbackAngle) {
    float x = outward.x, y = outward.y;
    if (x == 0 && y == 0) {
        const float a = fallbackAngle * kDegToRad;
        x = std::cos(a);
        y = std::sin(a);
    }
    // The shortest turn from +Y onto a direction in the XY plane is a turn about Z; measuring it with
    // atan2 gives one quaternion for every angle that names the same place (90, -270, 450).
    const float turn = std::atan2(y, x) - kPi / 2;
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

engine::Transform* TransformOf(const engine::RefBase& component) {
    auto* c = dynamic_cast<engine::Component*>(component.GetObject());
    return c ? &c->GetTransform() : nullptr;
}

}  // namespace Helper

void PolarToPositionSystem::Run() {
    for (auto i : *_player) {
        if (engine::Transform* t = Helper::TransformOf(_player->Get1(i).view))
            Helper::SetFromPolar(*t, _player->Get2(i));
    }
    for (auto i : *_gravitable) {
        if (engine::Transform* t = _gravitable->Get1(i).value.Get()) Helper::SetFromPolar(*t, _gravitable->Get2(i));
    }
}

}  // namespace game
