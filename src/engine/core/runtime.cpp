#include "engine/core/runtime.h"

#include <algorithm>

#include "engine/core/frame_stats.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/time.h"

namespace engine {

// ---- Scene ----

Scene::~Scene() {
    // Children before parents where possible; ~SceneObject unlinks whatever order remains.
    while (!_objects.empty()) _objects.pop_back();
}

std::unique_ptr<Scene> Scene::MakeTemplateStorage(std::string name) {
    auto s = std::make_unique<Scene>(std::move(name));
    s->_isTemplateStorage = true;
    return s;
}

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
    auto o = std::make_unique<SceneObject>(std::move(name));
    SceneObject& ref = *o;
    Adopt(std::move(o));
    if (parent) ref.GetTransform().SetParent(parent, false);
    return ref;
}

const std::vector<std::unique_ptr<SceneObject>>& Scene::Objects() const {
    CloseGaps();
    return _objects;
}

void Scene::CloseGaps() const {
    if (_gaps == 0) return;
    size_t w = 0;
    for (size_t r = 0; r < _objects.size(); ++r) {
        if (!_objects[r]) continue;
        _objects[r]->_sceneIndex = w;
        if (w != r) _objects[w] = std::move(_objects[r]);
        ++w;
    }
    _objects.resize(w);
    _gaps = 0;
}

std::vector<SceneObject*> Scene::Roots() const {
    std::vector<SceneObject*> roots;
    for (auto& o : _objects)
        if (o && !o->GetTransform().Parent()) roots.push_back(o.get());
    return roots;
}

SceneObject* Scene::Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (auto& o : _objects) {
        if (!o || o->GetTransform().Parent() || o->Name != first) continue;
        if (slash == std::string::npos) return o.get();
        if (Transform* t = o->GetTransform().Find(path.substr(slash + 1))) return &t->GetSceneObject();
    }
    return nullptr;
}

std::unique_ptr<SceneObject> Scene::Take(SceneObject* o) {
    if (!o || o->_scene != this || o->_sceneIndex >= _objects.size() || _objects[o->_sceneIndex].get() != o)
        return nullptr;
    auto p = std::move(_objects[o->_sceneIndex]);
    p->_scene = nullptr;
    p->_sceneIndex = SIZE_MAX;
    ++_gaps;
    // Closing up is one pass over the list; doing it only once half the slots are empty keeps the
    // cost of a take constant on average, however many objects the scene holds.
    if (_gaps * 2 > _objects.size()) CloseGaps();
    return p;
}

void Scene::Adopt(std::unique_ptr<SceneObject> o) {
    if (!o) return;
    o->_scene = this;
    o->_sceneIndex = _objects.size();
    _objects.push_back(std::move(o));
}

void Scene::ActivateTree(SceneObject& root) {
    if (ActivationAllowed() && root.ActiveInHierarchy()) root.PropagateActivation(true);
}

// ---- Runtime ----

Runtime& Runtime::Get() {
    static Runtime runtime;
    return runtime;
}

Runtime::Runtime() : _active(std::make_unique<Scene>("")), _persistent(std::make_unique<Scene>("DontDestroyOnLoad")) {
    // Destructions are asked for in the middle of play (what was shot, what was picked up): room
    // for a level's worth up front, so that asking does not allocate.
    _destroyQueue.reserve(256);
    _destroyStack.reserve(64);
    _destroyRefs.reserve(64);
}

// The scenes go first: their behaviours unregister from the lists below as they are deleted.
Runtime::~Runtime() {
    _active.reset();
    _persistent.reset();
}

void Runtime::Reset() {
    for (auto* scene : {_active.get(), _persistent.get()})
        for (SceneObject* root : scene->Roots()) DestroyObjectTree(root);
    _active = std::make_unique<Scene>("");
    _persistent = std::make_unique<Scene>("DontDestroyOnLoad");
    RoutineScheduler::Instance().Clear();
    _modules.clear();
    _moduleSections.clear();
    _loader = nullptr;
    _pendingLoad.clear();
    _startQueue.clear();
    _live.clear();
    _holes = 0;
    _liveCount = 0;
    _destroyQueue.clear();
    _fixedAccumulator = 0;
}

void Runtime::AddModule(RuntimeModule* module) {
    if (std::find(_modules.begin(), _modules.end(), module) != _modules.end()) return;
    _modules.push_back(module);
    _moduleSections.push_back(FrameStats::Section(typeid(*module)));
    module->OnAdded();
}

void Runtime::RemoveModule(RuntimeModule* module) {
    const auto at = std::find(_modules.begin(), _modules.end(), module);
    if (at == _modules.end()) return;
    _moduleSections.erase(_moduleSections.begin() + (at - _modules.begin()));
    _modules.erase(at);
}

