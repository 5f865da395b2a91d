#include "game/motion/ground_probe.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "engine/core/time.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/polar.h"

namespace game {

glm::vec3 ProbeGrid::Origin(int i, int j) const {
    return Corner + Forward * (static_cast<float>(j) * Step) + Right * (static_cast<float>(i) * Step);
}

namespace Helper {

ProbeGrid MakeProbeGrid(const Polar& polar, const glm::vec3& position, const glm::vec3& forward, const glm::vec3& right,
                        const Configuration& configuration, float lead) {
    ProbeGrid grid;
    const glm::vec3 at = FromPolar(polar);
    float x = at.x, y = at.y;
    if (x == 0 && y == 0) {
        // On the axis (an object that sank all the way) the angle still says which way is down.
        const float a = glm::radians(polar.Angle);
        x = std::cos(a);
        y = std::sin(a);
    }
    const float length = std::sqrt(x * x + y * y);
    grid.Down = glm::vec3(-x / length, -y / length, 0);
    grid.Forward = forward;
    grid.Right = right;
    grid.Count = configuration.VerticalRaysAmount;

    const float halfSize = configuration.VerticalHalfSize;
    const float depth = configuration.VerticalDistance;
    grid.Length = depth + lead;
    grid.Corner = position - grid.Down * (depth / 2) - grid.Down * lead;
    if (grid.Count >= 2) {
        grid.Step = (halfSize + halfSize) / static_cast<float>(grid.Count - 1);
        grid.Corner -= forward * halfSize + right * halfSize;
    }
    return grid;
}

float FallRadius(float radius, const Configuration& configuration) {
    return radius - configuration.Gravity * engine::Time::SmoothDelta();
}

float AxisDistance(const glm::vec3& point) { return std::sqrt(point.x * point.x + point.y * point.y); }

}  // namespace Helper

namespace {

// Collect on the entity of a coin or gate whose own object the ray met; false for anything else.
bool CollectPickup(const engine::SceneObject& object) {
    const CylinderObject* pickup = Helper::PickupOn(object);
    if (!pickup) return false;
    if (pickup->Entity.IsAlive()) pickup->Entity.Get<Collect>();
    return true;
}

// Rests every entity of the filter at the highest ground its probe grid finds, never below the axis.
// `ray(origin, grid, transform)` casts one ray of the grid and answers the axis distance of the
// ground it met, or nothing, which counts as the fall radius.
template <class Filter, class Ray>
void RestOnGround(Filter& filter, const Configuration& configuration, float lead, Ray ray) {
    for (auto i : filter) {
        engine::Transform* t = filter.Get1(i).value.Get();
        if (!t) continue;
        Polar& polar = filter.Get2(i);
        const ProbeGrid grid =
            Helper::MakeProbeGrid(polar, t->Position(), t->Forward(), t->Right(), configuration, lead);
        const float fall = Helper::FallRadius(polar.Radius, configuration);
        float best = 0;
        for (int r = 0; r < grid.Count; ++r)
            for (int f = 0; f < grid.Count; ++f)
                best = std::max(best, std::max(0.0f, ray(grid.Origin(r, f), grid, *t).value_or(fall)));
        polar.Radius = best;
    }
}

}  // namespace

void PlayerGravitySystem::Run() {
    const std::uint32_t mask = _configuration->CollisionMask;
    RestOnGround(*_filter, *_configuration, Lead,
                 [&](const glm::vec3& origin, const ProbeGrid& grid, const engine::Transform&) -> std::optional<float> {
                     if (auto hit = engine::Physics::Raycast(origin, grid.Down, grid.Length, mask)) {
                         if (!hit->Collider || !CollectPickup(hit->Collider->GetSceneObject()))
                             return Helper::AxisDistance(hit->Point);
                     }
                     return std::nullopt;
                 });
}

void CubeGravitySystem::Run() {
    const std::uint32_t mask = _configuration->CollisionMask;
    RestOnGround(
        *_filter, *_configuration, Lead,
        [&](const glm::vec3& origin, const ProbeGrid& grid, const engine::Transform& t) -> std::optional<float> {
            const int count = engine::Physics::RaycastNonAlloc(origin, grid.Down, grid.Length,
                                                               std::span<engine::RaycastHit>(_hits), mask);
            // In the order reported, not nearest first: the first hit that is not the object itself.
            for (int h = 0; h < std::min(count, MaxHits); ++h) {
                if (_hits[static_cast<std::size_t>(h)].Transform == &t) continue;
                return Helper::AxisDistance(_hits[static_cast<std::size_t>(h)].Point);
            }
            return std::nullopt;
        });
}

}  // namespace game
