#pragma once
// Small motions designers put on scene objects: a gentle wobble, and a push that the scene gives to
// a rigid body and takes back. Neither touches the world of entities.
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics.h"

namespace game {

// Tilts its object a little about the local X and Z axes, circling with the game clock: with
// t = game time, s = sin(t * wobbleSpeed), c = cos(t * wobbleSpeed) and a = wobble, the local
// rotation's x becomes a * (s - 0.5 * a) and its z 2 * a * (c - a), while y is kept. w is set so the
// rotation stays a unit quaternion: kept as it was, the transform's normalising would shrink w a
// little every frame and the tilt would grow without end.
class Wobble final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(Wobble)

    float wobble = 0.01f;   // amplitude
    float wobbleSpeed = 3;  // radians per second

    void Reflect(engine::Reflector& r) override;
    void Update() override;
};

// A push the scene can give (Apply) and take back (Cancel): Force is added once as a force, acting
// over the next physics step, to the rigid body of the same object.
class AddForce final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(AddForce)

    glm::vec3 Force{0};  // world units

    void Reflect(engine::Reflector& r) override;
    // Finds the rigid body of its object.
    void Start() override;
    void Apply();
    void Cancel();

private:
    engine::Ref<engine::Rigidbody> _rigidbody;
};

}  // namespace game
