// The physics module: placing colliders and bodies in the Bullet world, the lazy transform sync,
// the fixed step with its write-back, and contact and trigger events.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/frame_stats.h"
#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace engine {
namespace {

PhysicsModule* g_current = nullptr;

uint64_t KeyOf(const Collider& c) { return (uint64_t{c.HandleSlot()} << 32) | c.HandleGeneration(); }

btTransform PoseOf(const Transform& t) { return btTransform(ToBt(t.Rotation()), ToBt(t.Position())); }

bool SamePose(const btTransform& a, const btTransform& b) {
    const float eps = 1e-6f;
    if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::abs(std::abs(qa.dot(qb)) - 1.0f) < 1e-7f;
}

}  // namespace

// Sets the collider's world shape from its transform; true when its axes or size changed too.
// A collider on a root object with no offset, as most cubes are, is placed from the transform's
// own values, with no matrix and no call; one that only moved keeps its axes and size. Both matter
// when hundreds of colliders move in one frame.
void PhysicsAccess::Turn(Collider& c, const glm::quat& rot, const glm::vec3& scale) {
    c._world.AxisX = rot * glm::vec3(1, 0, 0);
    c._world.AxisY = rot * glm::vec3(0, 1, 0);
    c._world.AxisZ = rot * glm::vec3(0, 0, 1);
    c._measuredScaling = c.Measure(scale, c._world);
    c._placedRotation = rot;
    c._placedScale = scale;
}

namespace {

struct Side {
    int Layer = 0;
    bool Trigger = false;
    bool Simulated = false;           // moved by the simulation (a dynamic body)
    const Rigidbody* Body = nullptr;  // the body this side belongs to
};

Side SideOf(const btBroadphaseProxy* p) {
    Side s;
    const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    if (o->getUserIndex() == static_cast<int>(Owner::Collider)) {
        const auto* c = static_cast<const Collider*>(o->getUserPointer());
        s.Layer = c->Layer();
        s.Trigger = c->IsTrigger;
        s.Body = PhysicsAccess::Body(*c);
    } else if (o->getUserIndex() == static_cast<int>(Owner::Body)) {
        const auto* b = static_cast<const Rigidbody*>(o->getUserPointer());
        s.Layer = b->GetSceneObject().Layer;
        s.Simulated = !o->isStaticOrKinematicObject();
        s.Body = b;
    }
    return s;
}

}  // namespace

bool LayerPairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    const Side sa = SideOf(a), sb = SideOf(b);
    if (sa.Body && sa.Body == sb.Body) return false;  // parts of one body never touch each other
    if (!(sa.Trigger || sb.Trigger || sa.Simulated || sb.Simulated)) return false;
    return Physics::LayersTouch(sa.Layer, sb.Layer);
}

// ---- PhysicsAccess: body bookkeeping ----

bool PhysicsAccess::Simulated(const Rigidbody& b) { return b._inBullet && !b._appliedKinematic; }

void PhysicsAccess::UpdateMass(Rigidbody& b) {
    btRigidBody& body = *b._body;
    b._appliedMass = b.Mass;
    // Bullet sweeps only convex bodies, so a body made of one collider at its origin is simulated
    // with that collider's own shape; the compound stays the record of its parts.
    btCollisionShape* shape = b._compound.get();
    if (b._colliders.size() == 1) {
        const btTransform& local = b._compound->getChildTransform(0);
        if (local.getOrigin().length2() < 1e-12f && std::abs(std::abs(local.getRotation().w()) - 1.0f) < 1e-7f)
            shape = b._compound->getChildShape(0);
    }
    if (body.getCollisionShape() != shape) {
        const bool wasIn = b._inBullet;
        if (wasIn) RemoveFromWorld(b);  // pairs cache per-shape algorithms: start them afresh
        body.setCollisionShape(shape);
        if (wasIn) AddToWorld(b);
    }
    if (b._appliedKinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
    } else {
        const float mass = b.Mass > 0 ? b.Mass : 1e-4f;
        btVector3 inertia(0, 0, 0);
        if (!b._colliders.empty()) shape->calculateLocalInertia(mass, inertia);
        if (inertia.isZero()) inertia.setValue(mass, mass, mass);
        body.setMassProps(mass, inertia);
    }
    body.updateInertiaTensor();
    // Sweep a body whose step could carry it past its own thickness: the sphere fits inside it.
    float smallest = 0;
    if (!b._colliders.empty()) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        smallest = std::min({half.x(), half.y(), half.z()});
    }
    body.setCcdMotionThreshold(smallest);
    body.setCcdSweptSphereRadius(smallest * 0.9f);
    if (b._inBullet && b._module) b._module->World().updateSingleAabb(&body);
}

