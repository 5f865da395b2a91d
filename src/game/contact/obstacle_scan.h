#pragma once
// The obstacle scan: the character is not stopped by physics, so every frame of a run three square
// grids of parallel rays look ahead of it and to its sides.
//
// - Something blocking ahead loses the run (one ChangeStateEvent Lose per frame, however many rays
//   meet it).
// - Every other hit writes GameData.CanRotate: false for something blocking at a side, true for a
//   coin or gate anywhere. The last such hit of the frame decides, in casting order: ahead, right,
//   left; within a grid column by column, and within a column from the lowest row.
// - A coin or multiplier gate touched by any ray gets Collect; it never blocks.
//
// Blocking: an ObstacleView on the hit object or an ancestor, a Collectable (a live cube) on it or an
// ancestor, and anything else the rays can hit (enemies, crates, bare walls). Coins and gates count
// only when the collider is on their own object; a coin under an obstacle is part of the obstacle.
//
// Runs before the steering, so CanRotate is fresh when the steering reads it, and sees the transforms
// as they were placed last frame. Casts 3 n^2 single-hit rays (n = ForwardRaysAmount) and allocates
// nothing. Outside Playing it casts nothing and leaves CanRotate as it was.
#include <glm/vec3.hpp>

#include "ecs/systems.h"
#include "engine/physics/physics.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"

namespace game {

namespace Helper {

// How the scan reads one hit: blocking or not, and the coin or gate it touched (never blocking).
// The built-in player judges the track with the same function, so it sees what the scan sees.
struct ScanHit {
    bool Blocking = true;
    const CylinderObject* Pickup = nullptr;
};
ScanHit ClassifyScanHit(const engine::RaycastHit& hit);

}  // namespace Helper

class RaycastCollisionAnalyzeSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_filter);
        in(_world);
        in(_gameData);
        in(_configuration);
    }
    void Run() override;

    // One grid: raysAmount x raysAmount rays of length `distance` along `direction`, from a square of
    // half side `diff` centred on `center` and spanned by the unit axes `vertical` (columns) and
    // `horizontal` (rows), `step` apart, edges and corners included. Cast column by column along
    // `horizontal`, and within a column from the lowest row along `vertical`. One ray per row is one
    // ray from the centre; none (0 or less) casts nothing.
    void Raycast(const glm::vec3& center, const glm::vec3& vertical, float diff, const glm::vec3& horizontal,
                 const glm::vec3& direction, float distance, int raysAmount, float step);

    // Whether the hit object blocks the character (ClassifyScanHit); collects a coin or gate that
    // was touched.
    bool AnalyzeCollision(const engine::RaycastHit& hitInfo);

private:
    ecs::Filter<ecs::Inc<PlayerRef, Polar>>* _filter = nullptr;
    ecs::World* _world = nullptr;
    GameData* _gameData = nullptr;
    Configuration* _configuration = nullptr;
    bool _lossPosted = false;  // within one Run
};

}  // namespace game
