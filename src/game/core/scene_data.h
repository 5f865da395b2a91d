#pragma once
// SceneData: the designer's anchors of one level scene. The level generator may move them at load.
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace game {

class SceneData final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(SceneData)

    engine::Ref<engine::Transform> StartPosition;   // the character starts here; |Y| is the start radius
    engine::Ref<engine::Transform> FinishPosition;  // passing its Z while Playing starts the finale
    bool ProceduralGeneration = false;              // build the track from segment templates
    engine::Asset* SegmentAsset = nullptr;          // SegmentAsset: the generation parameters
    engine::Ref<engine::Transform> FinalPoint;      // where the finale is placed
    bool Invulnerable = false;                      // nothing loses the run (stress and benchmark tracks)

    void Reflect(engine::Reflector& r) override {
        r("StartPosition", StartPosition);
        r("FinishPosition", FinishPosition);
        r("ProceduralGeneration", ProceduralGeneration);
        r("SegmentAsset", SegmentAsset);
        r("FinalPoint", FinalPoint);
        r("Invulnerable", Invulnerable);
    }
};

}  // namespace game