void PhysicsAccess::AddToWorld(Rigidbody& b) {
    if (b._inBullet || !b._module) return;
    const int group = static_cast<int>(1u << (static_cast<unsigned>(b.GetSceneObject().Layer) & 31u));
    b._module->World().addRigidBody(b._body.get(), group, -1);
    b._inBullet = true;
}

void PhysicsAccess::RemoveFromWorld(Rigidbody& b) {
    if (!b._inBullet || !b._module) return;
    b._module->World().removeRigidBody(b._body.get());
    b._inBullet = false;
}

// ---- PhysicsModule ----

PhysicsModule::PhysicsModule()
    : _impl(std::make_unique<Impl>()), _statsSection(FrameStats::Section(typeid(PhysicsModule))) {
    Impl& w = *_impl;
    // Only moving objects need their boxes refreshed each step; moved statics are refreshed by Sync.
    w.World.setForceUpdateAllAabbs(false);
    w.World.getPairCache()->setOverlapFilterCallback(&w.Filter);
    w.AppliedGravity = Physics::Gravity;
    w.World.setGravity(ToBt(Physics::Gravity));
    // Room for the contacts of a busy step (a volley striking a wall of cubes, the pieces of what it
    // broke landing together), so the lists do not grow in the middle of a run.
    for (auto* list : {&w.Touching, &w.Scratch, &w.Started}) list->reserve(Impl::ReservedContacts);
    g_current = this;
}

PhysicsModule::~PhysicsModule() {
    Impl& w = *_impl;
    while (!w.Bodies.empty()) Unregister(*w.Bodies.back());
    while (!w.Colliders.empty()) Unregister(*w.Colliders.back());
    if (g_current == this) g_current = nullptr;
}

PhysicsModule* PhysicsModule::Current() { return g_current; }

btDiscreteDynamicsWorld& PhysicsModule::World() { return _impl->World; }

size_t PhysicsModule::ColliderCount() const { return _impl->Colliders.size(); }

void PhysicsModule::Register(Collider& c) {
    if (c._module) return;
    Impl& w = *_impl;
    c._module = this;
    c._slot = w.Colliders.size();
    w.Colliders.push_back(&c);
    w.ColliderTransforms.push_back({&c.GetTransform(), c.GetTransform().VersionSlot(), c.GetTransform().Version()});
    c._pending = true;
    w.PendingColliders.push_back(&c);
}

// Takes a collider out of Bullet (its own object, or its body's compound); it stays registered.
void PhysicsModule::ForgetStale(Collider& c) {
    if (!c._staleInBullet) return;
    std::erase(_impl->StaleColliders, &c);
    c._staleInBullet = false;
}

void PhysicsModule::Detach(Collider& c) {
    Impl& w = *_impl;
    ForgetStale(c);
    w.Index.Remove(c);
    if (c._object && c._object->getBroadphaseHandle()) w.World.removeCollisionObject(c._object.get());
    if (c._body && c._child >= 0) {
        Rigidbody& b = *c._body;
        const auto child = static_cast<size_t>(c._child);
        b._compound->removeChildShapeByIndex(c._child);
        b._compound->recalculateLocalAabb();
        // The compound moved its last child into the gap; mirror that.
        b._colliders[child] = b._colliders.back();
        b._colliders[child]->_child = c._child;
        b._colliders.pop_back();
        PhysicsAccess::UpdateMass(b);
    }
    c._body = nullptr;
    c._child = -1;
}

void PhysicsModule::Unregister(Collider& c) {
    if (c._module != this) return;
    Impl& w = *_impl;
    Detach(c);
    if (c._pending) {
        std::erase(w.PendingColliders, &c);
        c._pending = false;
    }
    Collider* last = w.Colliders.back();
    w.Index.MoveSlot(last->_slot, c._slot);
    w.Colliders[c._slot] = last;
    w.ColliderTransforms[c._slot] = w.ColliderTransforms.back();
    last->_slot = c._slot;
    w.Colliders.pop_back();
    w.ColliderTransforms.pop_back();
    c._module = nullptr;
}

