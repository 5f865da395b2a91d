/*
 * Runs an ordered group of systems over one world through a one-way life: building, running,
 * destroyed. Systems and injected objects are collected first; Init fills the fields and starts
 * the systems, Run steps them, and Destroy calls their hooks and frees them. The group keeps the
 * world's slot and generation beside its pointer, so it can tell that the world is gone without
 * touching it.
 */
#include "ecs/systems.h"

#include <cxxabi.h>

#include <cstdlib>

namespace ecs {

namespace detail {

std::string Demangle(const char* mangled) {
    int status = 0;
    // With a null buffer the result comes from malloc, so it is copied and then freed here.
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status != 0 || !readable) return mangled;
    std::string name(readable);
    std::free(readable);
    return name;
}

}  // namespace detail

void Injector::Fail(const char* mangledPointerType, const char* detail) {
    // Only the first failure is kept, since Init reports one missing type per system.
    if (!_missing.empty()) return;
    std::string type = detail::Demangle(mangledPointerType);
    // The name is that of the pointer type: "P4Ball" reads "Ball*" and is reported as "Ball".
    if (!type.empty() && type.back() == '*') type.pop_back();
    _missing = type + detail;
}

Systems::Systems(World& world) : _world(&world), _worldSlot(world._slot), _worldGen(world._slotGen) {
    if (!world.IsAlive()) throw std::logic_error("ecs: Systems on a destroyed world");
}

Systems::~Systems() { Destroy(); }

bool Systems::WorldAlive() const { return detail::WorldAt(_worldSlot, _worldGen) == _world; }

void Systems::CheckBuilding(const char* operation) const {
    if (_state != State::Building) {
        throw std::logic_error(std::string("ecs: Systems::") + operation + " after Init");
    }
}

Systems& Systems::Add(std::unique_ptr<ISystem> system) {
    CheckBuilding("Add");
    if (!system) throw std::invalid_argument("ecs: Systems::Add of a null system");
    // The run and destroy lists hold plain pointers into objects that _systems owns; one system
    // may be in both.
    if (auto* run = dynamic_cast<IRunSystem*>(system.get())) _runSystems.push_back(run);
    if (auto* destroy = dynamic_cast<IDestroySystem*>(system.get())) _destroySystems.push_back(destroy);
    _systems.push_back(std::move(system));
    return *this;
}

void Systems::AddInjected(std::uint32_t type, void* object, bool isConst, const char* mangledName) {
    CheckBuilding("Inject");
    if (!object) {
        throw std::invalid_argument("ecs: Systems::Inject of a null " + detail::Demangle(mangledName));
    }
    for (const detail::InjectedObject& injected : _objects) {
        // Type ids ignore const, so a T and a const T count as the same type.
        if (injected.type == type) {
            throw std::invalid_argument("ecs: Systems::Inject: " + detail::Demangle(mangledName) +
                                        " is injected twice");
        }
    }
    _objects.push_back({type, object, isConst});
}

void Systems::Init() {
    CheckBuilding("Init");
    if (!WorldAlive()) throw std::logic_error("ecs: Systems::Init on a destroyed world");
    // Every field first, so that a missing injection is reported before any Init() has acted.
    for (const auto& system : _systems) {
        // A throw in this pass leaves the state at Building, so the missing object can still be
        // injected and Init called again.
        Injector injector(*_world, _objects);
        system->Inject(injector);
        if (!injector._missing.empty()) {
            const ISystem& named = *system;
            throw std::logic_error("ecs: system " + detail::Demangle(typeid(named).name()) + " asks for " +
                                   injector._missing + ", which was not injected");
        }
    }
    // Set before the Init() calls: if one throws, Destroy still runs every destroy hook, even for
    // systems whose Init() was not reached.
    _state = State::Running;
    for (const auto& system : _systems) {
        if (auto* init = dynamic_cast<IInitSystem*>(system.get())) init->Init();
    }
}

void Systems::Run() {
    if (_state != State::Running) throw std::logic_error("ecs: Systems::Run before Init or after Destroy");
    // Compared with the depth on entry, not with zero, so Run also works inside a caller's walk:
    // entered at 1, each system must return at 1.
    const int depth = _world->_lockDepth;
    for (std::size_t i = 0; i < _runSystems.size(); ++i) {
        IRunSystem* system = _runSystems[i];
        if (_timer) _timer->BeforeRun(i);
        system->Run();
        if (_timer) _timer->AfterRun(i);
        // A walk by index that forgot Unlock() would defer every change of the level forever.
        if (_world->_lockDepth != depth) ThrowLeftLocked(*system);
    }
}

void Systems::ThrowLeftLocked(const ISystem& system) const {
    throw std::logic_error("ecs: system " + detail::Demangle(typeid(system).name()) +
                           " returned with a filter still locked");
}

void Systems::Destroy() {
    if (_state == State::Destroyed) return;
    const bool initialised = _state == State::Running;
    // Set before the hooks, so a nested call to Destroy returns at once.
    _state = State::Destroyed;
    if (initialised && WorldAlive()) {
        for (IDestroySystem* system : _destroySystems) system->Destroy();
    }
    _runSystems.clear();
    _destroySystems.clear();
    _systems.clear();
    _objects.clear();
}

}  // namespace ecs
