#pragma once
// GenerateLevelSystem: puts a level's track together at load from segment templates, when its scene
// asks for it (SceneData.ProceduralGeneration): a start piece at the origin, a second piece, middle
// pieces until their length reaches SegmentAsset.TargetLogicalLength, each turned round the axis by a
// random walk of AngleStep turns, and an end piece. Then the scene's anchors (player start, finish
// line, final point) and the cylinder's radius point at the pieces placed.
//
// Runs once, in the init pass, right after InitializeSystem and before the character is spawned.
// Draws from the engine's shared random generator: a new layout on every load unless the run is
// seeded (--seed).
#include <glm/vec3.hpp>
#include <vector>

#include "ecs/systems.h"
#include "engine/core/object_tree.h"
#include "game/core/game_data.h"
#include "game/core/scene_data.h"
#include "game/levelgen/segment.h"

namespace game {

class GenerateLevelSystem final : public ecs::IInitSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_sceneData);
        in(_gameData);
    }
    void Init() override;

    // Places a copy of `segment` with its origin at `lastSegmentPosition`, unturned, into `instance`;
    // returns where the copy's EndPoint is (read before any turn is given to the copy).
    static glm::vec3 CreateSegment(const engine::Template& segment, const glm::vec3& lastSegmentPosition,
                                   Segment*& instance);

    // The middle pool, copied from the asset when generation starts.
    std::vector<engine::Template*> CachedSegments;

private:
    SceneData* _sceneData = nullptr;
    GameData* _gameData = nullptr;
};

}  // namespace game
