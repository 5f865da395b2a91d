// System groups: order, one-frame steps, injection and failures.
#include "ecs/systems.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Polar {
    float Z;
};
struct HitEvent {
    int Damage;
};
struct SpawnEvent {};

using Log = std::vector<std::string>;

// Each Run appends the name to a log the test owns, so the log shows exactly which systems ran and
// in what order. The log is held by reference and must outlive every call to Run.
class Recorder : public ecs::IRunSystem {
public:
    Recorder(Log& log, std::string name) : _log(log), _name(std::move(name)) {}
    void Run() override { _log.push_back(_name); }

private:
    Log& _log;
    std::string _name;
};

// It implements only the init interface, so its name can enter the log through Init() and never
// through a run.
class InitRecorder : public ecs::IInitSystem {
public:
    InitRecorder(Log& log, std::string name) : _log(log), _name(std::move(name)) {}
    void Init() override { _log.push_back(_name); }

private:
    Log& _log;
    std::string _name;
};

TEST(EcsSystems, InitAndRunFollowTheOrderOfAddition) {
    ecs::World world;
    Log log;
    ecs::Systems systems(world);
    // Init and run systems are interleaved on purpose: each phase must pick out its own kind and
    // still keep the order of addition.
    systems.Add(std::make_unique<InitRecorder>(log, "init 1"))
        .Add(std::make_unique<Recorder>(log, "run 1"))
        .Add(std::make_unique<InitRecorder>(log, "init 2"))
        .Add(std::make_unique<Recorder>(log, "run 2"))
        .Add(std::make_unique<Recorder>(log, "run 3"));
    systems.Init();
    EXPECT_EQ(log, (Log{"init 1", "init 2"}));
    log.clear();
    systems.Run();
    // The second run must repeat the whole sequence from "run 1", with no init entry in between.
    systems.Run();
    EXPECT_EQ(log, (Log{"run 1", "run 2", "run 3", "run 1", "run 2", "run 3"}));
}

// A profiler's timer is told around each run system, in run order, with the system's own number;
// init systems and the group itself are not among them.
TEST(EcsSystems, ARunTimerIsToldAroundEverySystemItRuns) {
    // The timer writes to the same log as the systems, which makes the nesting of before, run and
    // after visible as plain order.
    class Timer final : public ecs::RunTimer {
    public:
        explicit Timer(Log& log) : _log(log) {}
        void BeforeRun(std::size_t index) override { _log.push_back("before " + std::to_string(index)); }
        void AfterRun(std::size_t index) override { _log.push_back("after " + std::to_string(index)); }

    private:
        Log& _log;
    };
    ecs::World world;
    Log log;
    ecs::Systems systems(world);
    // The init system sits between the two run systems. If it took up a number, "run b" would be
    // reported as 2 instead of 1.
    systems.Add(std::make_unique<Recorder>(log, "run a"))
        .Add(std::make_unique<InitRecorder>(log, "init"))
        .Add(std::make_unique<Recorder>(log, "run b"));
    systems.Init();
    ASSERT_EQ(systems.RunSystemCount(), 2u);
    // The pointer form of dynamic_cast gives null on a mismatch, so this fails if number 1 were
    // the InitRecorder.
    EXPECT_NE(dynamic_cast<const Recorder*>(&systems.RunSystem(1)), nullptr);
    Timer timer(log);
    systems.SetRunTimer(&timer);
    log.clear();
    systems.Run();
    EXPECT_EQ(log, (Log{"before 0", "run a", "after 0", "before 1", "run b", "after 1"}));
    // Null switches the timing off. The timer is declared after the group and dies before it, so
    // the group should not be left pointing at it.
    systems.SetRunTimer(nullptr);
    log.clear();
    systems.Run();
    EXPECT_EQ(log, (Log{"run a", "run b"}));
}

// Posts a HitEvent on the entity given, as a bullet system does, and remembers what it saw first.
class HitPoster : public ecs::IRunSystem {
public:
    // The injector picks the filter from the pointer's declared type. Until Init has done this the
    // pointer is null, so Run depends on it.
    void Inject(ecs::Injector& in) override { in(_hits); }
    void Run() override {
        // Counted before this system posts anything, so the number covers only events left over
        // from earlier or added between runs.
        seenAtStart = _hits->GetEntitiesCount();
        // A default-made entity is not alive, so setting target to {} turns posting off. Get adds
        // the HitEvent if the entity has none.
        if (target.IsAlive()) target.Get<HitEvent>().Damage = 3;
    }
    // No count can be -1, so a system that never ran is told apart from one that saw no events.
    int seenAtStart = -1;
    ecs::Entity target;

private:
    ecs::Filter<ecs::Inc<HitEvent>>* _hits = nullptr;
};

