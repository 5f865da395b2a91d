// Behaviour lifecycle in the frame order: hooks at creation, Start one frame later, activation,
// destruction at the end of the frame or after a delay in game time, scene loads taking effect at
// the end of the frame, and objects that survive loads.
#include <algorithm>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/core/process_state.h"

namespace {
using namespace core_test;
using engine::Ref;
using engine::Runtime;
using engine::SceneObject;

class LifecycleTest : public CoreTest {};

// Creates an object with a recorder during its own Update, once.
struct Spawner : Recorder {
    SPINSHOT_COMPONENT(Spawner)
    int At = 1;
    Ref<SceneObject> Made;
    void Update() override {
        Recorder::Update();
        if (engine::Time::FrameCount() == At && !Made) {
            SceneObject& o = engine::Runtime::Get().ActiveScene().CreateObject("Spawned");
            AddRecorder(o, "S");
            Made = &o;
        }
    }
};

TEST_F(LifecycleTest, AwakeAtCreationStartBeforeTheFirstUpdateOfTheNextFrame) {
    SceneObject& a = Active().CreateObject("A");
    AddRecorder<Spawner>(a, "A").At = 1;
    EXPECT_EQ(TakeJournal(), (Lines{"A.Awake", "A.OnEnable"}));
    Frames(1);
    // Made during frame 1's Update: awake at once, but its Start waits for frame 2.
    EXPECT_EQ(TakeJournal(), (Lines{"A.Start@1", "A.Update@1", "S.Awake", "S.OnEnable"}));
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"S.Start@2", "A.Update@2", "S.Update@2"}));
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"A.Update@3", "S.Update@3"}));
}

TEST_F(LifecycleTest, ActivationTogglesEnableAndDisableOnly) {
    SceneObject& parent = Active().CreateObject("P");
    SceneObject& child = Active().CreateObject("C", &parent.GetTransform());
    AddRecorder(parent, "P");
    AddRecorder(child, "C");
    Frames(1);
    TakeJournal();

    parent.SetActive(false);
    EXPECT_EQ(TakeJournal(), (Lines{"P.OnDisable", "C.OnDisable"}));
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    parent.SetActive(false);  // no change, no hooks
    Frames(1);
    EXPECT_EQ(TakeJournal(), Lines{}) << "inactive objects do not update";

    parent.SetActive(true);
    Frames(1);
    // No second Awake or Start.
    EXPECT_EQ(TakeJournal(), (Lines{"P.OnEnable", "C.OnEnable", "P.Update@3", "C.Update@3"}));

    // A child switched off on its own stays off when its parent comes back.
    child.SetActive(false);
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(TakeJournal(), (Lines{"C.OnDisable", "P.OnDisable", "P.OnEnable"}));
    EXPECT_FALSE(child.ActiveInHierarchy());

    // A disabled behaviour neither updates nor loses its object's activity.
    parent.GetComponent<Recorder>()->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"P.OnDisable"}));
    EXPECT_TRUE(parent.ActiveInHierarchy());
}

TEST_F(LifecycleTest, ObjectCreatedInactiveWakesWhenFirstActivated) {
    SceneObject& o = Active().CreateObject("Later");
    o.SetActive(false);
    AddRecorder(o, "L");
    Frames(2);
    EXPECT_EQ(TakeJournal(), Lines{});
    o.SetActive(true);
    EXPECT_EQ(TakeJournal(), (Lines{"L.Awake", "L.OnEnable"}));
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"L.Start@3", "L.Update@3"}));
}

// Asks for its object's (or another's) destruction during Update.
struct Killer : Recorder {
    SPINSHOT_COMPONENT(Killer)
    Ref<SceneObject> Victim;
    float Delay = 0;
    bool SawAliveAfterAsking = false;
    void Update() override {
        Recorder::Update();
        if (Victim) {
            engine::Destroy(Victim.Get(), Delay);
            SawAliveAfterAsking = static_cast<bool>(Victim);
            Victim = nullptr;
        }
    }
};

