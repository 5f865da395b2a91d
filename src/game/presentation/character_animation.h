#pragma once
// Character animation drivers: the five operations the systems call on a character (AnimationData)
// turned into one character's own animation commands.
//
// AnimatorAnimationData sets parameters of the character's state-machine animator by name. The
// names are set on each character template and must match its animator controller. A template
// without an animator ignores every call.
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

}  // namespace game
