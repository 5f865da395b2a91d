#pragma once
// Segments: the pieces a generated level is put together from. A segment template is a scene object
// with a stretch of track and everything placed on it; its origin is its joint with the piece before,
// on the cylinder's axis, and its EndPoint lies further along +Z, where the next piece joins.
// SegmentAsset names the candidates for each place in a level and how the track turns.
#include <vector>

#include "engine/core/object.h"
#include "engine/core/object_tree.h"
#include "engine/core/reflect.h"
#include "engine/core/type_registry.h"

namespace game {

class Segment final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(Segment)

    engine::Ref<engine::Transform> StartPoint;    // where the piece begins
    engine::Ref<engine::Transform> EndPoint;      // where the next piece joins; the end piece's: the final point
    float Radius = 2;                             // the piece's radius round the axis (for editing tools)
    engine::Ref<engine::Transform> PlayerStart;   // the start piece's: where the character starts
    engine::Ref<engine::Transform> PlayerFinish;  // the end piece's: the finish line

    void Reflect(engine::Reflector& r) override;
};

// Designer asset (SceneData.SegmentAsset): the pieces of a generated level and its turns. Every list
// needs at least one template, which the asset check holds it to.
class SegmentAsset final : public engine::Asset {
public:
    std::vector<engine::Template*> StartSegments;            // one is the first piece
    std::vector<engine::Template*> EndSegments;              // one is the last piece
    std::vector<engine::Template*> PossibleSecondsSegments;  // one follows the start piece, never turned
    std::vector<engine::Template*> Segments;                 // the middle pieces, picked any number of times
    int TargetLogicalLength = 270;                           // units the middle pieces reach at least; <= 0: none
    float AngleStep = 0;                                     // degrees a middle piece turns from the one before
    // Both the first chance of a change of turn direction and what the chance grows by after each
    // middle piece without one.
    float ChangeDirectionProbabilityIncreaseOnFail = 0;
    float DontRotateProbability = 0.6f;  // chance per middle piece that the turning stops

    void Reflect(engine::Reflector& r) override;
    void AfterLoad(engine::Reflector& r) override;
};

}  // namespace game
