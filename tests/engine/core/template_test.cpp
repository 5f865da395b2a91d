// Copies of templates: references inside the copied tree point into the copy, references outside
// stay, the template itself never runs and never changes, and every copy owns its own state.
#include "core_fixture.h"
#include "engine/core/object_tree.h"

namespace {
using namespace core_test;
using engine::Ref;
using engine::SceneObject;

// Derives from Recorder so that its calls land in the same journal as the other recorders' and its
// order among them can be checked.
struct Pointer : Recorder {
    SPINSHOT_COMPONENT(Pointer)
    Ref<SceneObject> Inner;
    Ref<SceneObject> Outer;
    Ref<SceneObject> Root;
    Ref<engine::Transform> InnerTransform;
    Ref<Recorder> Sibling;  // a component on another object of the tree
    std::vector<Ref<SceneObject>> Many;
    std::vector<float> Numbers;
    // A plain pointer, not a Ref: an asset is no part of the tree, so a copy holds the same
    // address.
    engine::Asset* Shared = nullptr;
    // The base goes first so that Recorder's own fields are visited as well.
    void Reflect(engine::Reflector& r) override {
        Recorder::Reflect(r);
        r("Inner", Inner);
        r("Outer", Outer);
        r("Root", Root);
        r("InnerTransform", InnerTransform);
        r("Sibling", Sibling);
        r("Many", Many);
        r("Numbers", Numbers);
        r("Shared", Shared);
    }
};

class TemplateTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        engine::TypeRegistry::RegisterComponent<Pointer>("Pointer");
        // Enemy
        //   Eye  (Recorder "Eye")
        //   Body (Pointer "Body" -> Eye, Enemy, Outside...)
        _template = std::make_unique<engine::Template>();
        // The tree is built in the template's own storage, not in the active scene, which is what
        // makes these objects template objects.
        SceneObject& root = _template->Storage->CreateObject("Enemy");
        SceneObject& eye = _template->Storage->CreateObject("Eye", &root.GetTransform());
        SceneObject& body = _template->Storage->CreateObject("Body", &root.GetTransform());
        eye.GetTransform().SetLocalPosition({0, 2, 0});
        AddRecorder(eye, "Eye");
        // Lives in the active scene, outside the template's tree, so a reference to it must
        // survive copying unchanged.
        _outside = &Active().CreateObject("Outside");
        auto& p = AddRecorder<Pointer>(body, "Body");
        p.Inner = &eye;
        p.Outer = _outside;
        p.Root = &root;
        p.InnerTransform = &eye.GetTransform();
        p.Sibling = eye.GetComponent<Recorder>();
        // Mixes the cases a list can hold: an object inside the tree, one outside, an empty
        // reference and the root. The copy test checks them by index.
        p.Many = {&eye, _outside, nullptr, &root};
        p.Numbers = {1, 2, 3};
        p.Shared = &_asset;
        _template->Root = &root;
        // Drops whatever was noted while building, so each test starts from an empty journal.
        TakeJournal();
    }
    // Undoes SetUp in reverse: the template's objects go before the base fixture is taken down.
    void TearDown() override {
        _template.reset();
        CoreTest::TearDown();
    }
    // Looks the component up by name and checks nothing on the way, so it needs a template whose
    // root still has a child "Body" with a Pointer.
    Pointer& Original() {
        return *_template->Root->GetTransform().Find("Body")->GetSceneObject().GetComponent<Pointer>();
    }

    std::unique_ptr<engine::Template> _template;
    SceneObject* _outside = nullptr;
    engine::Asset _asset;
};

TEST_F(TemplateTest, TemplateObjectsNeverRun) {
    EXPECT_TRUE(_template->Root->IsTemplate());
    // A live copy would already start and update in the first of these frames.
    Frames(2);
    EXPECT_EQ(TakeJournal(), Lines{});
}

