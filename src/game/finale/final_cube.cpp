/*
 * Plays a stair's appearance: StartAnimation poses the first frame and starts the Appear routine,
 * which waits, runs the callback and plays the timeline. OnFinish spawns the landing effect.
 */
#include "game/finale/final_cube.h"

#include "engine/core/services.h"
#include "game/core/configuration.h"
#include "game/core/effect_cache.h"

namespace game {

void FinalCube::Reflect(engine::Reflector& r) { r("Timeline", Timeline); }

void FinalCube::StartAnimation(float delay, std::function<void()> onStart) {
    if (engine::TimelinePlayer* timeline = Timeline.Get()) {
        timeline->SetTime(0);
        timeline->Evaluate();
    }
    StartRoutine(Appear(delay, std::move(onStart)), "Appear");
}

engine::Routine FinalCube::Appear(float delay, std::function<void()> onStart) {
    // By-value parameters live in the coroutine's frame, so the callback survives this wait.
    co_await engine::Seconds{delay};
    // Runs even when the cube has no timeline.
    if (onStart) onStart();
    if (engine::TimelinePlayer* timeline = Timeline.Get()) timeline->Play();
}

void FinalCube::OnFinish() {
    const Configuration* configuration = engine::Services::Get<Configuration>();
    if (!configuration) return;
    const engine::Transform& t = GetTransform();
    Helper::SpawnCached(configuration->FinalCubeEffect, t.Position(), t.Rotation());
}

}  // namespace game
