#include "game/presentation/character_animation.h"

#include <algorithm>

namespace game {

void AnimatorAnimationData::Reflect(engine::Reflector& r) {
    r("Animator", Animator);
    r("SurfBool", SurfBool);
    r("RunningBool", RunningBool);
    r("WinTrigger", WinTrigger);
    r("DeathTrigger", DeathTrigger);
    r("JumpTrigger", JumpTrigger);
    r("LandingTime", LandingTime);
    r("JumpTriggerEnd", JumpTriggerEnd);
}

void AnimatorAnimationData::SetHasTaken(bool state) {
    if (engine::Animator* a = Animator.Get()) a->SetBool(SurfBool, state);
}

void AnimatorAnimationData::SetRunning(bool state) {
    if (engine::Animator* a = Animator.Get()) a->SetBool(RunningBool, state);
}

void AnimatorAnimationData::PlayWin() {
    if (engine::Animator* a = Animator.Get()) a->SetTrigger(WinTrigger);
}

void AnimatorAnimationData::PlayDeath() {
    if (engine::Animator* a = Animator.Get()) a->SetTrigger(DeathTrigger);
}

void AnimatorAnimationData::PlayJump(float jumpTime) {
    engine::Animator* a = Animator.Get();
    if (!a) return;
    a->SetTrigger(JumpTrigger);
    StartRoutine(Land(std::max(0.1f, jumpTime - LandingTime)), "Land");
}

engine::Routine AnimatorAnimationData::Land(float delay) {
    co_await engine::Seconds{delay};
    // The animator may have gone with a character swapped during the jump.
    if (engine::Animator* a = Animator.Get()) a->SetTrigger(JumpTriggerEnd);
}

}  // namespace game
