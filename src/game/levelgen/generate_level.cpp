/*
 * Builds a level as a chain of segment copies along Z: a random start piece, a random second
 * piece, middle pieces up to the target length, then a random end piece. Each copy is placed at
 * the joint the previous one returned. The start piece can replace StartPosition and the end piece
 * FinishPosition and the final point; the radius is measured from the start afterwards.
 */
#include "game/levelgen/generate_level.h"

#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/core/random_pick.h"

namespace game {

namespace {

const glm::quat kNoTurn{1, 0, 0, 0};

const char* NameOf(const engine::Template& t) { return t.Root ? t.Root->Name.c_str() : t.AssetName.c_str(); }

}  // namespace

// Returns the joint for the next piece. Without a root or an EndPoint that is the position passed
// in, so the next piece lands on the same spot. A copy that lacks an EndPoint stays in the scene,
// and instance may still point to its Segment.
glm::vec3 GenerateLevelSystem::CreateSegment(const engine::Template& segment, const glm::vec3& lastSegmentPosition,
                                             Segment*& instance) {
    instance = nullptr;
    if (!segment.Root) return lastSegmentPosition;
    engine::SceneObject& copy = engine::Instantiate(segment, lastSegmentPosition, kNoTurn);
    instance = copy.GetComponent<Segment>();
    const engine::Transform* end = instance ? instance->EndPoint.Get() : nullptr;
    if (!end) {
        engine::Log::Error("GenerateLevelSystem: segment template {} has no Segment with an EndPoint", NameOf(segment));
        return lastSegmentPosition;
    }
    return end->Position();
}

void GenerateLevelSystem::Init() {
    if (!_sceneData->ProceduralGeneration) return;
    const auto* asset = dynamic_cast<const SegmentAsset*>(_sceneData->SegmentAsset);
    // The asset check refuses a generated level without a segment asset or with an empty list.
    if (!asset || asset->StartSegments.empty() || asset->EndSegments.empty() ||
        asset->PossibleSecondsSegments.empty()) {
        engine::Log::Error("GenerateLevelSystem: the level asks for generation but has no usable SegmentAsset");
        return;
    }
    const engine::Template* start = Helper::Random(asset->StartSegments);
    const engine::Template* end = Helper::Random(asset->EndSegments);
    CachedSegments.insert(CachedSegments.end(), asset->Segments.begin(), asset->Segments.end());
    float change = asset->ChangeDirectionProbabilityIncreaseOnFail;

    // One line for the designers: the pieces in order, the middle ones with their turn.
    std::string layout = NameOf(*start);
    Segment* placed = nullptr;
    glm::vec3 joint = CreateSegment(*start, {0, 0, 0}, placed);
    if (placed && placed->PlayerStart) _sceneData->StartPosition = placed->PlayerStart;
    const engine::Template* second = Helper::Random(asset->PossibleSecondsSegments);
    layout += fmt::format(" {}@{:.0f}", NameOf(*second), joint.z);
    joint = CreateSegment(*second, joint, placed);

    if (asset->TargetLogicalLength >= 1 && !CachedSegments.empty()) {
        float length = 0, angle = 0;
        int direction = 0;
        while (true) {
            const engine::Template* pick = Helper::Random(CachedSegments);
            const glm::vec3 next = CreateSegment(*pick, joint, placed);
            const float pieceLength = next.z - joint.z;
            // A piece without an EndPoint also ends up here with length 0. Going on could repeat
            // for ever, so the middle part stops and the end piece still follows.
            if (pieceLength <= 0) {
                engine::Log::Error("Segment has zero length: {}", NameOf(*pick));
                joint = next;
                break;
            }
            if (engine::Random::Value() < change) {
                if (direction == 0)
                    direction = engine::Random::Value() > 0.5f ? -1 : 1;
                else
                    direction = -direction;
            } else {
                change += asset->ChangeDirectionProbabilityIncreaseOnFail;
            }
            // Drawn after the turn choice and may cancel it: the piece keeps the angle reached so
            // far, and the next change picks a side afresh.
            if (engine::Random::Value() < asset->DontRotateProbability) direction = 0;
            // The angle adds up over the pieces: with a step of 30, directions 1, 1, 0, -1 give
            // 30, 60, 60, 30.
            angle += asset->AngleStep * static_cast<float>(direction);
            if (placed) placed->GetTransform().SetRotation(glm::angleAxis(glm::radians(angle), glm::vec3(0, 0, 1)));
            layout += fmt::format(" {}@{:.0f}/{:.0f}", NameOf(*pick), joint.z, angle);
            length += pieceLength;
            joint = next;
            // Tested after placing, so the length may overshoot: with a target of 100, pieces of
            // 30 stop at four, 120 in all.
            if (!(length < static_cast<float>(asset->TargetLogicalLength))) break;
        }
    }

    layout += fmt::format(" {}@{:.0f}", NameOf(*end), joint.z);
    engine::Log::Info("GenerateLevelSystem: {}", layout);
    CreateSegment(*end, joint, placed);
    if (placed) {
        if (placed->PlayerFinish) _sceneData->FinishPosition = placed->PlayerFinish;
        if (placed->EndPoint) _gameData->FinalPoint = placed->EndPoint;
    }
    if (const engine::Transform* player = _sceneData->StartPosition.Get()) {
        const glm::vec3 at = player->Position();
        // Distance from the Z axis, so Z is left out: a start at (3, 4, 10) gives 5.
        _gameData->Radius = glm::length(glm::vec2(at.x, at.y));
    }
}

}  // namespace game
