/*
 * Turns the calls made on a character into animation commands, through one of two drivers. One
 * sets bools and triggers on a state-machine animator, under names held in its reflected fields;
 * the other cross-fades fixed clips and switches a trail object on and off. References are
 * resolved again on each call, so a call whose target is gone does nothing. The alien's clip
 * player is found in Start.
 */
#include "game/presentation/character_animation.h"

#include <algorithm>

namespace game {

// ---- AnimatorAnimationData ----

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
    // The floor keeps the landing trigger behind the jump trigger: with LandingTime 0.2 a jump of
    // 1 second waits 0.8, while one of 0.25 would leave 0.05 and waits 0.1.
    StartRoutine(Land(std::max(0.1f, jumpTime - LandingTime)), "Land");
}

engine::Routine AnimatorAnimationData::Land(float delay) {
    co_await engine::Seconds{delay};
    // The animator may have gone with a character swapped during the jump.
    if (engine::Animator* a = Animator.Get()) a->SetTrigger(JumpTriggerEnd);
}

// ---- AlienAnimationData ----

void AlienAnimationData::Reflect(engine::Reflector& r) { r("Trail", Trail); }

void AlienAnimationData::Start() {
    _animation = GetSceneObject().GetComponent<engine::ClipPlayer>();
    if (engine::ClipPlayer* player = _animation.Get()) player->Play(Idle);
}

void AlienAnimationData::CrossFade(const char* clip, float fade) {
    // Before its Start, or without a clip player, the alien has nothing to animate.
    engine::ClipPlayer* player = _animation.Get();
    if (!player) return;
    // Negative stands for "no fade given"; 0 is passed on as a real fade time.
    if (fade < 0)
        player->CrossFade(clip);
    else
        player->CrossFade(clip, fade);
}

void AlienAnimationData::SetRunning(bool state) {
    if (engine::SceneObject* trail = Trail.Get()) trail->SetActive(state);
    CrossFade(state ? Angry : Idle);
}

void AlienAnimationData::PlayWin() {
    CrossFade(Smile);
    if (engine::SceneObject* trail = Trail.Get()) trail->SetActive(false);
}

// Unlike a win, death leaves the trail as it was.
void AlienAnimationData::PlayDeath() { CrossFade(Death); }

void AlienAnimationData::DoIdle() { CrossFade(Idle); }
void AlienAnimationData::DoJawn() { CrossFade(Jawn); }
void AlienAnimationData::DoAngry() { CrossFade(Angry); }
void AlienAnimationData::DoScout() { CrossFade(Scout); }
void AlienAnimationData::DoHit() { CrossFade(Hit, HitFade); }

}  // namespace game