// Samples the number of events at its own place in the order; one goes before the one-frame step
// and one after it.
class HitCounter : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override { in(_hits); }
    void Run() override { seen = _hits->GetEntitiesCount(); }
    int seen = -1;

private:
    ecs::Filter<ecs::Inc<HitEvent>>* _hits = nullptr;
};

TEST(EcsSystems, OneFrameRemovesTheComponentAtItsPlaceInTheOrder) {
    ecs::World world;
    const ecs::Entity cube = world.NewEntity();
    // This second component keeps the cube alive when the step takes its HitEvent away, since
    // losing the last component destroys an entity.
    cube.Get<Polar>();
    ecs::Systems systems(world);
    auto poster = std::make_unique<HitPoster>();
    auto before = std::make_unique<HitCounter>();
    auto after = std::make_unique<HitCounter>();
    // The raw pointers must be taken before the moves below, which leave the unique_ptrs empty.
    // The group then owns the systems, so the pointers hold as long as it does.
    HitPoster* posterPtr = poster.get();
    HitCounter* beforeStep = before.get();
    HitCounter* afterStep = after.get();
    systems.Add(std::move(poster)).Add(std::move(before)).OneFrame<HitEvent>().Add(std::move(after));
    systems.Init();

    posterPtr->target = cube;
    systems.Run();
    EXPECT_EQ(beforeStep->seen, 1) << "a later system of the same frame sees the event";
    EXPECT_EQ(afterStep->seen, 0) << "gone after the one-frame step";
    EXPECT_TRUE(cube.IsAlive()) << "the cube keeps its other components";
    EXPECT_FALSE(cube.Has<HitEvent>());

    // Nobody posts this frame; an event added between frames (by scene code) lasts to the step.
    posterPtr->target = {};
    const ecs::Entity loose = world.NewEntity();
    loose.Get<HitEvent>();
    // The loose entity's event is there when the poster starts, and the poster adds none, so both
    // counts are 1. The step then removes the entity's only component.
    systems.Run();
    EXPECT_EQ(posterPtr->seenAtStart, 1);
    EXPECT_EQ(beforeStep->seen, 1);
    EXPECT_FALSE(loose.IsAlive()) << "an entity that only carried the event is destroyed with it";
    systems.Run();
    EXPECT_EQ(posterPtr->seenAtStart, 0) << "a frame starts with no event left over";
}

TEST(EcsSystems, OneFrameStepAtTheEndClearsEventsNobodyConsumed) {
    ecs::World world;
    ecs::Systems systems(world);
    auto poster = std::make_unique<HitPoster>();
    HitPoster* posterPtr = poster.get();
    systems.Add(std::move(poster)).OneFrame<HitEvent>();
    systems.Init();
    std::vector<ecs::Entity> cubes;
    for (int i = 0; i < 3; ++i) {
        cubes.push_back(world.NewEntity());
        // Without a lasting component each cube would die with its event, and the test could not
        // tell removal of the event from loss of the entity.
        cubes.back().Get<Polar>();
    }
    for (const ecs::Entity& cube : cubes) {
        posterPtr->target = cube;
        systems.Run();
        // Every pass posts on a different cube, so an event surviving from the previous pass would
        // show here as 1.
        EXPECT_EQ(posterPtr->seenAtStart, 0);
        EXPECT_FALSE(cube.Has<HitEvent>());
    }
}

struct Configuration {
    float Speed;
};
struct GameData {
    int Coins;
};
struct SceneData {
    int Track;
};
// Converts to Configuration but is a type of its own, which lets a test show that injection
// matches the exact type.
struct DerivedConfiguration : Configuration {};

// Asks for every kind of thing the injector supplies in these tests: the world, objects, a pointer
// to const and a filter. The fields are public so that the addresses can be compared.
class MovingSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_world);
        in(_configuration);
        in(_gameData);
        in(_sceneData);
        in(_filter);
    }
    void Run() override {
        // Get1(i) refers to the stored Polar of the entity at position i, so the sum is written to
        // the component itself.
        for (auto i : *_filter) _filter->Get1(i).Z += _configuration->Speed;
        ++_gameData->Coins;
    }
    ecs::World* _world = nullptr;
    Configuration* _configuration = nullptr;
    GameData* _gameData = nullptr;
    const SceneData* _sceneData = nullptr;
    ecs::Filter<ecs::Inc<Polar>>* _filter = nullptr;
};

