/*
 * Rewrites an object's local rotation from the game clock at each update, and pushes a rigid body
 * with a force or its opposite. Start must find the body before Apply or Cancel can reach it.
 */
#include "game/presentation/wobble.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"

namespace game {

void Wobble::Reflect(engine::Reflector& r) {
    r("wobble", wobble);
    r("wobbleSpeed", wobbleSpeed);
}

void Wobble::Update() {
    const float t = static_cast<float>(engine::Time::GameTime());
    const float s = std::sin(t * wobbleSpeed), c = std::cos(t * wobbleSpeed), a = wobble;
    engine::Transform& transform = GetTransform();
    glm::quat q = transform.LocalRotation();
    q.x = a * (s - 0.5f * a);
    q.z = 2 * a * (c - a);
    const float w2 = 1 - q.x * q.x - q.y * q.y - q.z * q.z;
    // A large wobble can take w2 below zero, where sqrt would give NaN. The sign of w is kept: x =
    // 0.6 with y and z 0 gives 0.8 or -0.8.
    q.w = std::copysign(std::sqrt(std::max(0.0f, w2)), q.w);
    transform.SetLocalRotation(q);
}

void AddForce::Reflect(engine::Reflector& r) { r("Force", Force); }

void AddForce::Start() { _rigidbody = GetSceneObject().GetComponent<engine::Rigidbody>(); }

void AddForce::Apply() {
    if (engine::Rigidbody* body = _rigidbody.Get()) body->AddForce(Force, engine::ForceMode::Force);
}

void AddForce::Cancel() {
    if (engine::Rigidbody* body = _rigidbody.Get()) body->AddForce(-Force, engine::ForceMode::Force);
}

}  // namespace game