TEST_F(TemplateTest, CopyRemapsReferencesInsideAndKeepsOnesOutside) {
    SceneObject& copy = engine::Instantiate(*_template, {10, 0, 0}, glm::quat(1, 0, 0, 0));
    SceneObject* eye = &copy.GetTransform().Find("Eye")->GetSceneObject();
    auto* p = copy.GetTransform().Find("Body")->GetSceneObject().GetComponent<Pointer>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(copy.IsTemplate());
    EXPECT_EQ(copy.GetScene(), &Active());
    EXPECT_EQ(p->Inner.Get(), eye);
    EXPECT_EQ(p->Root.Get(), &copy);
    EXPECT_EQ(p->InnerTransform.Get(), &eye->GetTransform());
    EXPECT_EQ(p->Sibling.Get(), eye->GetComponent<Recorder>());
    EXPECT_EQ(p->Outer.Get(), _outside);
    ASSERT_EQ(p->Many.size(), 4u);
    EXPECT_EQ(p->Many[0].Get(), eye);
    EXPECT_EQ(p->Many[1].Get(), _outside);
    // An empty reference stays empty and keeps its place, so the entries after it do not shift.
    EXPECT_FALSE(p->Many[2]);
    EXPECT_EQ(p->Many[3].Get(), &copy);
    EXPECT_EQ(p->Shared, &_asset) << "assets are shared by every copy";
    // The root was placed at (10,0,0) and Eye sits at a local (0,2,0), so Eye ends up at (10,2,0).
    EXPECT_NEAR(eye->GetTransform().Position().x, 10.0f, 1e-5f);
    EXPECT_NEAR(eye->GetTransform().Position().y, 2.0f, 1e-5f);

    // The template is untouched.
    Pointer& original = Original();
    EXPECT_EQ(original.Inner.Get(), &_template->Root->GetTransform().Find("Eye")->GetSceneObject());
    EXPECT_EQ(original.Root.Get(), _template->Root);

    // Each copy has its own state.
    p->Numbers.push_back(4);
    p->Numbers[0] = 7;
    EXPECT_EQ(original.Numbers, (std::vector<float>{1, 2, 3}));
    SceneObject& second = engine::Instantiate(*_template, {20, 0, 0}, glm::quat(1, 0, 0, 0));
    auto* p2 = second.GetTransform().Find("Body")->GetSceneObject().GetComponent<Pointer>();
    EXPECT_EQ(p2->Numbers, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(p2->Inner.Get(), &second.GetTransform().Find("Eye")->GetSceneObject());
}

TEST_F(TemplateTest, CopyWakesAtOnceAndStartsNextFrame) {
    engine::Instantiate(*_template, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    // No frame has run yet. Eye is woken and enabled completely before Body, in the order they
    // were created; Enemy carries no recorder and leaves no line.
    EXPECT_EQ(TakeJournal(), (Lines{"Eye.Awake", "Eye.OnEnable", "Body.Awake", "Body.OnEnable"}));
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"Eye.Start@1", "Body.Start@1", "Eye.Update@1", "Body.Update@1"}));
}

TEST_F(TemplateTest, CopyUnderAParentTakesWorldPoseAndTheParentsScene) {
    SceneObject& holder = Active().CreateObject("Holder");
    holder.GetTransform().SetPosition({0, 0, 100});
    holder.GetTransform().SetRotation(glm::quat(glm::radians(glm::vec3(0, 90, 0))));
    engine::DontDestroyOnLoad(holder);
    // The pose is given in world space. Read as local to the holder, (1,2,3) would be turned to
    // (3,2,-1) and moved to (3,2,99), and the checks below would fail.
    SceneObject& copy = engine::Instantiate(*_template, {1, 2, 3}, glm::quat(1, 0, 0, 0), &holder.GetTransform());
    EXPECT_EQ(copy.GetTransform().Parent(), &holder.GetTransform());
    EXPECT_EQ(copy.GetScene(), &engine::Runtime::Get().PersistentScene());
    const glm::vec3 p = copy.GetTransform().Position();
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    EXPECT_GT(std::abs(glm::dot(copy.GetTransform().Rotation(), glm::quat(1, 0, 0, 0))), 1.0f - 1e-5f);
}

TEST_F(TemplateTest, CopyOfAComponentReturnsTheCopysComponent) {
    Pointer& original = Original();
    // Given a component, Instantiate copies the object it sits on and returns the matching
    // component of that copy. Body's parent and sibling are not copied.
    Pointer* copy = engine::Instantiate(&original, {0, 5, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &original);
    EXPECT_EQ(copy->GetSceneObject().Name, "Body");
    // Only Body was copied: its references into the rest of the template stay where they were.
    EXPECT_EQ(copy->Inner.Get(), original.Inner.Get());
    EXPECT_EQ(copy->Root.Get(), _template->Root);
}

TEST_F(TemplateTest, CopiedObjectsStayInactiveWhenTheTemplateIs) {
    _template->Root->GetTransform().Find("Eye")->GetSceneObject().SetActive(false);
    // The journal was not emptied after SetActive, so the lines below also show that switching a
    // template object off notes nothing. The inactive Eye is neither woken nor enabled in the
    // copy.
    SceneObject& copy = engine::Instantiate(*_template, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_FALSE(copy.GetTransform().Find("Eye")->GetSceneObject().ActiveSelf());
    EXPECT_EQ(TakeJournal(), (Lines{"Body.Awake", "Body.OnEnable"}));
}

}  // namespace