TEST(EcsSystems, InitFillsWorldFiltersAndInjectedObjectsByType) {
    ecs::World world;
    const ecs::Entity e = world.NewEntity();
    e.Get<Polar>().Z = 1.f;
    Configuration configuration{2.f};
    GameData gameData{0};
    const SceneData sceneData{7};
    ecs::Systems systems(world);
    auto system = std::make_unique<MovingSystem>();
    MovingSystem* moving = system.get();
    systems.Add(std::move(system));
    // The objects are given in another order than the system asks for them, so only matching by
    // type can fill the fields. Only addresses are passed; the objects must outlive their use by
    // the systems.
    systems.Inject(&gameData).Inject(&configuration).Inject(&sceneData);
    systems.Init();

    EXPECT_EQ(moving->_world, &world);
    EXPECT_EQ(moving->_configuration, &configuration);
    EXPECT_EQ(moving->_gameData, &gameData);
    EXPECT_EQ(moving->_sceneData, &sceneData);
    // Asking the world again for the same component list must return the very filter that was
    // injected, not a second one.
    EXPECT_EQ(moving->_filter, &world.GetFilter<ecs::Inc<Polar>>());
    systems.Run();
    // Z starts at 1 and Speed is 2, so exactly one run gives 3.
    EXPECT_EQ(e.Get<Polar>().Z, 3.f);
    EXPECT_EQ(gameData.Coins, 1);
}

TEST(EcsSystems, MissingInjectionFailsAtInitNamingSystemAndType) {
    struct Case {
        const char* name;
        void (*inject)(ecs::Systems&);
        const char* type;
    };
    // Static storage lets the lambdas below name these objects without capturing them; a lambda
    // with captures would not convert to the plain function pointer in Case.
    static Configuration configuration{1.f};
    static DerivedConfiguration derived{};
    static GameData gameData{};
    static const GameData constGameData{};
    static SceneData sceneData{};
    const Case cases[] = {
        {"nothing injected", [](ecs::Systems&) {}, "Configuration"},
        {"configuration missing", [](ecs::Systems& s) { s.Inject(&gameData).Inject(&sceneData); }, "Configuration"},
        {"a derived type is not the asked type",
         [](ecs::Systems& s) { s.Inject(&derived).Inject(&gameData).Inject(&sceneData); }, "Configuration"},
        {"scene data missing", [](ecs::Systems& s) { s.Inject(&configuration).Inject(&gameData); }, "SceneData"},
        {"only a const object for a mutable field",
         [](ecs::Systems& s) { s.Inject(&configuration).Inject(&constGameData).Inject(&sceneData); }, "GameData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecs::World world;
        Log log;
        ecs::Systems systems(world);
        // Added first, so its entry would be in the log if Init() called systems before it had
        // finished injecting into all of them.
        systems.Add(std::make_unique<InitRecorder>(log, "earlier init"));
        systems.Add(std::make_unique<MovingSystem>());
        c.inject(systems);
        try {
            systems.Init();
            // Reached only if nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "Init did not throw";
        } catch (const std::logic_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("MovingSystem"), std::string::npos) << message;
            EXPECT_NE(message.find(c.type), std::string::npos) << message;
        }
        EXPECT_TRUE(log.empty()) << "no Init() may run before every field is filled";
    }
}

TEST(EcsSystems, MisuseIsRefused) {
    ecs::World world;
    ecs::Systems systems(world);
    Configuration configuration{};
    systems.Inject(&configuration);
    // One object per type is the rule, and even the same address given twice is refused.
    EXPECT_THROW(systems.Inject(&configuration), std::invalid_argument);
    // The cast gives the null pointer a type; a bare nullptr would name no type to match a field
    // with.
    EXPECT_THROW(systems.Inject(static_cast<GameData*>(nullptr)), std::invalid_argument);
    EXPECT_THROW(systems.Add(nullptr), std::invalid_argument);
    EXPECT_THROW(systems.Run(), std::logic_error) << "Run before Init";
    // The refused calls above must leave the group usable: it still initialises, here with no
    // systems at all.
    systems.Init();
    Log log;
    // A system added now would have missed the injection and Init() calls that are already done.
    EXPECT_THROW(systems.Add(std::make_unique<Recorder>(log, "late")), std::logic_error);
    EXPECT_THROW(systems.Init(), std::logic_error);
    systems.Destroy();
    EXPECT_THROW(systems.Run(), std::logic_error) << "Run after Destroy";
}

