#include "game/autoplay/lane_rays.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/contact/falls_and_hits.h"
#include "game/contact/obstacle_scan.h"

namespace game {
namespace {

constexpr glm::vec3 kForward{0, 0, 1};

glm::vec3 Outward(float degrees) {
    const float a = glm::radians(degrees);
    return {std::cos(a), std::sin(a), 0};
}

float Farthest(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = glm::abs(a - b);
    return std::max({d.x, d.y, d.z});
}

// A collider that kept its kind and stayed within `tolerance` of where and how large it was.
bool Unmoved(const engine::Physics::Change& change, float tolerance) {
    if (!change.HadBefore || !change.HasAfter) return false;
    const engine::WorldShape &a = change.Before, b = change.After();
    return a.Type == b.Type && Farthest(a.Centre, b.Centre) <= tolerance && Farthest(a.Half, b.Half) <= tolerance &&
           Farthest(a.AxisX, b.AxisX) <= tolerance && Farthest(a.AxisY, b.AxisY) <= tolerance &&
           Farthest(a.AxisZ, b.AxisZ) <= tolerance;
}

// The share (0..1) of the extra reach of one ray, spread over the rays so that a quiet track does
// not see all of them run out in the same frame.
float Spread(int lane, int height) {
    constexpr int kSteps = 16;
    return static_cast<float>((lane * AutoplayLaneRays::RaysPerLane + height) * 7 % kSteps) / (kSteps - 1);
}

int Modulo(int value, int count) {
    const int m = value % count;
    return m < 0 ? m + count : m;
}

}  // namespace

void AutoplayLaneRays::Reset() {
    for (auto& lane : _records)
        for (Record& record : lane) record.Valid = false;
    _looked = false;
}

bool AutoplayLaneRays::Answer(const Record& record, const Eye& eye, float& free) {
    if (!record.Valid || !(std::abs(record.Radius - eye.Radius) <= RadiusSlack)) return false;
    const float from = eye.Z - Behind;
    for (int h = 0; h < record.Count; ++h) {
        const float z = record.HitZ[static_cast<std::size_t>(h)];
        if (z < from) continue;  // run past: a ray from here starts beyond it, or inside it
        free = std::min(Distance, z - eye.Z);
        return true;
    }
    if (record.Reach < eye.Z + Distance) return false;
    free = Distance;
    return true;
}

void AutoplayLaneRays::Cast(const Eye& eye, int lane, int height, Record& record) {
    const glm::vec3 origin = Outward(LaneAngle(lane)) * (eye.Radius + Heights[static_cast<std::size_t>(height)]) +
                             glm::vec3(0, 0, eye.Z - Behind);
    const float length = Distance + Behind + Reach * (0.5f + 0.5f * Spread(lane, height));
    // One query for both kinds of hit: solid colliders of the blocking layers, and triggers of the
    // layers that can sense the character.
    const int count = engine::Physics::RaycastNonAlloc(origin, kForward, length, std::span(_hits),
                                                       eye.BlockMask | eye.SenseMask, engine::QueryTriggers::Collide);
    ++_casts;
    record.Valid = true;
    record.Radius = eye.Radius;
    record.Reach = origin.z + length;
    record.Count = 0;
    const int reported = std::min(count, MaxHits);
    float farthest = 0;
    for (int i = 0; i < reported; ++i) {
        const engine::RaycastHit& hit = _hits[static_cast<std::size_t>(i)];
        farthest = std::max(farthest, hit.Distance);
        if (!hit.Collider) continue;
        const std::uint32_t layer = 1u << static_cast<unsigned>(hit.Collider->Layer());
        const bool ends = hit.Collider->IsTrigger
                              ? (layer & eye.SenseMask) && hit.Collider->GetSceneObject().GetComponent<DeathDetector>()
                              : (layer & eye.BlockMask) && Helper::ClassifyScanHit(hit).Blocking;
        if (!ends) continue;
        // Into the kept hits, nearest first; past KeptHits the farthest falls off, and what the
        // record knows ends at the nearest hit it let go.
        const float z = origin.z + hit.Distance;
        if (record.Count == KeptHits) {
            const float farthestKept = record.HitZ[KeptHits - 1];
            record.Reach = std::min(record.Reach, std::max(z, farthestKept));
            if (z >= farthestKept) continue;
            --record.Count;  // the farthest kept falls off
        }
        int at = record.Count++;
        for (; at > 0 && record.HitZ[static_cast<std::size_t>(at - 1)] > z; --at)
            record.HitZ[static_cast<std::size_t>(at)] = record.HitZ[static_cast<std::size_t>(at - 1)];
        record.HitZ[static_cast<std::size_t>(at)] = z;
    }
    // A full array holds the nearest hits: beyond its farthest one there may be more.
    if (count >= MaxHits) record.Reach = std::min(record.Reach, origin.z + farthest);
}

void AutoplayLaneRays::Forget(const engine::Physics::Change& change, const Eye& eye) {
    if (!(change.LayerBit & (eye.BlockMask | eye.SenseMask))) return;
    if (change.Hi.z < eye.Z - Behind || change.Lo.z > eye.Z + Distance + Behind + Reach) return;
    if (Unmoved(change, Jitter)) return;

    // Only rays in the ring of heights the rays run at, and within the angles the change spans, can
    // meet it.
    const glm::vec2 lo(change.Lo), hi(change.Hi);
    const float nearest = glm::length(glm::clamp(glm::vec2(0.0f), lo, hi));
    const float farthest = glm::length(glm::max(glm::abs(lo), glm::abs(hi)));
    if (farthest < eye.Radius + Heights.front() - RadiusSlack || nearest > eye.Radius + Heights.back() + RadiusSlack)
        return;
    int first = 0, last = Lanes - 1;
    if (nearest > 0) {
        // The box lies to one side of the axis, so it spans less than half a turn round it.
        const glm::vec2 centre = (lo + hi) * 0.5f;
        const float middle = glm::degrees(std::atan2(centre.y, centre.x));
        float below = 0, above = 0;
        for (const glm::vec2 corner : {lo, hi, glm::vec2(lo.x, hi.y), glm::vec2(hi.x, lo.y)}) {
            float delta = glm::degrees(std::atan2(corner.y, corner.x)) - middle;
            delta -= 360.0f * std::round(delta / 360.0f);
            below = std::min(below, delta);
            above = std::max(above, delta);
        }
        first = static_cast<int>(std::floor((middle + below + 180.0f) / LaneStep));
        last = static_cast<int>(std::ceil((middle + above + 180.0f) / LaneStep));
    }
    for (int l = first; l <= last; ++l) {
        const int lane = Modulo(l, Lanes);
        const glm::vec3 out = Outward(LaneAngle(lane));
        for (int h = 0; h < RaysPerLane; ++h) {
            Record& record = _records[static_cast<std::size_t>(lane)][static_cast<std::size_t>(h)];
            if (!record.Valid || change.Lo.z > record.Reach) continue;
            const glm::vec3 origin =
                out * (record.Radius + Heights[static_cast<std::size_t>(h)]) + glm::vec3(0, 0, eye.Z - Behind);
            if (change.Reaches(origin, kForward, record.Reach - origin.z)) record.Valid = false;
        }
    }
}

void AutoplayLaneRays::ForgetChanged(const Eye& eye) {
    const std::uint64_t now = engine::Physics::ChangeCount();
    bool lost = !_looked || now < _seen || now - _seen > engine::Physics::ChangeJournalSize;
    for (std::uint64_t n = _seen; !lost && n < now; ++n) {
        if (const engine::Physics::Change* change = engine::Physics::GetChange(n))
            Forget(*change, eye);
        else
            lost = true;
    }
    if (lost) Reset();
    _looked = true;
    _seen = now;
}

void AutoplayLaneRays::Look(const Eye& eye, std::span<float, Lanes> free) {
    ForgetChanged(eye);
    for (int lane = 0; lane < Lanes; ++lane) {
        float nearest = Distance;
        for (int h = 0; h < RaysPerLane; ++h) {
            Record& record = _records[static_cast<std::size_t>(lane)][static_cast<std::size_t>(h)];
            float d = Distance;
            if (!Answer(record, eye, d)) {
                Cast(eye, lane, h, record);
                // A cast whose hits filled the array and left nothing known this far counts as free,
                // as a single look always did; it is cast again next frame.
                if (!Answer(record, eye, d)) d = Distance;
            }
            nearest = std::min(nearest, d);
        }
        free[static_cast<std::size_t>(lane)] = nearest;
    }
}

}  // namespace game