TEST_F(LifecycleTest, DestructionHappensAtTheEndOfTheFrameWithItsChildren) {
    SceneObject& killerObject = Active().CreateObject("K");
    auto& killer = AddRecorder<Killer>(killerObject, "K");
    SceneObject& victim = Active().CreateObject("V");
    SceneObject& child = Active().CreateObject("VC", &victim.GetTransform());
    AddRecorder(victim, "V");
    auto& childRecorder = AddRecorder(child, "VC");
    Frames(1);
    TakeJournal();

    Ref<SceneObject> victimRef = &victim, childRef = &child;
    Ref<Recorder> childComponent = &childRecorder;
    killer.Victim = &victim;
    Frames(1);
    EXPECT_TRUE(killer.SawAliveAfterAsking) << "still there for the rest of the frame";
    // The victim updates in the frame it was condemned (it came after the killer), then goes.
    EXPECT_EQ(TakeJournal(), (Lines{"K.Update@2", "V.Update@2", "VC.Update@2", "V.OnDisable", "VC.OnDisable",
                                    "V.OnDestroy", "VC.OnDestroy"}));
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(childComponent);
    EXPECT_EQ(Active().Find("V"), nullptr);
    EXPECT_EQ(Active().Objects().size(), 1u);

    // A new object taking the freed slot is not mistaken for the old one.
    SceneObject& newcomer = Active().CreateObject("N");
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(Ref<SceneObject>(&newcomer));
}

