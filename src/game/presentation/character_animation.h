#pragma once
// Character animation drivers: the five operations the systems call on a character (AnimationData)
// turned into one character's own animation commands.
//
// AnimatorAnimationData sets parameters of the character's state-machine animator by name. The
// names are set on each character template and must match its animator controller. A template
// without an animator ignores every call.
//
// AlienAnimationData cross-fades named clips on the clip player of its own object: "idleCasual",
// "angry" (running), "smile" (win), "death", and, for the scene to bind, "jawn", "scout" and "hit".
// It has no jump clip: its final jump is carried by the figure's movement alone.
#include <string>

#include "engine/anim/clip.h"
#include "engine/core/type_registry.h"
#include "engine/routine/routine.h"
#include "game/core/cylinder_object.h"

namespace game {

class AnimatorAnimationData final : public AnimationData {
public:
    SPINSHOT_COMPONENT(AnimatorAnimationData)

    engine::Ref<engine::Animator> Animator;
    std::string SurfBool;     // bool: riding on cubes
    std::string RunningBool;  // bool: running
    std::string WinTrigger;
    std::string DeathTrigger;
    std::string JumpTrigger;
    float LandingTime = 0.2f;  // seconds before the end of a jump at which the landing starts
    std::string JumpTriggerEnd = "JumpEnd";

    void Reflect(engine::Reflector& r) override;

    void SetHasTaken(bool state) override;
    void SetRunning(bool state) override;
    void PlayWin() override;
    void PlayDeath() override;
    // Fires the jump trigger now and the landing trigger max(0.1, jumpTime - LandingTime) seconds of
    // game time later.
    void PlayJump(float jumpTime) override;

private:
    engine::Routine Land(float delay);
};

class AlienAnimationData final : public AnimationData {
public:
    SPINSHOT_COMPONENT(AlienAnimationData)

    engine::Ref<engine::SceneObject> Trail;  // shown while the alien runs

    // Clip names the alien's clip player must hold.
    static constexpr const char* Idle = "idleCasual";
    static constexpr const char* Angry = "angry";
    static constexpr const char* Smile = "smile";
    static constexpr const char* Death = "death";
    static constexpr const char* Jawn = "jawn";
    static constexpr const char* Scout = "scout";
    static constexpr const char* Hit = "hit";
    static constexpr float HitFade = 0.2f;  // seconds; every other cross-fade takes the player's default

    void Reflect(engine::Reflector& r) override;
    // Finds the clip player of its object and strikes the idle pose at once.
    void Start() override;

    // Running shows the trail and an angry face; stopping hides the trail and idles.
    void SetRunning(bool state) override;
    void PlayWin() override;
    void PlayDeath() override;

    // For the scene to bind (controls, animation events, timelines); no system calls them.
    void DoIdle();
    void DoJawn();
    void DoAngry();
    void DoScout();
    void DoHit();

private:
    // With the clip player's default fade, or `fade` seconds when given.
    void CrossFade(const char* clip, float fade = -1);
    engine::Ref<engine::ClipPlayer> _animation;
};

}  // namespace game