void PhysicsModule::Register(Rigidbody& b) {
    if (b._module) return;
    Impl& w = *_impl;
    b._module = this;
    b._slot = w.Bodies.size();
    w.Bodies.push_back(&b);
    b._pending = true;
    w.PendingBodies.push_back(&b);
}

void PhysicsModule::Unregister(Rigidbody& b) {
    if (b._module != this) return;
    Impl& w = *_impl;
    PhysicsAccess::RemoveFromWorld(b);
    // Its colliders stay enabled: they find their new place (another body, or static) at the next
    // sync, unless they are disabled before it as well, as when the whole object goes inactive.
    while (!b._colliders.empty()) {
        Collider* c = b._colliders.back();
        b._compound->removeChildShapeByIndex(static_cast<int>(b._colliders.size() - 1));
        b._colliders.pop_back();
        w.Index.Remove(*c);
        c->_body = nullptr;
        c->_child = -1;
        if (!c->_pending) {
            c->_pending = true;
            w.PendingColliders.push_back(c);
        }
    }
    for (Collider* c : w.Colliders) {
        if (c->_body != &b) continue;  // triggers riding on this body
        if (c->_object && c->_object->getBroadphaseHandle()) w.World.removeCollisionObject(c->_object.get());
        w.Index.Remove(*c);
        c->_body = nullptr;
        if (!c->_pending) {
            c->_pending = true;
            w.PendingColliders.push_back(c);
        }
    }
    if (b._pending) {
        std::erase(w.PendingBodies, &b);
        b._pending = false;
    }
    if (b._staleInBullet) {
        std::erase(w.StaleBodies, &b);
        b._staleInBullet = false;
    }
    Rigidbody* last = w.Bodies.back();
    w.Bodies[b._slot] = last;
    last->_slot = b._slot;
    w.Bodies.pop_back();
    b._module = nullptr;
}

// Colliders in the subtree of `t` whose nearest body is now `b` move over to it.
void PhysicsModule::Adopt(Rigidbody& b, Transform& t) {
    for (auto& comp : t.GetSceneObject().Components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || c->_module != this || c->_pending || c->_body == &b || NearestBody(*c) != &b) continue;
        Detach(*c);
        c->_pending = true;
        _impl->PendingColliders.push_back(c);
    }
    for (Transform* child : t.Children()) Adopt(b, *child);
}

Rigidbody* PhysicsModule::NearestBody(const Collider& c) const {
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent())
        for (auto& comp : t->GetSceneObject().Components())
            if (auto* b = dynamic_cast<Rigidbody*>(comp.get()); b && b->_module == this && b->_body) return b;
    return nullptr;
}

// Room in every list for half as many colliders and bodies again as are registered, made when more
// come in than there is room for: a level's worth at its load, so those that come and go in play
// (bullets, pickups, effects, the remains of what was shot) fill room made then instead of growing
// a list in the middle of a run.
void PhysicsModule::MakeRoom() {
    Impl& w = *_impl;
    const auto room = [](size_t n) { return n + n / 2 + 64; };
    if (w.Colliders.size() + 16 > w.RoomForColliders) {
        w.RoomForColliders = room(w.Colliders.size());
        for (auto* list : {&w.Colliders, &w.StaleColliders, &w.PendingColliders}) list->reserve(w.RoomForColliders);
        w.ColliderTransforms.reserve(w.RoomForColliders);
        w.Index.Reserve(w.RoomForColliders);
    }
    if (w.Bodies.size() + 16 > w.RoomForBodies) {
        w.RoomForBodies = room(w.Bodies.size());
        for (auto* list : {&w.Bodies, &w.StaleBodies, &w.PendingBodies}) list->reserve(w.RoomForBodies);
    }
}

