#include "engine/anim/anim_module.h"

#include "engine/anim/clip.h"
#include "engine/anim/curve.h"
#include "engine/anim/timeline.h"
#include "engine/anim/tween.h"
#include "engine/anim/virtual_camera.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"
#include "engine/render/components.h"
#include "engine/render/material.h"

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

namespace {
// Colour keys tint a renderer through its property block: no material copy, so it still batches.
bool TintRenderer(SceneObject& o, const glm::vec4& color) {
    auto* r = o.GetComponent<MeshRenderer>();
    if (!r) return false;
    MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    block.SetColor("_BaseColor", color);
    r->SetPropertyBlock(block);
    return true;
}
}  // namespace

void RegisterAnimTypes() {
    TimelineOperations::AddColorHandler(&TintRenderer);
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
