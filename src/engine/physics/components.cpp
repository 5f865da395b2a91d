// Collider and Rigidbody components: designer fields, shapes and the body's run-time calls.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace engine {

// ---- Collider ----

Collider::Collider() = default;

// _module is set only while a module knows this collider; unregistering here keeps the module from
// holding a pointer to a destroyed object.
Collider::~Collider() {
    if (_module) _module->Unregister(*this);
}

// With no current module the collider stays unregistered, and this method does not try again until
// the next enable.
void Collider::OnEnable() {
    if (PhysicsModule* m = PhysicsModule::Current()) m->Register(*this);
}

void Collider::OnDisable() {
    if (_module) _module->Unregister(*this);
}

void Collider::OnDestroy() {
    if (_module) _module->Unregister(*this);
}

// Const, yet it can make the module carry out its pending work. Without a module it simply returns
// the stored pointer.
Rigidbody* Collider::GetAttachedRigidbody() const {
    // A collider enabled this frame is placed on its body at the next sync; answer as that will.
    if (_module && _pending) _module->ResolvePending();
    return _body;
}

void Collider::Reflect(Reflector& r) {
    r("IsTrigger", IsTrigger);
    r("Center", Center);
}

namespace {
// Bullet shapes misbehave at zero size; a designer's 0 means "as thin as possible".
constexpr float kMinExtent = 1e-4f;
// The sign is dropped as well: -2 becomes 2, and 0 becomes 0.0001.
float Positive(float v) { return std::max(std::abs(v), kMinExtent); }
}  // namespace

void BoxCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("Size", Size);
}

// Bullet takes half extents, so Size (2, 4, 6) becomes (1, 2, 3). As in the other MakeShape
// methods, the object's scale is left out; Measure deals with it.
std::unique_ptr<btCollisionShape> BoxCollider::MakeShape() const {
    return std::make_unique<btBoxShape>(btVector3(Positive(Size.x) / 2, Positive(Size.y) / 2, Positive(Size.z) / 2));
}

// Each Measure writes the scaled size to `out` and returns the scaling that brings the shape from
// MakeShape to that same size. A box can stretch on each axis separately, so its scale is returned
// unchanged.
glm::vec3 BoxCollider::Measure(const glm::vec3& scale, WorldShape& out) const {
    out.Type = WorldShape::Kind::Box;
    out.Half = glm::vec3(Positive(Size.x), Positive(Size.y), Positive(Size.z)) * 0.5f * scale;
    return scale;
}

void SphereCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("Radius", Radius);
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape() const {
    return std::make_unique<btSphereShape>(Positive(Radius));
}

// A sphere has to stay round, so the largest axis wins: Radius 0.5 under scale (1, 2, 3) gives
// radius 1.5 and scaling (3, 3, 3).
glm::vec3 SphereCollider::Measure(const glm::vec3& scale, WorldShape& out) const {
    const float s = std::max({scale.x, scale.y, scale.z});
    out.Type = WorldShape::Kind::Sphere;
    out.Half = glm::vec3(Positive(Radius) * s, 0.0f, 0.0f);
    return glm::vec3(s);
}

void CapsuleCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("Radius", Radius);
    r("Height", Height);
    r("Direction", Direction);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape() const {
    const float radius = Positive(Radius);
    // Height includes both round caps, while Bullet wants only the straight part between their
    // centres: Height 2 with Radius 0.5 leaves 1. A Height below twice the radius gives 0, which
    // is a sphere.
    const float straight = std::max(std::abs(Height) - 2 * radius, 0.0f);
    switch (Direction) {
        case engine::Axis::X:
            return std::make_unique<btCapsuleShapeX>(radius, straight);
        case engine::Axis::Z:
            return std::make_unique<btCapsuleShapeZ>(radius, straight);
        case engine::Axis::Y:
            break;
    }
    // Bullet's plain capsule lies along Y.
    return std::make_unique<btCapsuleShape>(radius, straight);
}

// Length follows the scale along Direction, and the radius the larger of the other two. Along Y
// with scale (1, 2, 3), Radius 0.5 and Height 2: hs is 2 and rs is 3, so Half is (1.5, 1, 0) and
// the scaling (3, 2, 3). Indexing by Direction relies on X, Y and Z being 0, 1 and 2.
glm::vec3 CapsuleCollider::Measure(const glm::vec3& scale, WorldShape& out) const {
    const int d = static_cast<int>(Direction);
    const float hs = scale[d];
    const float rs = std::max(scale[(d + 1) % 3], scale[(d + 2) % 3]);
    const float radius = Positive(Radius);
    const float straight = std::max(std::abs(Height) - 2 * radius, 0.0f);
    out.Type = WorldShape::Kind::Capsule;
    out.Half = glm::vec3(radius * rs, straight * 0.5f * hs, 0.0f);
    // The capsule's long axis is reported in AxisZ whatever Direction is, so the caller has to
    // fill in the axes of `out` beforehand. Direction Z needs no change.
    if (Direction == engine::Axis::X)
        out.AxisZ = out.AxisX;
    else if (Direction == engine::Axis::Y)
        out.AxisZ = out.AxisY;
    glm::vec3 scaling(rs);
    scaling[d] = hs;
    return scaling;
}

void CylinderCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("Radius", Radius);
    r("Height", Height);
}

// Always along Z, and unlike the capsule's, Height is simply the full length, halved for Bullet.
std::unique_ptr<btCollisionShape> CylinderCollider::MakeShape() const {
    const float radius = Positive(Radius);
    return std::make_unique<btCylinderShapeZ>(btVector3(radius, radius, Positive(Height) / 2));
}

