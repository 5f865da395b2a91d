/*
 * Keeps the transform hierarchy and turns changes of active state into behaviour hooks. Transform
 * setters write local values and mark the subtree dirty; world matrices are rebuilt when next
 * read. SetActive, SetParent, SetEnabled and Attach all end in ActivateComponent or
 * DeactivateComponent, whose flags pair OnEnable with OnDisable and keep the runtime informed.
 * Hooks run inside these calls and may change the tree, so state is written before a hook and
 * checked again after it. Parent and child links are raw pointers, so destruction has to unlink
 * both ends.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

// ---- Component ----

Transform& Component::GetTransform() const { return _object->GetTransform(); }

// ---- Transform ----

Transform::Transform() {
    VersionSlots& table = VersionTable();
    if (table.Free.empty()) {
        _versionSlot = static_cast<uint32_t>(table.Versions.size());
        table.Versions.push_back(_version);
        // Room for every slot to be freed, so that destroying a transform never allocates.
        table.Free.reserve(table.Versions.capacity());
    } else {
        _versionSlot = table.Free.back();
        table.Free.pop_back();
        // The slot still holds the version of the transform that had it before, so it is
        // overwritten with this one's.
        table.Versions[_versionSlot] = _version;
    }
}

Transform::~Transform() { VersionTable().Free.push_back(_versionSlot); }

void Transform::MarkDirty() {
    _worldDirty = true;
    ++ChangeCount;
    VersionTable().Versions[_versionSlot] = ++_version;
    // Descends even into children that are already dirty, because their versions must change too.
    // Moving a parent with two leaf children adds 3 to ChangeCount.
    for (Transform* c : _children) c->MarkDirty();
}

const glm::mat4& Transform::LocalToWorld() const {
    if (_worldDirty) {
        // Applied right to left: scale, then rotation, then translation. With scale 2, no rotation
        // and position (1,0,0), the local point (1,0,0) becomes (2,0,0), then (3,0,0).
        glm::mat4 local = glm::translate(glm::mat4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
                          glm::scale(glm::mat4(1.0f), _localScale);
        // The parent refreshes its own matrix first, so one read cleans the whole chain up to the
        // root. It relies on MarkDirty having reached this transform whenever an ancestor changed.
        _world = _parent ? _parent->LocalToWorld() * local : local;
        _worldDirty = false;
    }
    return _world;
}

glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

glm::vec3 Transform::Position() const { return glm::vec3(LocalToWorld()[3]); }

// Multiplies the rotations up the chain instead of extracting one from the world matrix, where
// scale is mixed in.
glm::quat Transform::Rotation() const { return _parent ? _parent->Rotation() * _localRotation : _localRotation; }

// Multiplies scales per axis and ignores rotations between levels, so it is approximate when a
// rotated child sits under a non-uniformly scaled parent.
glm::vec3 Transform::LossyScale() const { return _parent ? _parent->LossyScale() * _localScale : _localScale; }

void Transform::SetPosition(const glm::vec3& p) { SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p); }

void Transform::SetRotation(const glm::quat& r) {
    SetLocalRotation(_parent ? glm::inverse(_parent->Rotation()) * r : r);
}

// Sets both values with a single MarkDirty, so the subtree is walked once rather than twice.
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    if (_parent)
        SetLocalPositionAndRotation(_parent->InverseTransformPoint(p), glm::inverse(_parent->Rotation()) * r);
    else
        SetLocalPositionAndRotation(p, r);
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 dir = target - Position();
    // A target closer than about 1e-6 units gives no usable direction to normalize; the rotation
    // stays as it was.
    if (glm::dot(dir, dir) < 1e-12f) return;
    dir = glm::normalize(dir);
    // Looking almost straight along up leaves the roll undefined, so Z replaces it: with the
    // default up, a target directly overhead uses (0,0,1).
    glm::vec3 u = std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f ? glm::vec3(0, 0, 1) : up;
    // quatLookAtLH: +Z forward, as this engine's transforms use.
    SetRotation(glm::quatLookAtLH(dir, u));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f)); }

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(WorldToLocal() * glm::vec4(p, 1.0f));
}

// A transform counts as a child of itself, which is how SetParent also refuses to parent a
// transform to itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

// Takes the first child matching each part and never backtracks: for "A/B" with two children named
// "A", B is found only under the first. A part without a match ends the walk with null.
Transform* Transform::Find(const std::string& path) const {
    const Transform* t = this;
    size_t start = 0;
    while (t && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : t->_children)
            if (c->GetSceneObject().Name == part) {
                next = c;
                break;
            }
        t = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(t);
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == _parent) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    SceneObject& self = GetSceneObject();
    // The active state and world pose must be read before the link changes, since both are
    // computed through _parent.
    const bool wasActive = self.ActiveInHierarchy();
    const glm::vec3 worldPos = Position();
    const glm::quat worldRot = Rotation();
    const glm::vec3 worldScale = LossyScale();

    if (_parent) {
        auto& siblings = _parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    _parent = parent;
    if (parent) {
        parent->_children.push_back(this);
        // A child lives in its parent's scene.
        Scene* target = parent->GetSceneObject().GetScene();
        if (target != self.GetScene() && self.GetScene()) {
            // The subtree is gathered before any object moves, parents ahead of their children;
            // each object's ownership then passes from the old scene to the new one.
            std::vector<SceneObject*> tree;
            std::vector<Transform*> stack{this};
            while (!stack.empty()) {
                Transform* t = stack.back();
                stack.pop_back();
                tree.push_back(&t->GetSceneObject());
                for (Transform* c : t->_children) stack.push_back(c);
            }
            for (SceneObject* o : tree) target->Adopt(o->GetScene()->Take(o));
        }
    }
    if (keepWorld) {
        _localPosition = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
        _localRotation = parent ? glm::inverse(parent->Rotation()) * worldRot : worldRot;
        // Divides the parent's scale out per axis: world scale 4 under a parent of scale 2 becomes
        // local 2. An axis where the parent's scale is 0 keeps the world value instead of dividing
        // by zero.
        glm::vec3 ps = parent ? parent->LossyScale() : glm::vec3(1.0f);
        _localScale =
            glm::vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                      ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
    }
    MarkDirty();
    // Hooks run last, when links, scene and pose already agree, so they see the finished move.
    const bool nowActive = self.ActiveInHierarchy();
    if (wasActive != nowActive) self.PropagateActivation(nowActive);
}

// ---- Behaviour ----

Behaviour::~Behaviour() {
    RoutineScheduler::Instance().StopAll(this);
    // Deleted without Destroy (a hand-made scene going out of scope, RemoveComponent): leave the
    // runtime's update list, or the next frame calls into freed memory.
    if (_liveIndex != SIZE_MAX || _counted) Runtime::Get().OnBehaviourDisabled(this);
}

void Behaviour::Update() { Runtime::Get().OnBehaviourUpdateless(this); }

// Reports whether OnEnable is in effect, not the flag: already true inside OnEnable, already false
// inside OnDisable, and false while activation is suspended.
bool Behaviour::IsActiveAndEnabled() const { return _enabledCalled; }

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    SceneObject& o = GetSceneObject();
    // Here just the flag is stored; ActivateComponent reads it when the object becomes active.
    if (!o.ActiveInHierarchy() || !o.GetScene()->ActivationAllowed()) return;
    if (enabled)
        o.ActivateComponent(this);
    else
        o.DeactivateComponent(this, false);
}

RoutineHandle Behaviour::StartRoutine(Routine routine, std::string name) {
    // Deactivation is what stops a behaviour's routines, so one started while inactive would run on
    // unseen; refuse it, as a loud line rather than a silent leak.
    SceneObject& o = GetSceneObject();
    if (!o.ActiveInHierarchy() || IsDestroyRequested() || o.IsDestroyRequested() || o.IsTemplate()) {
        Log::Error("routine \"{}\" not started: object \"{}\" is inactive or being destroyed", name, o.Name);
        return {};
    }
    return RoutineScheduler::Instance().Start(this, std::move(routine), std::move(name));
}
void Behaviour::StopRoutine(const std::string& name) { RoutineScheduler::Instance().Stop(this, name); }
void Behaviour::StopRoutine(RoutineHandle handle) { RoutineScheduler::Instance().Stop(handle); }
void Behaviour::StopAllRoutines() { RoutineScheduler::Instance().StopAll(this); }

// ---- SceneObject ----

SceneObject::SceneObject(std::string name) : Name(std::move(name)) {
    auto t = std::make_unique<Transform>();
    _transform = t.get();
    t->_object = this;
    // Stored without Attach, so the transform is the first component from the start and no
    // activation is tried.
    _components.push_back(std::move(t));
}

SceneObject::~SceneObject() {
    DetachFromParent();
    // Surviving children become roots rather than keeping a pointer to a freed parent.
    for (Transform* c : _transform->_children) c->_parent = nullptr;
    _transform->_children.clear();
    // Components go in reverse order of addition; the transform last.
    while (!_components.empty()) _components.pop_back();
}

void SceneObject::DetachFromParent() {
    if (Transform* p = _transform->_parent) {
        auto& siblings = p->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), _transform), siblings.end());
        _transform->_parent = nullptr;
    }
}

bool SceneObject::IsTemplate() const { return !_scene || _scene->IsTemplateStorage(); }

bool SceneObject::ActiveInHierarchy() const {
    for (const Transform* t = _transform; t; t = t->Parent())
        if (!t->GetSceneObject()._activeSelf) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    const bool was = ActiveInHierarchy();
    _activeSelf = active;
    const bool now = ActiveInHierarchy();
    // Under an inactive parent, SetActive(true) changes the flag but not the effective state, so
    // no hook runs until the parent is activated.
    if (was != now) PropagateActivation(now);
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->_object = this;
    _components.push_back(std::move(c));
    // The component is already in the list, so its Awake can find it through GetComponent. Unless
    // activation is held back, Awake and OnEnable finish before AddComponent returns.
    if (_scene && _scene->ActivationAllowed() && ActiveInHierarchy()) ActivateComponent(raw);
}

void SceneObject::RemoveComponent(Component* c) {
    if (c == _transform) return;
    auto it = std::find_if(_components.begin(), _components.end(), [&](auto& p) { return p.get() == c; });
    if (it == _components.end()) return;
    // A live behaviour hears OnDisable first, so whatever it subscribed to in OnEnable lets go of it
    // before the memory goes.
    DeactivateComponent(c, true);
    // Searched again because OnDisable may have added or removed components, which invalidates the
    // first iterator.
    it = std::find_if(_components.begin(), _components.end(), [&](auto& p) { return p.get() == c; });
    if (it != _components.end()) _components.erase(it);
}

void SceneObject::ActivateComponent(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b) return;
    if (!b->_awoken) {
        // Set before the call so that a nested activation from Awake cannot run it twice. Awake
        // also runs for a disabled behaviour, once its object is active.
        b->_awoken = true;
        b->Awake();
    }
    // Awake may have deactivated the object or disabled the behaviour.
    if (b->_enabled && !b->_enabledCalled && ActiveInHierarchy() && !b->IsDestroyRequested()) {
        // Set before OnEnable, so a hook that disables its own behaviour still gets the matching
        // OnDisable.
        b->_enabledCalled = true;
        Runtime::Get().OnBehaviourEnabled(b);
        b->OnEnable();
    }
}

void SceneObject::DeactivateComponent(Component* c, bool stopRoutines) {
    auto* b = dynamic_cast<Behaviour*>(c);
    // A behaviour that never received OnEnable gets no OnDisable, and a second deactivation does
    // nothing.
    if (!b || !b->_enabledCalled) return;
    b->_enabledCalled = false;
    if (stopRoutines) b->StopAllRoutines();
    Runtime::Get().OnBehaviourDisabled(b);
    b->OnDisable();
}

void SceneObject::PropagateActivation(bool nowActive) {
    if (!_scene || !_scene->ActivationAllowed()) return;
    // Index loops: hooks may add components or children while we walk.
    for (size_t i = 0; i < _components.size(); ++i) {
        if (nowActive)
            ActivateComponent(_components[i].get());
        else
            DeactivateComponent(_components[i].get(), true);
        if (ActiveInHierarchy() != nowActive) return;  // a hook flipped us back; its own call handled it
    }
    for (size_t i = 0; i < _transform->_children.size(); ++i) {
        SceneObject& child = _transform->_children[i]->GetSceneObject();
        // A child switched off by its own flag was inactive before and stays so, hence its whole
        // subtree is skipped.
        if (child._activeSelf) child.PropagateActivation(nowActive);
    }
}

}  // namespace engine