void Runtime::LoadScene(const std::string& name) { _pendingLoad = name; }

bool Runtime::LoadSceneNow(const std::string& name) {
    _pendingLoad.clear();
    return ReplaceActiveScene(name);
}

bool Runtime::ReplaceActiveScene(const std::string& name) {
    for (RuntimeModule* m : _modules) m->BeforeSceneUnload(*_active);
    for (SceneObject* root : _active->Roots()) DestroyObjectTree(root);
    _active = std::make_unique<Scene>(name);
    if (!_loader) {
        Log::Error("scene \"{}\": no scene loader is set", name);
        return false;
    }
    _active->SuspendActivation();
    const bool ok = _loader(name, *_active);
    _active->ResumeActivation();
    if (!ok) {
        Log::Error("scene \"{}\" could not be loaded", name);
        for (SceneObject* root : _active->Roots()) DestroyObjectTree(root);
        return false;
    }
    for (SceneObject* root : _active->Roots()) _active->ActivateTree(*root);
    return true;
}

void Runtime::Frame(float realDelta) {
    FrameStats::BeginFrame();
    const int steps = Time::BeginFrame(realDelta);
    ForEachModule([](RuntimeModule& m) { m.BeginFrame(); });
    for (int step = 0; step < steps; ++step) {
        if (step > 0) ForEachModule([](RuntimeModule& m) { m.NextStep(); });
        Time::Step();
        if (Step()) break;
    }
    // Drawing waits on the display; the frame's statistics are the simulation's.
    FrameStats::EndFrame();
    for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->Draw();
}

template <class Hook>
void Runtime::ForEachModule(Hook&& hook) {
    for (size_t i = 0; i < _modules.size(); ++i) {
        FrameStats::Scope timed(_moduleSections[i]);
        hook(*_modules[i]);
    }
}

bool Runtime::Step() {
    _fixedAccumulator += Time::Delta();
    int fixedSteps = 0;
    while (_fixedAccumulator >= Time::FixedDelta() - 1e-7 && fixedSteps < 8) {
        ForEachModule([](RuntimeModule& m) { m.FixedStep(Time::FixedDelta()); });
        _fixedAccumulator -= Time::FixedDelta();
        ++fixedSteps;
    }
    // Past the cap the simulation falls behind rather than spiralling.
    if (fixedSteps == 8) _fixedAccumulator = std::min(_fixedAccumulator, static_cast<double>(Time::FixedDelta()));

    {
        FrameStats::Scope timed(_behaviourSection);
        RunBehaviours();
    }
    {
        FrameStats::Scope timed(_routineSection);
        RoutineScheduler::Instance().Resume();
    }
    ForEachModule([](RuntimeModule& m) { m.LateFrame(); });
    const bool loading = !_pendingLoad.empty();
    {
        FrameStats::Scope timed(_destroySection);
        EndOfFrame();
    }
    return loading;
}

void Runtime::RunBehaviours() {
    // Start: everything enabled since the last frame, including what those Starts enable.
    for (size_t i = 0; i < _startQueue.size(); ++i) {
        Behaviour* b = _startQueue[i].Get();
        if (!b) continue;
        b->_startQueued = false;
        if (b->_enabledCalled && !b->_started) {
            b->_started = true;
            b->Start();
        }
    }
    _startQueue.clear();

    _updating = true;
    const size_t n = _live.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = _live[i];
        if (b && b->_started && b->_enabledCalled && !b->IsDestroyRequested()) b->Update();
    }
    _updating = false;
    if (_holes == 0) return;
    // Compact the empty slots, keeping the order of the rest.
    size_t w = 0;
    for (size_t r = 0; r < _live.size(); ++r) {
        if (!_live[r]) continue;
        _live[r]->_liveIndex = w;
        _live[w++] = _live[r];
    }
    _live.resize(w);
    _holes = 0;
}

void Runtime::OnBehaviourEnabled(Behaviour* b) {
    if (!b->_counted) {
        b->_counted = true;
        ++_liveCount;
    }
    if (b->_liveIndex == SIZE_MAX && !b->_updateless) {
        b->_liveIndex = _live.size();
        _live.push_back(b);
    }
    if (!b->_started && !b->_startQueued) {
        b->_startQueued = true;
        _startQueue.emplace_back(b);
    }
}

namespace {

// Empties b's slot in the update list, if it has one there.
void LeaveUpdates(std::vector<Behaviour*>& live, std::size_t& holes, std::size_t& index, const Behaviour* b) {
    if (index < live.size() && live[index] == b) {
        live[index] = nullptr;
        ++holes;
    }
    index = SIZE_MAX;
}

}  // namespace