TEST_F(LifecycleTest, DestructionsAnywhereInTheSceneKeepTheOrderOfTheRest) {
    struct Case {
        const char* What;
        std::vector<int> Destroyed;  // of objects 0..N-1, in the order asked
    };
    constexpr int N = 40;
    const std::vector<Case> cases = {
        {"one in the middle", {17}},
        {"the first and the last", {0, N - 1}},
        {"every other one, from the back", {38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0}},
        {"all but two",
         [] {
             std::vector<int> all;
             for (int i = 0; i < N; ++i)
                 if (i != 5 && i != 31) all.push_back(i);
             return all;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        engine::ProcessState::ResetAll();
        // Names repeat every ten objects, and every object has a child: Find answers the earliest
        // root of a name, and a root's child goes with it.
        std::vector<SceneObject*> made;
        for (int i = 0; i < N; ++i) {
            SceneObject& o = Active().CreateObject("O" + std::to_string(i % 10));
            Active().CreateObject("Child" + std::to_string(i), &o.GetTransform());
            made.push_back(&o);
        }
        std::vector<std::string> expected;
        for (int i = 0; i < N; ++i)
            if (std::find(c.Destroyed.begin(), c.Destroyed.end(), i) == c.Destroyed.end())
                expected.push_back("Child" + std::to_string(i));
        // A few a frame, as shots break cubes.
        for (size_t k = 0; k < c.Destroyed.size(); ++k) {
            engine::Destroy(*made[static_cast<size_t>(c.Destroyed[k])]);
            if (k % 3 == 2) Frames(1);
        }
        Frames(1);

        std::vector<std::string> children;
        for (const auto& o : Active().Objects())
            if (o->Name.starts_with("Child")) children.push_back(o->Name);
        EXPECT_EQ(children, expected);
        ASSERT_EQ(Active().Objects().size(), 2 * expected.size());
        std::vector<SceneObject*> roots = Active().Roots();
        ASSERT_EQ(roots.size(), expected.size());
        for (size_t r = 0; r < roots.size(); ++r)
            EXPECT_EQ(roots[r]->GetTransform().Children().front()->GetSceneObject().Name, expected[r]);
        for (int name = 0; name < 10; ++name) {
            SceneObject* first = nullptr;
            for (SceneObject* root : roots)
                if (!first && root->Name == "O" + std::to_string(name)) first = root;
            EXPECT_EQ(Active().Find("O" + std::to_string(name)), first) << name;
        }
        // What comes after still joins at the end.
        SceneObject& late = Active().CreateObject("Late");
        EXPECT_EQ(Active().Objects().back().get(), &late);
        EXPECT_EQ(Active().Roots().back(), &late);
    }
}

TEST_F(LifecycleTest, DelayedDestructionCountsGameTime) {
    SceneObject& victim = Active().CreateObject("V");
    AddRecorder(victim, "V");
    Ref<SceneObject> ref = &victim;
    engine::Destroy(victim, 0.5f);
    Frames(1, 0.25f);  // game time 0.25
    EXPECT_TRUE(ref);
    // A paused clock holds it however many frames pass.
    engine::Time::Scale = 0;
    Frames(10, 0.25f);
    EXPECT_TRUE(ref);
    engine::Time::Scale = 1;
    TakeJournal();
    Frames(1, 0.25f);  // game time 0.5: due
    EXPECT_FALSE(ref);
    EXPECT_EQ(TakeJournal(), (Lines{"V.Update@12", "V.OnDisable", "V.OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheObject) {
    SceneObject& o = Active().CreateObject("O");
    auto& first = AddRecorder(o, "First");
    AddRecorder(o, "Second");
    Frames(1);
    TakeJournal();
    Ref<Recorder> firstRef = &first;
    engine::Destroy(first);
    engine::Destroy(first);  // asking twice destroys once
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"Second.Update@2", "First.OnDisable", "First.OnDestroy"}));
    EXPECT_FALSE(firstRef);
    ASSERT_NE(o.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(o.GetComponent<Recorder>()->Label, "Second");
    // The transform goes only with its object.
    engine::Destroy(o.GetTransform());
    Frames(1);
    EXPECT_TRUE(Ref<engine::Transform>(&o.GetTransform()));
}

// Builds a scene of recorders named after the scene.
bool BuildScene(const std::string& name, engine::Scene& scene) {
    if (name == "Missing") return false;
    SceneObject& root = scene.CreateObject(name);
    AddRecorder(root, name);
    AddRecorder(scene.CreateObject(name + "Child", &root.GetTransform()), name + "Child");
    return true;
}

// Asks for a scene load in one chosen frame.
struct Loader : Recorder {
    SPINSHOT_COMPONENT(Loader)
    long At = -1;
    std::string Scene;
    void Update() override {
        Recorder::Update();
        if (engine::Time::FrameCount() == At) engine::Runtime::Get().LoadScene(Scene);
    }
};

TEST_F(LifecycleTest, SceneLoadAskedInFrameNStartsItsObjectsInFrameNPlusOne) {
    Runtime::Get().SetSceneLoader(BuildScene);
    ASSERT_TRUE(Runtime::Get().LoadSceneNow("One"));
    SceneObject& driver = Active().CreateObject("Driver");
    auto& loader = AddRecorder<Loader>(driver, "D");
    loader.At = 2;
    loader.Scene = "Two";
    Frames(1);
    TakeJournal();

    Frames(1);
    // Frame 2: updates, then at the end the old scene goes and the new one wakes, not yet started.
    EXPECT_EQ(TakeJournal(),
              (Lines{"One.Update@2", "OneChild.Update@2", "D.Update@2", "One.OnDisable", "OneChild.OnDisable",
                     "One.OnDestroy", "OneChild.OnDestroy", "D.OnDisable", "D.OnDestroy", "Two.Awake", "Two.OnEnable",
                     "TwoChild.Awake", "TwoChild.OnEnable"}));
    EXPECT_EQ(Active().Name, "Two");
    EXPECT_FALSE(Runtime::Get().IsLoadPending());
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"Two.Start@3", "TwoChild.Start@3", "Two.Update@3", "TwoChild.Update@3"}));
}

TEST_F(LifecycleTest, FailedLoadSaysSoAndLeavesAnEmptyScene) {
    EXPECT_FALSE(Runtime::Get().LoadSceneNow("Anything")) << "no loader set";
    Runtime::Get().SetSceneLoader(BuildScene);
    ASSERT_TRUE(Runtime::Get().LoadSceneNow("One"));
    EXPECT_FALSE(Runtime::Get().LoadSceneNow("Missing"));
    EXPECT_TRUE(Active().Objects().empty());
}

