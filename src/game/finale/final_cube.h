#pragma once
// FinalCube: one cube of the final staircase. The finale places a copy of
// Configuration.FinalCubeTemplate per stair and starts its appearance after a delay, so the staircase
// builds itself cube by cube in front of the character.
#include <functional>

#include "engine/anim/timeline.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/routine/routine.h"

namespace game {

class FinalCube final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(FinalCube)

    engine::Ref<engine::TimelinePlayer> Timeline;  // the cube's appearance

    void Reflect(engine::Reflector& r) override;

    // Shows the first frame of the appearance at once (the cube waits hidden or small, as its
    // timeline begins), then after `delay` seconds of game time calls `onStart` (when given) and
    // plays the appearance.
    void StartAnimation(float delay, std::function<void()> onStart = nullptr);

    // Spawns Configuration.FinalCubeEffect at the cube through the effect cache. The cube's timeline
    // calls it (an event key "FinalCube.OnFinish"), at the moment the cube lands in its place.
    void OnFinish();

private:
    engine::Routine Appear(float delay, std::function<void()> onStart);
};

}  // namespace game