class Thrower : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override { in(_filter); }
    void Run() override {
        for (auto i : *_filter) {
            // A change made before the failure must still be applied when the walk unwinds.
            _filter->GetEntity(i).Get<HitEvent>();
            // Leaves from inside the loop over the filter, so the loop's lock has to be released
            // by unwinding.
            if (failing) throw std::runtime_error("bullet pool empty");
        }
    }
    bool failing = true;

private:
    ecs::Filter<ecs::Inc<Polar>>* _filter = nullptr;
};

TEST(EcsSystems, AThrowingSystemEndsThatRunAndTheNextRunStartsOver) {
    ecs::World world;
    const ecs::Entity e = world.NewEntity();
    e.Get<Polar>();
    Log log;
    ecs::Systems systems(world);
    auto thrower = std::make_unique<Thrower>();
    Thrower* throwing = thrower.get();
    systems.Add(std::make_unique<Recorder>(log, "first"))
        .Add(std::move(thrower))
        .Add(std::make_unique<Recorder>(log, "last"));
    systems.Init();

    EXPECT_THROW(systems.Run(), std::runtime_error);
    // "first" ran before the failure, and "last" must be skipped.
    EXPECT_EQ(log, (Log{"first"}));
    EXPECT_FALSE(world.IsLocked());
    // This filter is first asked for here, so it must also pick up entities that already matched.
    // The count of 1 shows the HitEvent added during the walk was kept.
    EXPECT_EQ(world.GetFilter<ecs::Inc<HitEvent>>().GetEntitiesCount(), 1);

    throwing->failing = false;
    log.clear();
    systems.Run();
    EXPECT_EQ(log, (Log{"first", "last"}));
}

// Locks by hand and returns, unlike a range loop, whose lock ends with the loop.
class ForgetsToUnlock : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override { in(filter); }
    void Run() override { filter->Lock(); }
    ecs::Filter<ecs::Inc<Polar>>* filter = nullptr;
};

TEST(EcsSystems, ASystemThatLeavesAFilterLockedIsNamed) {
    ecs::World world;
    ecs::Systems systems(world);
    auto system = std::make_unique<ForgetsToUnlock>();
    ForgetsToUnlock* forgetful = system.get();
    systems.Add(std::move(system));
    systems.Init();
    try {
        systems.Run();
        ADD_FAILURE() << "Run did not throw";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("ForgetsToUnlock"), std::string::npos) << error.what();
    }
    // Balances the Lock() made in Run, so the filter is not still locked when the world goes away.
    forgetful->filter->Unlock();
}

// Implements two interfaces, so one Add must enter it for both the run and the destroy pass.
class Teardown : public ecs::IRunSystem, public ecs::IDestroySystem {
public:
    explicit Teardown(Log& log) : _log(log) {}
    void Inject(ecs::Injector& in) override { in(_world); }
    void Run() override {}
    void Destroy() override {
        _log.push_back("destroy");
        _world->NewEntity();  // the world is still there to be used
    }

private:
    Log& _log;
    ecs::World* _world = nullptr;
};

TEST(EcsSystems, DestroyCallsDestroySystemsOnlyWhileTheWorldLives) {
    for (bool worldFirst : {false, true}) {
        SCOPED_TRACE(worldFirst ? "world destroyed first" : "systems destroyed first");
        Log log;
        auto world = std::make_unique<ecs::World>();
        {
            ecs::Systems systems(*world);
            systems.Add(std::make_unique<Teardown>(log));
            systems.Init();
            systems.Run();
            // Ends the world but keeps the object in memory, so the group's reference to it can
            // still be asked whether it is alive.
            if (worldFirst) world->Destroy();
            systems.Destroy();
            // The second call must do nothing, or the log would hold "destroy" twice.
            systems.Destroy();
        }
        // Checked after the block has ended, so anything the group's destructor logged would count
        // too.
        EXPECT_EQ(log, worldFirst ? Log{} : Log{"destroy"});
    }
}

}  // namespace
