#pragma once
// The runtime: the loaded scene and the scene that survives loads, the frame loop in its fixed order,
// end-of-frame destruction and scene loading. One per process, reached through Runtime::Get().
//
// One frame (Runtime::Frame):
//   1. modules' BeginFrame (platform events into this frame's input)
//   2. fixed physics steps of 0.02 s from accumulated scaled time, at most 8 (modules' FixedStep;
//      physics delivers collision and trigger events after each)
//   3. Start of every behaviour enabled since the last frame, then Update of every live behaviour
//   4. routines whose wait has ended, in start order; then modules' LateFrame (tweens)
//   5. due destructions, then a requested scene load
//   6. modules' Draw
// A frame longer than Time::MaxStep runs 2 to 5 once per step (Time::BeginFrame says how many), with
// modules' NextStep between two steps; a scene load ends the frame's steps, so a new scene starts on
// a frame of its own.
//
// Exceptions: the runtime catches none from behaviour hooks; they leave Frame to the caller (the
// app's main exits with code 1). Routines, tween completions and posted work (rx) catch and log
// their own, so one failing piece never stops the rest of the frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/frame_stats.h"
#include "engine/core/scene_object.h"

namespace engine {

class Scene {
public:
    explicit Scene(std::string name) : Name(std::move(name)) {}
    ~Scene();
    std::string Name;

    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Every object of the scene, in creation order (an object moved in from another scene counts
    // from its move).
    const std::vector<std::unique_ptr<SceneObject>>& Objects() const;
    // Root objects, in creation order.
    std::vector<SceneObject*> Roots() const;
    // First object with this name, searching roots then "Parent/Child" paths.
    SceneObject* Find(const std::string& path) const;

private:
    friend class Runtime;
    friend class SceneObject;
    friend class Transform;
    // Takes the object out of the scene in constant time: its slot is left empty, and the empty slots
    // are closed up, keeping the order, once they are half the list (or when the list is read).
    std::unique_ptr<SceneObject> Take(SceneObject* o);
    void Adopt(std::unique_ptr<SceneObject> o);
    void CloseGaps() const;
    bool _isTemplateStorage = false;
    int _suspendActivation = 0;
    // Each object knows its slot (SceneObject::_sceneIndex); a taken one leaves a null slot behind.
    mutable std::vector<std::unique_ptr<SceneObject>> _objects;
    mutable size_t _gaps = 0;

public:
    // Template storage never runs behaviours; a positive suspend count defers activation while an
    // object tree is being built and its fields filled.
    bool ActivationAllowed() const { return !_isTemplateStorage && _suspendActivation == 0; }
    // Storage for template object trees (held by the asset database).
    static std::unique_ptr<Scene> MakeTemplateStorage(std::string name);
    bool IsTemplateStorage() const { return _isTemplateStorage; }
    // Builds an object tree without running anything, then activates it (see ActivateTree).
    void SuspendActivation() { ++_suspendActivation; }
    void ResumeActivation() { --_suspendActivation; }
    void ActivateTree(SceneObject& root);
};

// Extension point for the engine's subsystems (input, physics, tweens, rendering). The app puts its
// modules into the runtime in frame order, in one list (app/modules.cpp); each hook of a frame step
// runs module by module in that order.
class RuntimeModule {
public:
    virtual ~RuntimeModule() = default;
    // Once, when the module joins the runtime's list.
    virtual void OnAdded() {}
    virtual void BeginFrame() {}
    // Between two steps of one long frame: what happened once this frame (a press, a key) was seen
    // in the first step and must not happen again.
    virtual void NextStep() {}
    virtual void FixedStep(float) {}
    virtual void LateFrame() {}
    virtual void Draw() {}
    virtual void BeforeSceneUnload(Scene&) {}
};

class Runtime {
public:
    static Runtime& Get();
    // Destroys every scene and routine and forgets modules and loader (tests start clean with it).
    void Reset();

    Scene& ActiveScene() { return *_active; }
    Scene& PersistentScene() { return *_persistent; }

    // Fills a scene from its asset; returns false (after logging why) when there is none.
    using SceneLoader = std::function<bool(const std::string& name, Scene& scene)>;
    void SetSceneLoader(SceneLoader loader) { _loader = std::move(loader); }
    // Loads at the end of this frame, replacing the active scene.
    void LoadScene(const std::string& name);
    // Replaces the active scene at once (start-up and tests). False when the scene could not be
    // loaded; the active scene is then an empty one of that name.
    bool LoadSceneNow(const std::string& name);
    bool IsLoadPending() const { return !_pendingLoad.empty(); }

    // Appends the module (once; adding it again changes nothing) and calls its OnAdded.
    void AddModule(RuntimeModule* module);
    void RemoveModule(RuntimeModule* module);

    // Runs one frame of `realDelta` seconds, in as many steps as Time::BeginFrame asks for.
    void Frame(float realDelta);
    // Step 3 and 5 alone, for tests that drive the loop by hand.
    void RunBehaviours();
    void EndOfFrame();

    void Destroy(Object* object, float delay = 0.0f);
    void DontDestroyOnLoad(SceneObject& object);

    // Bookkeeping called by SceneObject/Behaviour.
    void OnBehaviourEnabled(Behaviour* b);
    void OnBehaviourDisabled(Behaviour* b);
    // The base Update ran: the behaviour has nothing to do each frame and leaves the update list.
    void OnBehaviourUpdateless(Behaviour* b);
    // Behaviours enabled and not yet disabled, whether or not they update.
    size_t LiveBehaviourCount() const { return _liveCount; }

private:
    Runtime();
    ~Runtime();
    void DestroyNow(Object* object);
    void DestroyObjectTree(SceneObject* object);
    bool ReplaceActiveScene(const std::string& name);
    // Steps 2 to 5 of a frame, for one step's Time::Delta; true when a scene was loaded.
    bool Step();

    std::unique_ptr<Scene> _active;
    std::unique_ptr<Scene> _persistent;
    SceneLoader _loader;
    std::string _pendingLoad;
    std::vector<RuntimeModule*> _modules;
    // The frame statistics' sections: one a module (by its type), behaviours, routines, destruction.
    template <class Hook>
    void ForEachModule(Hook&& hook);
    std::vector<int> _moduleSections;
    int _behaviourSection = FrameStats::Section("behaviours (Start, Update)");
    int _routineSection = FrameStats::Section("routines");
    int _destroySection = FrameStats::Section("end of frame (destruction, loads)");
    std::vector<Ref<Behaviour>> _startQueue;
    // The behaviours updated each frame, in the order they were enabled; slots left empty (by a
    // disable, or a behaviour found to have no Update) are compacted after the update pass.
    std::vector<Behaviour*> _live;
    std::size_t _holes = 0;
    std::size_t _liveCount = 0;
    bool _updating = false;
    struct PendingDestroy {
        RefBase Target;
        double Due;
    };
    std::vector<PendingDestroy> _destroyQueue;
    // The tree being destroyed, parents before children; kept for the next destruction.
    std::vector<SceneObject*> _destroyStack;
    std::vector<RefBase> _destroyRefs;
    int _destroyDepth = 0;
    double _fixedAccumulator = 0;
};

// Free functions game code uses, as in most engines.
void Destroy(Object* object, float delay = 0.0f);
inline void Destroy(Object& object, float delay = 0.0f) { Destroy(&object, delay); }
void DontDestroyOnLoad(SceneObject& object);

}  // namespace engine
