// System groups: the frame as one ordered list of systems.
//
//     ecs::Systems systems(world);
//     systems.Add(std::make_unique<InitializeSystem>())
//            .Add(std::make_unique<MovingSystem>())
//            .OneFrame<HitEvent>();
//     systems.Inject(&gameData).Inject(&configuration);
//     systems.Init();      // fills every system's fields, then calls each init system's Init()
//     systems.Run();       // once per frame
//     systems.Destroy();   // before the world is destroyed
//
// A system derives from IInitSystem (Init, called once by Systems::Init) or IRunSystem (Run, called on
// every Systems::Run); IDestroySystem adds a Destroy hook called by Systems::Destroy. The group owns
// its systems: Add takes a std::unique_ptr. Order of Add and OneFrame is run order.
//
// A system names the fields it wants filled in Inject():
//
//     void Inject(ecs::Injector& in) override { in(_world); in(_configuration); in(_filter); }
//
// `ecs::World*` fields receive the group's world, `ecs::Filter<...>*` fields the world's filter of that
// type, and any other `T*` (or `const T*`) field the object injected with type exactly T. A field asking
// for a type nobody injected makes Init() throw std::logic_error naming the system and the type, before
// any system's Init() runs.
//
// Run() never allocates in the group itself. An exception thrown by a system ends that Run at that
// system and reaches the caller; the next Run starts again from the first system.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "ecs/world.h"

namespace ecs {

class Injector;

class ISystem {
public:
    virtual ~ISystem() = default;
    virtual void Inject(Injector&) {}
};

class IInitSystem : public virtual ISystem {
public:
    virtual void Init() = 0;
};

class IRunSystem : public virtual ISystem {
public:
    virtual void Run() = 0;
};

class IDestroySystem : public virtual ISystem {
public:
    virtual void Destroy() = 0;
};

namespace detail {

struct InjectFamily;

// The readable name of a type from its typeid name.
std::string Demangle(const char* mangled);

struct InjectedObject {
    std::uint32_t type;
    void* object;
    bool isConst;
};

template <class T>
class OneFrameSystem final : public IRunSystem {
public:
    void Inject(Injector& in) override;
    void Run() override { _world->DelAll<T>(); }

private:
    World* _world = nullptr;
};

}  // namespace detail

class Injector {
public:
    void operator()(World*& field) { field = _world; }

    template <class I, class E>
    void operator()(Filter<I, E>*& field) {
        field = &_world->GetFilter<I, E>();
    }

    template <class T>
    void operator()(T*& field) {
        using Plain = std::remove_cv_t<T>;
        const std::uint32_t type = detail::TypeId<detail::InjectFamily, Plain>();
        for (const detail::InjectedObject& injected : *_objects) {
            if (injected.type != type) continue;
            if (injected.isConst && !std::is_const_v<T>) {
                Fail(typeid(Plain*).name(), " (only a const one was injected)");
                return;
            }
            field = static_cast<T*>(injected.object);
            return;
        }
        Fail(typeid(Plain*).name(), "");
    }

private:
    friend class Systems;
    Injector(World& world, const std::vector<detail::InjectedObject>& objects) : _world(&world), _objects(&objects) {}

    // Named through the pointer type, whose typeid needs no definition: a system's header may inject
    // a type it only declares.
    void Fail(const char* mangledPointerType, const char* detail);

    World* _world;
    const std::vector<detail::InjectedObject>* _objects;
    std::string _missing;  // readable name of the first type asked for and not injected
};

// Told around each run system's Run, for a frame profiler (Systems::SetRunTimer). `index` counts
// the run systems in run order.
class RunTimer {
public:
    virtual ~RunTimer() = default;
    virtual void BeforeRun(std::size_t index) = 0;
    virtual void AfterRun(std::size_t index) = 0;
};

class Systems {
public:
    explicit Systems(World& world);
    ~Systems();
    Systems(const Systems&) = delete;
    Systems& operator=(const Systems&) = delete;

    // Appends a system. Throws std::invalid_argument for a null system, std::logic_error after Init().
    Systems& Add(std::unique_ptr<ISystem> system);

    // Appends a step that removes T from every entity that has it.
    template <class T>
    Systems& OneFrame() {
        return Add(std::make_unique<detail::OneFrameSystem<T>>());
    }

    // Makes the object available to fields of type T* (and const T*). The group does not own it.
    // Throws std::invalid_argument for a null object or a type injected twice, std::logic_error after
    // Init().
    template <class T>
    Systems& Inject(T* object) {
        using Plain = std::remove_cv_t<T>;
        AddInjected(detail::TypeId<detail::InjectFamily, Plain>(), const_cast<Plain*>(object), std::is_const_v<T>,
                    typeid(Plain).name());
        return *this;
    }

    void Init();
    // Throws std::logic_error when not initialised, or when a system leaves a filter locked.
    void Run();
    // Calls every destroy system's Destroy() in order, while the world is still alive, then deletes
    // the systems. Idempotent; the destructor does it too.
    void Destroy();

    World& GetWorld() const { return *_world; }

    // The run systems in run order, as a profiler names them.
    std::size_t RunSystemCount() const { return _runSystems.size(); }
    const ISystem& RunSystem(std::size_t index) const { return *_runSystems[index]; }
    // Times every Run from now on (nullptr: none, the default). The group does not own the timer.
    void SetRunTimer(RunTimer* timer) { _timer = timer; }

private:
    enum class State { Building, Running, Destroyed };

    void AddInjected(std::uint32_t type, void* object, bool isConst, const char* mangledName);
    void CheckBuilding(const char* operation) const;
    bool WorldAlive() const;
    [[noreturn]] void ThrowLeftLocked(const ISystem& system) const;

    World* _world;
    std::uint16_t _worldSlot;
    std::uint32_t _worldGen;
    State _state = State::Building;
    std::vector<std::unique_ptr<ISystem>> _systems;
    std::vector<IRunSystem*> _runSystems;
    std::vector<IDestroySystem*> _destroySystems;
    std::vector<detail::InjectedObject> _objects;
    RunTimer* _timer = nullptr;
};

template <class T>
void detail::OneFrameSystem<T>::Inject(Injector& in) {
    in(_world);
}

}  // namespace ecs