void Runtime::OnBehaviourDisabled(Behaviour* b) {
    if (b->_counted) {
        b->_counted = false;
        --_liveCount;
    }
    LeaveUpdates(_live, _holes, b->_liveIndex, b);
    b->_startQueued = false;
}

void Runtime::OnBehaviourUpdateless(Behaviour* b) {
    b->_updateless = true;
    LeaveUpdates(_live, _holes, b->_liveIndex, b);
}

void Runtime::Destroy(Object* object, float delay) {
    if (!object) return;
    if (delay <= 0.0f) object->_destroyRequested = true;
    _destroyQueue.push_back({RefBase(object), Time::GameTime() + std::max(0.0f, delay)});
}

void Runtime::EndOfFrame() {
    const double now = Time::GameTime();
    // Index loop: OnDestroy may ask for more destructions, which are handled in this same pass.
    for (size_t i = 0; i < _destroyQueue.size(); ++i) {
        if (_destroyQueue[i].Due > now + 1e-9) continue;
        Object* o = _destroyQueue[i].Target.GetObject();
        _destroyQueue[i].Target.Reset();
        if (o) DestroyNow(o);
    }
    std::erase_if(_destroyQueue, [](const PendingDestroy& p) { return !p.Target.IsSet(); });

    if (!_pendingLoad.empty()) {
        std::string name = std::move(_pendingLoad);
        _pendingLoad.clear();
        ReplaceActiveScene(name);
    }
}

void Runtime::DestroyNow(Object* object) {
    if (auto* so = dynamic_cast<SceneObject*>(object)) {
        DestroyObjectTree(so);
        return;
    }
    auto* c = dynamic_cast<Component*>(object);
    if (!c || dynamic_cast<Transform*>(c)) return;  // a transform goes only with its object
    SceneObject& owner = c->GetSceneObject();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        owner.DeactivateComponent(b, true);
        if (b->_awoken) b->OnDestroy();
    }
    owner.RemoveComponent(c);
}

void Runtime::DestroyObjectTree(SceneObject* root) {
    // The walk's lists are kept from one destruction to the next, so removing the remains of a shot
    // cube in the middle of play allocates nothing. A destruction started from inside another (an
    // OnDestroy that destroys at once) walks lists of its own.
    std::vector<SceneObject*> ownStack;
    std::vector<RefBase> ownRefs;
    const bool nested = _destroyDepth > 0;
    std::vector<SceneObject*>& stack = nested ? ownStack : _destroyStack;
    std::vector<RefBase>& refs = nested ? ownRefs : _destroyRefs;
    ++_destroyDepth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{_destroyDepth};
    stack.clear();
    refs.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        refs.emplace_back(o);
        o->_destroyRequested = true;
        for (Transform* c : o->GetTransform().Children()) stack.push_back(&c->GetSceneObject());
    }
    for (auto& r : refs)
        if (auto* o = static_cast<SceneObject*>(r.GetObject()))
            for (size_t i = 0; i < o->_components.size(); ++i) o->DeactivateComponent(o->_components[i].get(), true);
    for (auto& r : refs)
        if (auto* o = static_cast<SceneObject*>(r.GetObject()))
            for (size_t i = 0; i < o->_components.size(); ++i)
                if (auto* b = dynamic_cast<Behaviour*>(o->_components[i].get()); b && b->_awoken) b->OnDestroy();
    if (SceneObject* o = static_cast<SceneObject*>(refs.front().GetObject())) o->DetachFromParent();
    // Deepest first, so every object is deleted after its children.
    for (size_t i = refs.size(); i-- > 0;) {
        auto* o = static_cast<SceneObject*>(refs[i].GetObject());
        if (!o) continue;
        if (Scene* s = o->GetScene()) {
            auto owned = s->Take(o);
            owned.reset();
        }
    }
}

void Runtime::DontDestroyOnLoad(SceneObject& object) {
    SceneObject& root = object.GetTransform().Root()->GetSceneObject();
    if (root.GetScene() == _persistent.get() || !root.GetScene() || root.GetScene()->IsTemplateStorage()) return;
    std::vector<Transform*> stack{&root.GetTransform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        SceneObject& o = t->GetSceneObject();
        _persistent->Adopt(o.GetScene()->Take(&o));
        for (Transform* c : t->Children()) stack.push_back(c);
    }
}

void Destroy(Object* object, float delay) { Runtime::Get().Destroy(object, delay); }
void DontDestroyOnLoad(SceneObject& object) { Runtime::Get().DontDestroyOnLoad(object); }

namespace {
// The scenes go before any other state, so everything their objects' OnDestroy touches is still there.
[[maybe_unused]] const bool kReset = ProcessState::Register(
    "runtime", [] { Runtime::Get().Reset(); }, ResetStage::Scenes);
}  // namespace

}  // namespace engine
