#include "game/motion/ground_probe.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <limits>
#include <optional>
#include <span>

#include "engine/core/time.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/polar.h"

namespace game {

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

namespace {

int CellOf(float z, float first, float cell, int cells) {
    const float at = (z - first) / cell;
    if (!(at > 0)) return 0;  // NaN too
    return at >= static_cast<float>(cells - 1) ? cells - 1 : static_cast<int>(at);
}

bool Overlap(const glm::vec3& alo, const glm::vec3& ahi, const glm::vec3& blo, const glm::vec3& bhi) {
    return alo.x <= bhi.x && ahi.x >= blo.x && alo.y <= bhi.y && ahi.y >= blo.y && alo.z <= bhi.z && ahi.z >= blo.z;
}

bool SameGrid(const GroundMemory& m, const ProbeGrid& g, std::uint32_t mask) {
    const ProbeGrid& h = m.Grid;
    return h.Count == g.Count && h.Step == g.Step && h.Length == g.Length && m.Mask == mask && h.Corner == g.Corner &&
           h.Forward == g.Forward && h.Right == g.Right && h.Down == g.Down;
}

// Whether the grid would be made from the same transform, Polar and settings as the remembered one.
bool SameInputs(const GroundMemory& m, const engine::Transform& t, const Polar& polar,
                const Configuration& configuration, std::uint32_t mask) {
    return m.Transform == &t && m.Version == t.Version() && m.Angle == polar.Angle && m.Radius == polar.Radius &&
           m.Z == polar.Z && m.Grid.Count == configuration.VerticalRaysAmount &&
           m.HalfSize == configuration.VerticalHalfSize && m.Distance == configuration.VerticalDistance &&
           m.Mask == mask;
}

}  // namespace

bool CubeGravitySystem::CollectChanges(std::uint32_t mask, std::uint64_t from, std::uint64_t to) {
    _changeCount = 0;
    _cellStart.fill(0);
    if (from == 0 || to < from || to - from > engine::Physics::ChangeJournalSize) return false;
    int entries = 0;
    for (std::uint64_t n = from; n < to; ++n) {
        const engine::Physics::Change* change = engine::Physics::GetChange(n);
        if (!change) return false;
        if (!(change->LayerBit & mask)) continue;
        if (_changeCount == MaxChanges) return false;
        _changes[static_cast<std::size_t>(_changeCount++)] = change;
        const int first = CellOf(change->Lo.z, FirstCellZ, Cell, Cells),
                  last = CellOf(change->Hi.z, FirstCellZ, Cell, Cells);
        entries += last - first + 1;
        if (entries > MaxInCells) return false;
        for (int c = first; c <= last; ++c) ++_cellStart[static_cast<std::size_t>(c) + 1];
    }
    // Counts into starts, then each change into the cells it reaches.
    for (std::size_t c = 1; c <= Cells; ++c)
        _cellStart[c] = static_cast<std::uint16_t>(_cellStart[c] + _cellStart[c - 1]);
    std::array<std::uint16_t, Cells>& fill = _cellFill;
    std::copy(_cellStart.begin(), _cellStart.end() - 1, fill.begin());
    for (int i = 0; i < _changeCount; ++i) {
        const engine::Physics::Change& change = *_changes[static_cast<std::size_t>(i)];
        const int last = CellOf(change.Hi.z, FirstCellZ, Cell, Cells);
        for (int c = CellOf(change.Lo.z, FirstCellZ, Cell, Cells); c <= last; ++c)
            _inCell[fill[static_cast<std::size_t>(c)]++] = static_cast<std::uint16_t>(i);
    }
    return true;
}

bool CubeGravitySystem::Touched(const GroundMemory& memory) const {
    const int first = CellOf(memory.Lo.z, FirstCellZ, Cell, Cells), last = CellOf(memory.Hi.z, FirstCellZ, Cell, Cells);
    if (_cellStart[static_cast<std::size_t>(first)] == _cellStart[static_cast<std::size_t>(last) + 1]) return false;
    const ProbeGrid& grid = memory.Grid;
    for (int c = first; c <= last; ++c)
        for (int k = _cellStart[static_cast<std::size_t>(c)]; k < _cellStart[static_cast<std::size_t>(c) + 1]; ++k) {
            const engine::Physics::Change& change = *_changes[_inCell[static_cast<std::size_t>(k)]];
            if (!Overlap(memory.Lo, memory.Hi, change.Lo, change.Hi)) continue;
            for (int r = 0; r < grid.Count; ++r)
                for (int f = 0; f < grid.Count; ++f) {
                    // The ray's own box first: most neighbours' boxes pass the grid's but miss each ray.
                    const glm::vec3 origin = grid.Origin(r, f), end = origin + grid.Down * grid.Length;
                    if (Overlap(glm::min(origin, end), glm::max(origin, end), change.Lo, change.Hi) &&
                        change.Reaches(origin, grid.Down, grid.Length))
                        return true;
                }
        }
    return false;
}

void CubeGravitySystem::Probe(const ProbeGrid& grid, const engine::Transform& self, std::uint32_t mask,
                              GroundMemory& memory) {
    memory.Grid = grid;
    memory.Mask = mask;
    memory.Highest = 0;
    memory.Missed = false;
    memory.Valid = true;
    memory.Lo = glm::vec3(std::numeric_limits<float>::infinity());
    memory.Hi = -memory.Lo;
    for (int r = 0; r < grid.Count; ++r)
        for (int f = 0; f < grid.Count; ++f) {
            const glm::vec3 origin = grid.Origin(r, f);
            const glm::vec3 end = origin + grid.Down * grid.Length;
            memory.Lo = glm::min(memory.Lo, glm::min(origin, end));
            memory.Hi = glm::max(memory.Hi, glm::max(origin, end));
            const int count = engine::Physics::RaycastNonAlloc(origin, grid.Down, grid.Length,
                                                               std::span<engine::RaycastHit>(_hits), mask);
            // In the order reported, not nearest first: the first hit that is not the object itself.
            std::optional<float> ground;
            for (int h = 0; h < std::min(count, MaxHits); ++h) {
                const engine::RaycastHit& hit = _hits[static_cast<std::size_t>(h)];
                if (hit.Transform == &self) continue;
                const float height = Helper::AxisDistance(hit.Point);
                if (!ground) {
                    ground = height;
                } else if (*ground != height) {
                    memory.Valid = false;
                    break;
                }
            }
            if (count >= MaxHits) memory.Valid = false;  // the query may have dropped some
            if (ground)
                memory.Highest = std::max(memory.Highest, std::max(0.0f, *ground));
            else
                memory.Missed = true;
        }
}

void CubeGravitySystem::Run() {
    const std::uint32_t mask = _configuration->CollisionMask;
    const std::uint64_t now = engine::Physics::ChangeCount();
    const bool known = CollectChanges(mask, _lastRun, now);
    for (auto i : *_filter) {
        engine::Transform* t = _filter->Get1(i).value.Get();
        if (!t) continue;
        Polar& polar = _filter->Get2(i);
        Gravitable& gravitable = _filter->Get3(i);
        // What each memory says still holds if it held at the last run and nothing it sees changed.
        for (GroundMemory& memory : gravitable.Ground) {
            memory.Valid = memory.Valid && known && memory.Seen == _lastRun && !Touched(memory);
            memory.Seen = now;
        }
        GroundMemory* found = nullptr;
        for (GroundMemory& memory : gravitable.Ground)
            if (memory.Valid && SameInputs(memory, *t, polar, *_configuration, mask)) found = &memory;
        if (!found) {
            const ProbeGrid grid =
                Helper::MakeProbeGrid(polar, t->Position(), t->Forward(), t->Right(), *_configuration, Lead);
            for (GroundMemory& memory : gravitable.Ground)
                if (memory.Valid && SameGrid(memory, grid, mask)) found = &memory;
            if (!found) {
                gravitable.NewestGround ^= 1u;
                found = &gravitable.Ground[gravitable.NewestGround];
                Probe(grid, *t, mask, *found);
                found->Seen = now;
            }
            // The grid found stands for these inputs from now on.
            found->Transform = t;
            found->Version = t->Version();
            found->Angle = polar.Angle;
            found->Radius = polar.Radius;
            found->Z = polar.Z;
            found->HalfSize = _configuration->VerticalHalfSize;
            found->Distance = _configuration->VerticalDistance;
        }
        const float fall = Helper::FallRadius(polar.Radius, *_configuration);
        const float sink = std::max(0.0f, fall);
        const bool onGround = !found->Missed || found->Highest > sink;
        const float radius = onGround ? found->Highest : sink;
        // Ground a float step either way is where the object already stands: rays cast from a
        // position one step off meet the same ground one step off, so writing it would move the object
        // (and its collider, waking every probe that sees it) back and forth for ever. A fall always
        // goes on, down to the axis itself.
        if (!onGround || std::abs(radius - polar.Radius) > SettleTolerance) polar.Radius = radius;
    }
    _lastRun = now;
}

}  // namespace game