void PhysicsModule::ResolvePending() {
    Impl& w = *_impl;
    if (w.PendingBodies.empty() && w.PendingColliders.empty()) return;
    MakeRoom();
    for (size_t i = 0; i < w.PendingBodies.size(); ++i) {
        Rigidbody& b = *w.PendingBodies[i];
        b._pending = false;
        if (!b._body) {
            b._compound = std::make_unique<btCompoundShape>(false, 0);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b._compound.get(), btVector3(1, 1, 1));
            b._body = std::make_unique<btRigidBody>(info);
            b._body->setUserPointer(&b);
            b._body->setUserIndex(static_cast<int>(Owner::Body));
            b._appliedKinematic = false;
            b._appliedGravity = true;
        }
        const Transform& t = b.GetTransform();
        const btTransform pose = PoseOf(t);
        b._body->setWorldTransform(pose);
        b._body->setInterpolationWorldTransform(pose);
        b._body->setLinearVelocity(btVector3(0, 0, 0));
        b._body->setAngularVelocity(btVector3(0, 0, 0));
        b._body->clearForces();
        b._syncedPosition = t.Position();
        b._syncedRotation = t.Rotation();
        b._appliedMass = -1.0f;
        b.Apply();
        PhysicsAccess::AddToWorld(b);
        if (!b._appliedKinematic) b._body->forceActivationState(ACTIVE_TAG);
        Adopt(b, b.GetTransform());
    }
    w.PendingBodies.clear();

    for (size_t i = 0; i < w.PendingColliders.size(); ++i) {
        Collider& c = *w.PendingColliders[i];
        if (!c._pending) continue;
        c._pending = false;
        if (!c._shape) c._shape = c.MakeShape();
        Rigidbody* body = NearestBody(c);
        c._body = body;
        PhysicsAccess::Place(c, c.GetTransform(), true);
        c._scaling = c._measuredScaling;
        c._shape->setLocalScaling(ToBt(c._scaling));
        const btTransform pose(ToBt(c.GetTransform().Rotation()), ToBt(c._world.Centre));
        if (body && !c.IsTrigger) {
            const btTransform local = body->_body->getWorldTransform().inverse() * pose;
            body->_compound->addChildShape(local, c._shape.get());
            c._child = static_cast<int>(body->_colliders.size());
            body->_colliders.push_back(&c);
            PhysicsAccess::UpdateMass(*body);
        } else {
            if (!c._object) {
                c._object = std::make_unique<btCollisionObject>();
                c._object->setUserPointer(&c);
                c._object->setUserIndex(static_cast<int>(Owner::Collider));
            }
            c._object->setCollisionShape(c._shape.get());
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            if (c.IsTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            c._object->setCollisionFlags(flags);
            c._object->setWorldTransform(pose);
            c._object->setInterpolationWorldTransform(pose);
            // Statics rest, so that a step refreshes no box but those of moving bodies; triggers
            // stay awake, as Bullet only tests pairs where one side is awake.
            c._object->forceActivationState(c.IsTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
            const int group = static_cast<int>(1u << (static_cast<unsigned>(c.Layer()) & 31u));
            w.World.addCollisionObject(c._object.get(), group, -1);
            ++w.AddedSinceBalance;
        }
        w.Index.Insert(c, body != nullptr);
    }
    w.PendingColliders.clear();
}

void PhysicsModule::Sync() {
    SyncQueries();
    FlushToBullet();
}

void PhysicsModule::SyncQueries() {
    ResolvePending();
    Impl& w = *_impl;
    if (Transform::ChangeCount == w.SyncedChangeCount) {
        w.Index.Prepare();  // newcomers placed just now
        return;
    }
    // Refitting the index to what moved is this module's work, whichever query of the frame asks
    // for it first: frame statistics count it here, not in the caller's section.
    FrameStats::Scope timed(_statsSection);
    for (Rigidbody* b : w.Bodies) {
        const uint32_t version = b->GetTransform().Version();
        if (version == b->_syncedVersion) continue;
        b->_syncedVersion = version;
        if (!b->_inBullet || b->_staleInBullet) continue;
        b->_staleInBullet = true;
        w.StaleBodies.push_back(b);
    }
    const uint32_t* versions = Transform::Versions();
    for (size_t i = 0; i < w.ColliderTransforms.size(); ++i) {
        Impl::Watched& seen = w.ColliderTransforms[i];
        if (versions[seen.Slot] == seen.Version) continue;
        seen.Version = versions[seen.Slot];
        const Transform& t = *seen.T;
        Collider* c = w.Colliders[i];
        w.Index.Update(*c, i, PhysicsAccess::Place(*c, t, false));
        if (!c->_staleInBullet) {
            c->_staleInBullet = true;
            w.StaleColliders.push_back(c);
        }
    }
    w.SyncedChangeCount = Transform::ChangeCount;
    w.Index.Prepare();
}

void PhysicsModule::FlushToBullet() {
    Impl& w = *_impl;
    // Bodies first: a collider on a moved body is placed relative to the body's new pose.
    for (Rigidbody* b : w.StaleBodies) {
        b->_staleInBullet = false;
        if (!b->_inBullet) continue;
        const Transform& t = b->GetTransform();
        const glm::vec3 p = t.Position();
        const glm::quat r = t.Rotation();
        // A dynamic body whose transform still holds the pose the last step wrote has not been
        // moved by game code: leave the simulation alone.
        if (!b->_appliedKinematic && p == b->_syncedPosition && r == b->_syncedRotation) continue;
        b->_syncedPosition = p;
        b->_syncedRotation = r;
        const btTransform pose(ToBt(r), ToBt(p));
        b->_body->setWorldTransform(pose);
        if (!b->_appliedKinematic) {
            b->_body->setInterpolationWorldTransform(pose);
            b->_body->activate(true);
        }
        w.World.updateSingleAabb(b->_body.get());
    }
    w.StaleBodies.clear();
    for (Collider* c : w.StaleColliders) {
        c->_staleInBullet = false;
        const bool rescaled = c->_measuredScaling != c->_scaling;
        if (rescaled) {
            c->_scaling = c->_measuredScaling;
            c->_shape->setLocalScaling(ToBt(c->_scaling));
        }
        const btTransform pose(ToBt(c->GetTransform().Rotation()), ToBt(c->_world.Centre));
        if (c->_object && c->_object->getBroadphaseHandle()) {
            c->_object->setWorldTransform(pose);
            w.World.updateSingleAabb(c->_object.get());
        } else if (c->_body && c->_child >= 0) {
            Rigidbody& b = *c->_body;
            const btTransform local = b._body->getWorldTransform().inverse() * pose;
            if (rescaled || !SamePose(local, b._compound->getChildTransform(c->_child))) {
                b._compound->updateChildTransform(c->_child, local, true);
                PhysicsAccess::UpdateMass(b);
            }
        }
    }
    w.StaleColliders.clear();
}

namespace {

Collider* ColliderOf(const btCollisionObject* o, int child) {
    if (o->getUserIndex() == static_cast<int>(Owner::Collider)) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != static_cast<int>(Owner::Body)) return nullptr;
    const auto& children = PhysicsAccess::Children(*static_cast<const Rigidbody*>(o->getUserPointer()));
    if (children.empty()) return nullptr;
    if (child < 0 || static_cast<size_t>(child) >= children.size()) child = 0;
    return children[static_cast<size_t>(child)];
}

glm::vec3 VelocityOf(const Collider& c) {
    Rigidbody* b = PhysicsAccess::Body(c);
    return b ? b->Velocity() : glm::vec3(0.0f);
}

// Delivers to every active behaviour of the receiver's object and, when the receiver rides on a body
// of another object, of that body's object. Stops as soon as either side has left the world.
template <class Call>
void Deliver(const Ref<Collider>& receiver, const Ref<Collider>& other, Call&& call) {
    auto alive = [&] { return receiver && other && receiver->IsInWorld() && other->IsInWorld(); };
    if (!alive()) return;
    Ref<SceneObject> objects[2] = {&receiver->GetSceneObject(), nullptr};
    if (Rigidbody* b = PhysicsAccess::Body(*receiver); b && &b->GetSceneObject() != &receiver->GetSceneObject())
        objects[1] = &b->GetSceneObject();
    for (const Ref<SceneObject>& target : objects) {
        for (size_t i = 0;; ++i) {
            SceneObject* o = target.Get();
            if (!o || i >= o->Components().size()) break;
            auto* beh = dynamic_cast<Behaviour*>(o->Components()[i].get());
            if (!beh || !beh->IsActiveAndEnabled()) continue;
            call(*beh, *receiver.Get(), *other.Get());
            if (!alive()) return;
        }
    }
}

}  // namespace

