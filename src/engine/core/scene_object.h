#pragma once
// Scene objects, their transforms and components. A SceneObject owns its components; the scene it
// belongs to owns the object. Objects of a template belong to no scene and never run.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/routine/routine.h"

namespace engine {

class SceneObject;
class Scene;
class Transform;
class Collider;
struct Collision;

class Component : public Object {
public:
    ~Component() override = default;
    SceneObject& GetSceneObject() const { return *_object; }
    Transform& GetTransform() const;
    // The name the type registry knows the component by ("" for types that are not in assets).
    virtual const char* TypeName() const { return ""; }
    virtual void Reflect(Reflector&) {}
    // Called once its fields were read from a scene or template file: the place for the index rules
    // the component relies on (lists of matching lengths), reported with r.Error(pointer, message) as
    // an asset's, so a bad file is refused at load instead of failing later in a frame.
    virtual void AfterLoad(Reflector&) {}

private:
    friend class SceneObject;
    SceneObject* _object = nullptr;
};

class Transform final : public Component {
public:
    Transform();
    ~Transform() override;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    const char* TypeName() const override { return "Transform"; }

    glm::vec3 LocalPosition() const { return _localPosition; }
    glm::quat LocalRotation() const { return _localRotation; }
    glm::vec3 LocalScale() const { return _localScale; }
    void SetLocalPosition(const glm::vec3& p) {
        _localPosition = p;
        MarkDirty();
    }
    void SetLocalRotation(const glm::quat& r) {
        _localRotation = glm::normalize(r);
        MarkDirty();
    }
    void SetLocalScale(const glm::vec3& s) {
        _localScale = s;
        MarkDirty();
    }
    void SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
        _localPosition = p;
        _localRotation = glm::normalize(r);
        MarkDirty();
    }

    glm::vec3 Position() const;
    glm::quat Rotation() const;
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& r);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& r);

    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    void LookAt(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});

    const glm::mat4& LocalToWorld() const;
    glm::mat4 WorldToLocal() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const { return Rotation() * d; }

    Transform* Parent() const { return _parent; }
    // keepWorld keeps the world pose (local values are recomputed); otherwise the local values stay.
    void SetParent(Transform* parent, bool keepWorld = true);
    const std::vector<Transform*>& Children() const { return _children; }
    size_t ChildCount() const { return _children.size(); }
    Transform* GetChild(size_t i) const { return i < _children.size() ? _children[i] : nullptr; }
    Transform* Find(const std::string& path) const;  // "Child/Grandchild"
    bool IsChildOf(const Transform* ancestor) const;
    Transform* Root();

    // Bumped on every change anywhere, so a consumer can skip a walk when nothing moved.
    static inline uint64_t ChangeCount = 0;
    // Bumped whenever this transform or an ancestor changes (never cleared): a consumer that kept
    // the version it saw knows the transform has not moved since while it is the same.
    uint32_t Version() const { return _version; }
    // Every live transform's version side by side, by VersionSlot: a consumer that watches thousands
    // of transforms (the physics sync) compares its copies against one small array instead of
    // loading each transform from wherever it lives on the heap. A slot is reused once its
    // transform is gone. Transforms are made and destroyed on one thread at a time.
    static const uint32_t* Versions() { return VersionTable().Versions.data(); }
    uint32_t VersionSlot() const { return _versionSlot; }

private:
    friend class SceneObject;
    struct VersionSlots {
        std::vector<uint32_t> Versions, Free;
    };
    // Never destroyed: transforms of static objects may outlive any other static.
    static VersionSlots& VersionTable() {
        static VersionSlots* table = new VersionSlots;
        return *table;
    }
    void MarkDirty();
    glm::vec3 _localPosition{0.0f};
    glm::quat _localRotation{1, 0, 0, 0};
    glm::vec3 _localScale{1.0f};
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    mutable glm::mat4 _world{1.0f};
    mutable bool _worldDirty = true;
    uint32_t _version = 0;
    uint32_t _versionSlot = 0;
};

class Behaviour : public Component {
public:
    ~Behaviour() override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // Once a frame while active and enabled. This one does nothing and tells the runtime so: a
    // behaviour that does not override it is called once and no more (a track holds thousands of
    // objects whose behaviours only react to events).
    virtual void Update();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    RoutineHandle StartRoutine(Routine routine, std::string name = {});
    void StopRoutine(const std::string& name);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

private:
    friend class SceneObject;
    friend class Runtime;
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledCalled = false;  // OnEnable delivered and OnDisable not yet
    bool _started = false;
    bool _startQueued = false;
    bool _counted = false;         // among the runtime's live behaviours (enabled, not yet disabled)
    bool _updateless = false;      // its Update is the one above: it leaves the update list for good
    size_t _liveIndex = SIZE_MAX;  // in the runtime's update list, SIZE_MAX: not there
};

class SceneObject final : public Object {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    std::string Name;
    int Layer = 0;  // 0..31
    std::string Tag;

    Transform& GetTransform() { return *_transform; }
    const Transform& GetTransform() const { return *_transform; }
    Scene* GetScene() const { return _scene; }
    // Template objects live in a template storage scene (and never run).
    bool IsTemplate() const;

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    template <class T, class... A>
    T& AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> c) {
        Component& r = *c;
        Attach(std::move(c));
        return r;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = _transform; t; t = t->Parent())
            if (auto* c = t->GetSceneObject().GetComponent<T>()) return c;
        return nullptr;
    }
    // Self first, then descendants depth-first; includeInactive also visits inactive objects.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !_activeSelf) return;
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : _transform->Children())
            child->GetSceneObject().GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // Removes one component at once (engine use; game code calls engine::Destroy).
    void RemoveComponent(Component* c);

private:
    friend class Scene;
    friend class Runtime;
    friend class Transform;
    friend class Behaviour;
    void Attach(std::unique_ptr<Component> c);
    // Delivers Awake/OnEnable or OnDisable after the active state in the hierarchy changed.
    void PropagateActivation(bool nowActive);
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c, bool stopRoutines);
    void DetachFromParent();

    Scene* _scene = nullptr;
    size_t _sceneIndex = SIZE_MAX;  // the object's slot in its scene's list
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
    bool _activeSelf = true;
};

}  // namespace engine