TEST_F(LifecycleTest, DontDestroyOnLoadSurvivesLoadsWithItsChildren) {
    Runtime::Get().SetSceneLoader(BuildScene);
    ASSERT_TRUE(Runtime::Get().LoadSceneNow("One"));
    SceneObject& keeper = Active().CreateObject("Keeper");
    SceneObject& keeperChild = Active().CreateObject("KeeperChild", &keeper.GetTransform());
    AddRecorder(keeper, "K");
    AddRecorder(keeperChild, "KC");
    Ref<SceneObject> keeperRef = &keeper, keeperChildRef = &keeperChild;
    Ref<SceneObject> sceneObject = Active().Find("One");
    // Asking from the child keeps the whole tree together.
    engine::DontDestroyOnLoad(keeperChild);
    Frames(1);
    TakeJournal();

    ASSERT_TRUE(Runtime::Get().LoadSceneNow("Two"));
    ASSERT_TRUE(Runtime::Get().LoadSceneNow("Three"));
    EXPECT_TRUE(keeperRef);
    EXPECT_TRUE(keeperChildRef);
    EXPECT_FALSE(sceneObject);
    EXPECT_EQ(keeperChild.GetTransform().Parent(), &keeper.GetTransform());
    EXPECT_EQ(keeper.GetScene(), &Runtime::Get().PersistentScene());
    EXPECT_EQ(keeperChild.GetScene(), &Runtime::Get().PersistentScene());
    Lines lines = TakeJournal();
    for (const auto& line : lines)
        EXPECT_EQ(line.rfind("K", 0), std::string::npos) << line << ": the keeper saw nothing";
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"Three.Start@2", "ThreeChild.Start@2", "K.Update@2", "KC.Update@2",
                                    "Three.Update@2", "ThreeChild.Update@2"}));
}

TEST_F(LifecycleTest, BehaviourDeletedOutsideDestroyLeavesTheFrameAlone) {
    // A scene made by hand (a tool, a test) that goes out of scope deletes its live behaviours
    // directly; so does removing a component. The next frame must not visit them.
    {
        engine::Scene scratch("Scratch");
        AddRecorder(scratch.CreateObject("Temp"), "T");
    }
    SceneObject& o = Active().CreateObject("O");
    auto& removed = AddRecorder(o, "Removed");
    AddRecorder(o, "Kept");
    TakeJournal();
    o.RemoveComponent(&removed);
    // A removed live behaviour hears OnDisable, so it can let go of what it subscribed to.
    EXPECT_EQ(TakeJournal(), (Lines{"Removed.OnDisable"}));
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"Kept.Start@1", "Kept.Update@1"}));
    EXPECT_EQ(Runtime::Get().LiveBehaviourCount(), 1u);
}

// Reacts to its start only: its Update is the base one.
struct StartOnly : engine::Behaviour {
    SPINSHOT_COMPONENT(StartOnly)
    std::string Label;
    void Start() override { Journal().push_back(Label + ".Start@" + std::to_string(engine::Time::FrameCount())); }
};

// A behaviour without an Update of its own leaves the update list after its first frame; those
// that update keep their order, and the count of live behaviours (in the dump) still counts it.
TEST_F(LifecycleTest, BehavioursWithoutUpdateLeaveTheUpdateListAndStillCount) {
    SceneObject& o = Active().CreateObject("O");
    AddRecorder(o, "A");
    auto quiet = std::make_unique<StartOnly>();
    quiet->Label = "Q";
    StartOnly& q = *quiet;
    o.AddComponent(std::move(quiet));
    AddRecorder(o, "B");
    TakeJournal();
    Frames(2);
    EXPECT_EQ(TakeJournal(),
              (Lines{"A.Start@1", "Q.Start@1", "B.Start@1", "A.Update@1", "B.Update@1", "A.Update@2", "B.Update@2"}));
    EXPECT_EQ(Runtime::Get().LiveBehaviourCount(), 3u);

    q.SetEnabled(false);
    EXPECT_EQ(Runtime::Get().LiveBehaviourCount(), 2u);
    q.SetEnabled(true);
    EXPECT_EQ(Runtime::Get().LiveBehaviourCount(), 3u);
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"A.Update@3", "B.Update@3"}));

    // Removed while out of the update list, it leaves the count and the frame alone.
    o.RemoveComponent(&q);
    EXPECT_EQ(Runtime::Get().LiveBehaviourCount(), 2u);
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"A.Update@4", "B.Update@4"}));
}

}  // namespace