void PhysicsModule::FixedStep(float dt) {
    Impl& w = *_impl;
    ResolvePending();
    for (size_t i = 0; i < w.Bodies.size(); ++i) w.Bodies[i]->Apply();
    if (Physics::Gravity != w.AppliedGravity) {
        w.AppliedGravity = Physics::Gravity;
        w.World.setGravity(ToBt(Physics::Gravity));
    }
    Sync();
    w.World.stepSimulation(dt, 0, dt);
    // Bullet inserts objects one by one and rebalances its trees a little each step; after a level
    // load that leaves deep trees for a long while, and every step's pair search pays for the depth. Rebuild
    // them once the newcomers have come to rest in the tree of resting objects (two steps).
    const int leaves = w.Broadphase.m_sets[0].m_leaves + w.Broadphase.m_sets[1].m_leaves;
    if (w.BalanceIn == 0 && w.AddedSinceBalance > 64 && w.AddedSinceBalance * 4 > leaves) w.BalanceIn = 3;
    if (w.BalanceIn > 0 && --w.BalanceIn == 0) {
        w.Broadphase.optimize();
        w.AddedSinceBalance = 0;
    }

    for (Rigidbody* b : w.Bodies) {
        if (!b->_inBullet || b->_appliedKinematic || !b->_body->isActive()) continue;
        const btTransform& pose = b->_body->getWorldTransform();
        Transform& t = b->GetTransform();
        t.SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
        // Read back what the transform holds, so Sync can tell game moves from this write.
        b->_syncedPosition = t.Position();
        b->_syncedRotation = t.Rotation();
    }

    // Touching pairs of this step. A pair starts touching at zero distance, and keeps touching while
    // it stays within Bullet's contact threshold, so a resting contact that jitters around zero is
    // not reported again.
    std::vector<ContactPair>& now = w.Scratch;
    now.clear();
    const int manifolds = w.Dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = w.Dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            Collider* a = ColliderOf(m->getBody0(), pt.m_index0);
            Collider* b = ColliderOf(m->getBody1(), pt.m_index1);
            if (!a || !b || a == b) continue;
            ContactPair p;
            p.Touch = pt.getDistance() <= 0.0f;
            p.Point = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            p.Normal = ToGlm(pt.m_normalWorldOnB);  // from body1 towards body0
            if (KeyOf(*a) > KeyOf(*b)) {
                std::swap(a, b);
                p.Normal = -p.Normal;
            }
            p.KeyA = KeyOf(*a);
            p.KeyB = KeyOf(*b);
            p.A = a;
            p.B = b;
            now.push_back(p);
        }
    }
    std::sort(now.begin(), now.end(), [](const ContactPair& x, const ContactPair& y) {
        if (!(x == y)) return x < y;
        return x.Touch && !y.Touch;  // a touching point first, so it is the one kept
    });
    now.erase(std::unique(now.begin(), now.end()), now.end());
    w.Started.clear();
    size_t kept = 0, old = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        while (old < w.Touching.size() && w.Touching[old] < now[i]) ++old;
        const bool was = old < w.Touching.size() && w.Touching[old] == now[i];
        if (now[i].Touch && !was) w.Started.push_back(now[i]);
        if (now[i].Touch || was) now[kept++] = now[i];
    }
    now.resize(kept);
    std::swap(w.Touching, w.Scratch);

    for (const ContactPair& p : w.Started) {
        Collider* a = p.A.Get();
        Collider* b = p.B.Get();
        if (!a || !b || !a->IsInWorld() || !b->IsInWorld()) continue;
        if (!Physics::LayersTouch(a->Layer(), b->Layer())) continue;
        if (a->IsTrigger || b->IsTrigger) {
            auto trigger = [](Behaviour& beh, Collider&, Collider& other) { beh.OnTriggerEnter(other); };
            Deliver(p.A, p.B, trigger);
            Deliver(p.B, p.A, trigger);
            continue;
        }
        auto collision = [&p](const glm::vec3& normal) {
            return [&p, normal](Behaviour& beh, Collider& self, Collider& other) {
                Collision c;
                c.Collider = &other;
                c.Rigidbody = PhysicsAccess::Body(other);
                c.Object = c.Rigidbody ? &c.Rigidbody->GetSceneObject() : &other.GetSceneObject();
                c.Point = p.Point;
                c.Normal = normal;
                c.RelativeVelocity = VelocityOf(other) - VelocityOf(self);
                beh.OnCollisionEnter(c);
            };
        };
        Deliver(p.A, p.B, collision(p.Normal));
        Deliver(p.B, p.A, collision(-p.Normal));
    }
}

void PhysicsModule::BeforeSceneUnload(Scene&) {
    // The scene's colliders leave the world as they are destroyed; their pairs go with them.
    _impl->Touching.clear();
}

}  // namespace engine
