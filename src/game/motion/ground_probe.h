#pragma once
// Ground probes: nothing on the track is moved by physics; instead each frame a small square grid of
// rays, cast straight towards the cylinder's axis, finds the ground under an object's footprint and
// sets its Polar.Radius. An object stands on the highest ground under any ray; where some ray finds
// none it sinks at Configuration.Gravity units per second (a speed, not an acceleration), never below
// ground another ray found and never below the axis.
//
// The character passes through both systems every frame: first its tall probe (rays from 10 units
// above its feet, which also collects the coins and gates they touch), then the short general probe,
// whose result is the one that stands.
#include <array>
#include <glm/vec3.hpp>

#include "ecs/systems.h"
#include "engine/physics/physics.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"

namespace game {

namespace Helper {

// The probe grid of Configuration's Vertical* values for an entity at `polar` whose transform has
// these world position and axes. A grid of one ray per row casts a single ray from the centre of
// the footprint (the grid's step would divide by zero); at the axis itself "down" is read from the
// angle, so a sunken object keeps probing along its own direction.
ProbeGrid MakeProbeGrid(const Polar& polar, const glm::vec3& position, const glm::vec3& forward, const glm::vec3& right,
                        const Configuration& configuration, float lead);

// R - Gravity x smoothed frame time: where an object sinks to this frame where ground is missing.
float FallRadius(float radius, const Configuration& configuration);

// Distance of a point from the cylinder's axis.
float AxisDistance(const glm::vec3& point);

}  // namespace Helper

// The character's probe (rays from 10 units above its feet) in every state. A ray that meets a coin or
// a multiplier gate collects it (Collect on its entity) and does not count as ground.
// Reads: TransformRef, Polar, Gravitable, PlayerRef; Configuration.Vertical*, Gravity, CollisionMask.
// Writes: Polar.Radius; Collect on touched coins and gates.
class PlayerGravitySystem final : public ecs::IRunSystem {
public:
    static constexpr float Lead = 10;

    void Inject(ecs::Injector& in) override {
        in(_configuration);
        in(_filter);
    }
    void Run() override;

private:
    Configuration* _configuration = nullptr;
    ecs::Filter<ecs::Inc<TransformRef, Polar, Gravitable, PlayerRef>>* _filter = nullptr;
};

// The general probe (rays from 0.5 above the object) for every Gravitable entity, the character
// included, in every state. The object's own collider does not hold it up.
//
// Most of a track rests, so the probe remembers what its last two grids met (Gravitable.Ground):
// an entity whose grid comes out as one of them, where no collider of the probe's layers has come,
// gone, moved or changed size within the box round its rays since, meets the same ground, and no
// ray is cast; only the fall of a ray that met nothing is worked out again. A change that none of
// its rays meets, before or after (the object's own box, which holds where they start; a neighbour
// beside them), does not count. A grid with a ray that met
// two different heights is cast again every frame: which one counts follows the order the query
// reports them in, which a rebuild of the physics index may change.
// Reads: TransformRef, Polar, Gravitable; Configuration.Vertical*, Gravity, CollisionMask.
// Writes: Polar.Radius, Gravitable.Ground.
class CubeGravitySystem final : public ecs::IRunSystem {
public:
    static constexpr float Lead = 0.5f;
    static constexpr int MaxHits = 10;
    // Ground this close to an object's radius (units) leaves the radius as it is: the object rests.
    // Far below anything a player sees or a fall covers in a frame; far above float rounding at the
    // cylinder's scale.
    static constexpr float SettleTolerance = 1e-5f;
    // Changes of colliders in one frame that the probe looks at one by one; past this every entity
    // probes again (a level being built, a crowd of colliders let go at once).
    static constexpr int MaxChanges = 2048;

    void Inject(ecs::Injector& in) override {
        in(_configuration);
        in(_filter);
    }
    void Run() override;

private:
    // The changes since the last run within the probe's layers, into _changes and _cells; false when
    // there are too many or they are no longer known, so nothing remembered can be trusted.
    bool CollectChanges(std::uint32_t mask, std::uint64_t from, std::uint64_t to);
    // Whether a change collected this run reaches a ray of the remembered grid.
    bool Touched(const GroundMemory& memory) const;
    // Casts the grid and remembers what it met.
    void Probe(const ProbeGrid& grid, const engine::Transform& self, std::uint32_t mask, GroundMemory& memory);

    Configuration* _configuration = nullptr;
    ecs::Filter<ecs::Inc<TransformRef, Polar, Gravitable>>* _filter = nullptr;
    // Reused by every ray of every entity; a query that fills it drops the further hits.
    std::array<engine::RaycastHit, MaxHits> _hits{};

    std::uint64_t _lastRun = 0;  // the physics change count at the start of the last run
    int _changeCount = 0;
    std::array<const engine::Physics::Change*, MaxChanges> _changes{};
    // The changes collected this run by the stretch of the axis (Cell units of Z each) they reach:
    // those of cell c are _inCell[_cellStart[c]] to _inCell[_cellStart[c + 1] - 1].
    static constexpr float Cell = 2.0f;
    static constexpr int Cells = 4096;
    static constexpr float FirstCellZ = -256.0f;
    static constexpr int MaxInCells = 4 * MaxChanges;
    std::array<std::uint16_t, Cells + 1> _cellStart{};
    std::array<std::uint16_t, MaxInCells> _inCell{};
    std::array<std::uint16_t, Cells> _cellFill{};  // scratch of CollectChanges
};

}  // namespace game
