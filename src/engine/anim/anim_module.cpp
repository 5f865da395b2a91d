#include "engine/anim/anim_module.h"

#include "engine/anim/clip.h"
#include "engine/anim/curve.h"
#include "engine/anim/timeline.h"
#include "engine/anim/tween.h"
#include "engine/anim/virtual_camera.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"

namespace engine {

AnimModule& AnimModule::Instance() {
    static AnimModule m;
    return m;
}

void AnimModule::LateFrame() {
    Tween::Step(Time::Delta());
    CameraBrain::Update(Time::Delta());
}

void AnimModule::BeforeSceneUnload(Scene&) {
    // Tweens on objects of the leaving scene would end quietly anyway; this frees them at once.
    Tween::Step(0);
}

void RegisterAnimTypes() {
    TypeRegistry::RegisterComponent<TimelinePlayer>("TimelinePlayer");
    TypeRegistry::RegisterComponent<Animator>("Animator");
    TypeRegistry::RegisterComponent<ClipPlayer>("ClipPlayer");
    TypeRegistry::RegisterComponent<VirtualCamera>("VirtualCamera");
    TypeRegistry::RegisterAsset<AnimationCurve>("AnimationCurve");
    TypeRegistry::RegisterAsset<AnimationClip>("AnimationClip");
    TypeRegistry::RegisterAsset<AnimatorController>("AnimatorController");
    TypeRegistry::RegisterAsset<TimelineAsset>("Timeline");
}

}  // namespace engine
