#pragma once
// Tweens of transforms, advanced in game time once a frame (step 4, after routines: AnimModule's
// LateFrame). A tween holds its transform by Ref: when the transform is destroyed mid-tween the tween
// ends silently, without its completion callback. Every tween lands exactly on its end value in the
// frame its duration runs out, whatever the frame times were.
//
//     Tween::PunchScale(button.GetTransform(), {0.2f, 0.2f, 0}, 0.3f, 10, 1, &curve);
//     Tween::LocalJump(skin, target, height, 1, 2.0f, [] { ... landed ... });
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/anim/curve.h"
#include "engine/core/object.h"

namespace engine {

class Transform;

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(uint64_t id) : _id(id) {}
    // Stops the tween where it is; with complete = true it jumps to its end and calls its callback.
    void Kill(bool complete = false) const;
    bool IsActive() const;
    uint64_t Id() const { return _id; }
    explicit operator bool() const { return _id != 0; }

private:
    uint64_t _id = 0;
};

class Tween {
public:
    // The scale swings around its value at the start by up to `punch` and settles back on it.
    // `vibrato`: number of swings over the duration (at least 1). `elasticity` 0..1: how far the swings
    // go past the rest value to the other side (1: as far as the punch itself, 0: never past it).
    // `ease` maps normalised time 0..1 to 0..1 (nullptr: linear).
    static TweenHandle PunchScale(Transform& t, const glm::vec3& punch, float duration, int vibrato = 10,
                                  float elasticity = 1, const AnimationCurve* ease = nullptr);
    // Moves the local position to `target` in `hops` arcs of `height` along local Y, ending exactly on
    // target; `onComplete` runs once it has landed.
    static TweenHandle LocalJump(Transform& t, const glm::vec3& target, float height, int hops, float duration,
                                 std::function<void()> onComplete = nullptr);
    // Moves the local position in a straight line (the press feedback of a control, camera moves).
    static TweenHandle LocalMove(Transform& t, const glm::vec3& target, float duration,
                                 const AnimationCurve* ease = nullptr, std::function<void()> onComplete = nullptr);

    // Kills every tween on this transform.
    static void KillAll(const Transform& t, bool complete = false);
    static size_t ActiveCount();

    // Advances every tween by `dt` seconds (AnimModule calls it with Time::Delta()).
    static void Step(float dt);
    static void Clear();
};

}  // namespace engine