// Radius 1 and Height 4 under scale (2, 3, 0.5) give Half (3, 1, 0): the larger of x and y keeps
// the cross-section round.
glm::vec3 CylinderCollider::Measure(const glm::vec3& scale, WorldShape& out) const {
    const float rs = std::max(scale.x, scale.y);
    out.Type = WorldShape::Kind::Cylinder;
    out.Half = glm::vec3(Positive(Radius) * rs, Positive(Height) * 0.5f * scale.z, 0.0f);
    return glm::vec3(rs, rs, scale.z);
}

// ---- Rigidbody ----

// Room for the colliders of a usual body from the start: a pooled body (a bullet) first gets its
// collider when it is first launched, in the middle of play.
Rigidbody::Rigidbody() { _colliders.reserve(4); }

Rigidbody::~Rigidbody() {
    if (_module) _module->Unregister(*this);
}

void Rigidbody::OnEnable() {
    if (PhysicsModule* m = PhysicsModule::Current()) m->Register(*this);
}

void Rigidbody::OnDisable() {
    if (_module) _module->Unregister(*this);
}

void Rigidbody::OnDestroy() {
    if (_module) _module->Unregister(*this);
}

// These are plain fields; a change reaches Bullet when Apply next finds it different from the
// applied value.
void Rigidbody::Reflect(Reflector& r) {
    r("Mass", Mass);
    r("IsKinematic", IsKinematic);
    r("UseGravity", UseGravity);
}

// Brings the Bullet body in line with the public fields and returns whether it is in the Bullet
// world. The setters call it first, so they act on up-to-date mass, gravity and kinematic state.
bool Rigidbody::Apply() {
    if (!_module) return false;
    if (_pending) _module->ResolvePending();
    if (!_body) return false;
    if (IsKinematic != _appliedKinematic) {
        // Remembered so that a body outside the world is not added by a mere change of kind.
        const bool wasIn = _inBullet;
        // Bullet sorts bodies into static, kinematic and dynamic when they are added.
        if (wasIn) PhysicsAccess::RemoveFromWorld(*this);
        int flags = _body->getCollisionFlags();
        if (IsKinematic) {
            _body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            _body->setLinearVelocity(btVector3(0, 0, 0));
            _body->setAngularVelocity(btVector3(0, 0, 0));
            // Game code moves a kinematic body, so it must not fall asleep, or Bullet could miss
            // the movement.
            _body->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            _body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            // Forced because Bullet's ordinary setActivationState will not leave
            // DISABLE_DEACTIVATION.
            _body->forceActivationState(ACTIVE_TAG);
            _body->setDeactivationTime(0);
        }
        _appliedKinematic = IsKinematic;
        // Mass first: Bullet files a body as static or moving by its flags when it is added.
        PhysicsAccess::UpdateMass(*this);
        if (wasIn) PhysicsAccess::AddToWorld(*this);
    }
    if (Mass != _appliedMass) PhysicsAccess::UpdateMass(*this);
    if (UseGravity != _appliedGravity) {
        _appliedGravity = UseGravity;
        if (UseGravity) {
            // The flag and the value go together: Bullet gives a body the world's gravity when it
            // is added unless this flag is set, so a zero gravity alone would be overwritten.
            _body->setFlags(_body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            _body->setGravity(ToBt(Physics::Gravity));
        } else {
            _body->setFlags(_body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            _body->setGravity(btVector3(0, 0, 0));
        }
    }
    return _inBullet;
}

// Reads the body as it stands, without Apply; zero while there is no body.
glm::vec3 Rigidbody::Velocity() const { return _body ? ToGlm(_body->getLinearVelocity()) : glm::vec3(0.0f); }

glm::vec3 Rigidbody::AngularVelocity() const { return _body ? ToGlm(_body->getAngularVelocity()) : glm::vec3(0.0f); }

void Rigidbody::SetVelocity(const glm::vec3& v) {
    // Apply runs even for a kinematic body, so changed fields still take effect. For a body
    // outside the world the velocity is dropped, not kept for later.
    if (!Apply() || IsKinematic) return;
    _body->setLinearVelocity(ToBt(v));
    // Setting a velocity does not wake a sleeping body, and Bullet would not move it.
    _body->activate(true);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    if (!Apply() || IsKinematic) return;
    _body->setAngularVelocity(ToBt(w));
    _body->activate(true);
}

void Rigidbody::AddForce(const glm::vec3& v, ForceMode mode) {
    if (!Apply() || IsKinematic) return;
    const btVector3 bv = ToBt(v);
    // For a body of mass 2 and v = 10: Acceleration applies a force of 20, Impulse adds 5 to the
    // speed, and VelocityChange adds 10 whatever the mass. The two force modes act over the next
    // simulation step, the other two at once.
    switch (mode) {
        case ForceMode::Force:
            _body->applyCentralForce(bv);
            break;
        case ForceMode::Acceleration:
            _body->applyCentralForce(bv * _body->getMass());
            break;
        case ForceMode::Impulse:
            _body->applyCentralImpulse(bv);
            break;
        case ForceMode::VelocityChange:
            _body->setLinearVelocity(_body->getLinearVelocity() + bv);
            break;
    }
    _body->activate(true);
}

void Rigidbody::Sleep() {
    if (!_body) return;
    _body->setLinearVelocity(btVector3(0, 0, 0));
    _body->setAngularVelocity(btVector3(0, 0, 0));
    _body->clearForces();
    // Tests the applied value, which is what Bullet currently has: a kinematic body has to keep
    // DISABLE_DEACTIVATION.
    if (!_appliedKinematic) _body->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (Apply() && !IsKinematic) _body->activate(true);
}

bool Rigidbody::IsSleeping() const { return _body && _body->getActivationState() == ISLAND_SLEEPING; }

}  // namespace engine
