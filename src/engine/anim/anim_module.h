#pragma once
// The animation module: tweens advance and the camera brain poses the main camera once a frame in
// LateFrame (step 4), after routines, in game time.
#include "engine/core/runtime.h"

namespace engine {

class AnimModule final : public RuntimeModule {
public:
    static AnimModule& Instance();
    void LateFrame() override;
    void BeforeSceneUnload(Scene&) override;
};

// Registers the component types (TimelinePlayer, Animator, ClipPlayer, VirtualCamera) and asset
// types (AnimationCurve, AnimationClip, AnimatorController, Timeline).
void RegisterAnimTypes();

}  // namespace engine
