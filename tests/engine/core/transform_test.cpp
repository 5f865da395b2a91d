// Transform hierarchy maths: re-parenting that keeps the world pose under rotated and scaled parents,
// the axes, point conversions both ways, and world setters under a parent.
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "core_fixture.h"

namespace {
using namespace core_test;
using engine::Transform;

// Takes degrees. GLM builds the quaternion so that the turn about X applies first, then Y, then Z,
// all about fixed axes.
glm::quat Euler(float x, float y, float z) { return glm::quat(glm::radians(glm::vec3(x, y, z))); }

// The tolerance is absolute and applies to each component by itself, so checks on large
// coordinates may need a wider one.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << "x";
    EXPECT_NEAR(a.y, b.y, eps) << "y";
    EXPECT_NEAR(a.z, b.z, eps) << "z";
}
// q and -q are the same rotation.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) { EXPECT_GT(std::abs(glm::dot(a, b)), 1.0f - 1e-5f); }

// The defaults are the identity pose, so {} in a table means no move, no turn and scale 1.
// Quaternions are written w first: {1, 0, 0, 0} is no turn.
struct Pose {
    glm::vec3 Position{0.0f};
    glm::quat Rotation{1, 0, 0, 0};
    glm::vec3 Scale{1.0f};
};

// Sets local values. They are also the world values only while the transform has no parent.
void Place(Transform& t, const Pose& p) {
    t.SetLocalPositionAndRotation(p.Position, p.Rotation);
    t.SetLocalScale(p.Scale);
}

class TransformTest : public CoreTest {};

TEST_F(TransformTest, ReparentingKeepsTheWorldPose) {
    struct Case {
        const char* what;
        Pose grandparent;  // the parent's own parent; identity where it does not matter
        Pose parent;       // local to the grandparent
        Pose child;        // the child's world pose before it moves under the parent
        bool uniform;      // whether the whole world matrix can be kept exactly
    };
    // An uneven parent scale is exact while nothing is turned: a world scale of (1,3,2) under
    // (2,1,0.5) needs a local scale of (0.5,3,4). With a turn between them the result would need a
    // shear, which position, rotation and scale cannot express, so the last case checks only
    // position and rotation.
    const std::vector<Case> cases = {
        {"identity parent", {}, {}, {{1, 2, 3}, Euler(10, 20, 30), {1, 1, 1}}, true},
        {"moved parent", {}, {{4, -5, 6}}, {{1, 2, 3}, Euler(10, 20, 30), {1, 1, 1}}, true},
        {"parent turned about Y", {}, {{5, 0, 0}, Euler(0, 90, 0)}, {{1, 2, 3}, Euler(0, 0, 0), {1, 1, 1}}, true},
        {"parent turned and scaled",
         {},
         {{1, -2, 3}, Euler(30, 45, 60), {2, 2, 2}},
         {{-3, 7, 1}, Euler(-20, 5, 80), {3, 3, 3}},
         true},
        {"parent shrunk",
         {},
         {{0, 1, 0}, Euler(0, 0, 90), {0.5f, 0.5f, 0.5f}},
         {{2, 2, 2}, Euler(90, 0, 0), {1, 1, 1}},
         true},
        {"parent scaled unevenly",
         {},
         {{1, 1, 1}, {1, 0, 0, 0}, {2, 1, 0.5f}},
         {{4, 4, 4}, {1, 0, 0, 0}, {1, 3, 2}},
         true},
        {"turned, scaled grandparent",
         {{10, 0, 0}, Euler(0, -90, 0), {2, 2, 2}},
         {{0, 3, 0}, Euler(45, 0, 0), {1, 1, 1}},
         {{1, 1, 1}, Euler(0, 30, 0), {4, 4, 4}},
         true},
        {"uneven scale under a turn (no exact matrix)",
         {},
         {{0, 0, 0}, Euler(0, 45, 0), {2, 1, 1}},
         {{1, 0, 1}, Euler(0, 10, 0), {1, 1, 1}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the objects of the previous case. References taken before this call must not be
        // used after it, so everything is created anew below.
        engine::Runtime::Get().Reset();
        auto& gp = Active().CreateObject("Grandparent").GetTransform();
        auto& parent = Active().CreateObject("Parent").GetTransform();
        auto& child = Active().CreateObject("Child").GetTransform();
        Place(gp, c.grandparent);
        parent.SetParent(&gp, false);
        Place(parent, c.parent);
        // The child has no parent yet, so these local values are its world pose.
        Place(child, c.child);
        const glm::mat4 before = child.LocalToWorld();

        child.SetParent(&parent, true);
        EXPECT_EQ(child.Parent(), &parent);
        ExpectNear(child.Position(), c.child.Position);
        ExpectSameRotation(child.Rotation(), c.child.Rotation);
        if (c.uniform) {
            ExpectNear(child.LossyScale(), c.child.Scale);
            const glm::mat4 after = child.LocalToWorld();
            // Columns 0 to 2 are the scaled axes and column 3 is the position. The bottom row of
            // the matrix is left out.
            for (int col = 0; col < 4; ++col) ExpectNear(glm::vec3(after[col]), glm::vec3(before[col]));
        }
        // And back out again.
        child.SetParent(nullptr, true);
        ExpectNear(child.Position(), c.child.Position);
        ExpectSameRotation(child.Rotation(), c.child.Rotation);
        // With no parent the local scale is the world scale again. It is skipped for the sheared
        // case, where the scale cannot come back exactly.
        if (c.uniform) ExpectNear(child.LocalScale(), c.child.Scale);
    }
}

TEST_F(TransformTest, ReparentingWithoutKeepWorldKeepsTheLocalValues) {
    auto& parent = Active().CreateObject("Parent").GetTransform();
    auto& child = Active().CreateObject("Child").GetTransform();
    Place(parent, {{5, 0, 0}, Euler(0, 90, 0), {2, 2, 2}});
    child.SetLocalPosition({0, 0, 1});
    child.SetParent(&parent, false);
    ExpectNear(child.LocalPosition(), {0, 0, 1});
    // (0,0,1) scaled by 2 is (0,0,2); a quarter turn about Y takes +Z to +X; then moved by (5,0,0).
    ExpectNear(child.Position(), {7, 0, 0});
}

TEST_F(TransformTest, AxesFollowRotationAndParents) {
    struct Case {
        const char* what;
        glm::quat parent, local;
        glm::vec3 forward, right, up;
    };
    // A child's turn applies before its parent's. In the last case the yaw takes +Z to +X and the
    // parent's pitch leaves +X alone, so forward is (1,0,0). Up stays +Y through the yaw, and the
    // pitch then takes it to +Z.
    const std::vector<Case> cases = {
        {"identity", {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"quarter turn about Y", {1, 0, 0, 0}, Euler(0, 90, 0), {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"quarter turn about X", {1, 0, 0, 0}, Euler(90, 0, 0), {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"quarter turn about Z", {1, 0, 0, 0}, Euler(0, 0, 90), {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {"two quarter turns through a parent", Euler(0, 90, 0), Euler(0, 90, 0), {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {"parent pitch, child yaw", Euler(90, 0, 0), Euler(0, 90, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases' objects stay in the scene under the same names, which does no harm
        // because nothing here is looked up by name.
        auto& parent = Active().CreateObject("Parent").GetTransform();
        auto& child = Active().CreateObject("Child", &parent).GetTransform();
        parent.SetLocalRotation(c.parent);
        child.SetLocalRotation(c.local);
        ExpectNear(child.Forward(), c.forward);
        ExpectNear(child.Right(), c.right);
        ExpectNear(child.Up(), c.up);
        ExpectNear(child.TransformDirection({0, 0, 1}), c.forward);
    }
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
    struct Case {
        glm::vec3 from, target, up;
    };
    // The last three look along the up direction or straight against it, where the cross product
    // of the two is zero and gives no right axis. The third is oblique: (-3,4,5) has length 7.07,
    // so forward is about (-0.42,0.57,0.71).
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 10}, {0, 1, 0}},
        {{1, 2, 3}, {11, 2, 3}, {0, 1, 0}},
        {{0, 0, 0}, {-3, 4, 5}, {0, 1, 0}},
        // Looking along the up direction leaves no sideways axis unless another one is chosen.
        {{0, 0, 0}, {0, 10, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 10}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, -10}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "target " << c.target.x << "," << c.target.y << "," << c.target.z << " up " << c.up.z);
        auto& t = Active().CreateObject("Eye").GetTransform();
        t.SetPosition(c.from);
        t.LookAt(c.target, c.up);
        ExpectNear(t.Forward(), glm::normalize(c.target - c.from));
        // Right must be of unit length and square to forward, which a zero or NaN axis would fail.
        // Which way it points is left open, since looking along up does not settle the roll.
        EXPECT_NEAR(glm::length(t.Right()), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::dot(t.Right(), t.Forward()), 0.0f, 1e-4f);
    }
}

TEST_F(TransformTest, PointsRoundTripThroughNestedTransforms) {
    auto& a = Active().CreateObject("A").GetTransform();
    auto& b = Active().CreateObject("B", &a).GetTransform();
    auto& c = Active().CreateObject("C", &b).GetTransform();
    // Each level has its own move, turn and scale, and the scale of B is uneven, so a conversion
    // that skips a level or applies the steps in the wrong order does not come back to the same
    // point.
    Place(a, {{1, 2, 3}, Euler(10, 70, -30), {2, 2, 2}});
    Place(b, {{-4, 0, 1}, Euler(0, 0, 45), {1, 3, 0.5f}});
    Place(c, {{0, 5, 0}, Euler(80, 10, 0), {0.25f, 0.25f, 0.25f}});
    for (const glm::vec3 p : {glm::vec3(0), glm::vec3(1, 0, 0), glm::vec3(-7, 3, 11), glm::vec3(100, -50, 0.5f)}) {
        // Both orders are checked, since each conversion has to undo the other. The tolerance is
        // wider than the default because rounding grows with coordinates as large as 100.
        ExpectNear(c.InverseTransformPoint(c.TransformPoint(p)), p, 1e-3f);
        ExpectNear(c.TransformPoint(c.InverseTransformPoint(p)), p, 1e-3f);
    }
    // The world origin of C is where C's position says it is.
    ExpectNear(c.TransformPoint({0, 0, 0}), c.Position());
    // A parent that moves moves the child's world values with it (cached matrices are refreshed).
    a.SetLocalPosition({101, 2, 3});
    // The matrices were already used before A moved, so both sides must now be worked out afresh
    // two levels below the change.
    ExpectNear(c.TransformPoint({0, 0, 0}), c.Position());
    // B lies between A and C. If one of the two were still at its old place, the offsets would
    // differ by the 100 units A moved.
    ExpectNear(c.Position() - b.Position(), c.TransformPoint({0, 0, 0}) - b.TransformPoint({0, 0, 0}));
}

TEST_F(TransformTest, WorldSettersUnderAParent) {
    auto& parent = Active().CreateObject("Parent").GetTransform();
    auto& child = Active().CreateObject("Child", &parent).GetTransform();
    // The parent is moved, turned and scaled, so a setter that wrote its world value straight into
    // the local one would miss.
    Place(parent, {{3, 0, -2}, Euler(0, 90, 30), {2, 2, 2}});
    child.SetPosition({1, 1, 1});
    child.SetRotation(Euler(5, 15, 25));
    // Checked after SetRotation, so it also shows that turning the child leaves its world position
    // alone.
    ExpectNear(child.Position(), {1, 1, 1});
    ExpectSameRotation(child.Rotation(), Euler(5, 15, 25));
    child.SetPositionAndRotation({-9, 4, 0}, Euler(0, 0, 0));
    ExpectNear(child.Position(), {-9, 4, 0});
    ExpectSameRotation(child.Rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(TransformTest, HierarchyRefusesCyclesAndFindsByPath) {
    auto& root = Active().CreateObject("Root").GetTransform();
    auto& arm = Active().CreateObject("Arm", &root).GetTransform();
    auto& hand = Active().CreateObject("Hand", &arm).GetTransform();
    // Hand is a grandchild of Root, so the check has to follow the whole chain of parents and not
    // just the nearest one. A refused call leaves the old parent, here none.
    root.SetParent(&hand);  // would make a loop
    EXPECT_EQ(root.Parent(), nullptr);
    root.SetParent(&root);
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(root.Find("Arm/Hand"), &hand);
    EXPECT_EQ(root.Find("Arm/Foot"), nullptr);
    // An empty path finds nothing; it does not mean the transform itself.
    EXPECT_EQ(root.Find(""), nullptr);
    // A path searched from the scene starts with the name of the root object, while one searched
    // from a transform starts with its child.
    EXPECT_EQ(Active().Find("Root/Arm/Hand"), &hand.GetSceneObject());
    EXPECT_EQ(hand.Root(), &root);
    // Moving a branch updates both child lists.
    hand.SetParent(&root);
    EXPECT_EQ(arm.ChildCount(), 0u);
    EXPECT_EQ(root.ChildCount(), 2u);
    EXPECT_EQ(Active().Find("Root/Hand"), &hand.GetSceneObject());
}

// The table of versions a watcher of many transforms reads: it follows each transform's own version
// (a change to a parent counts for its children), and a destroyed transform's slot is reused by
// the next one made, which starts from that one's own version, not the old one's.
TEST_F(TransformTest, TheTableOfVersionsFollowsEveryTransform) {
    auto& root = Active().CreateObject("Root").GetTransform();
    auto& child = Active().CreateObject("Child", &root).GetTransform();
    auto& gone = Active().CreateObject("Gone").GetTransform();
    // Asks for the table on every call rather than keeping it, so it still reads the right one if
    // the table has grown or moved in between.
    const auto agrees = [](const Transform& t) { return Transform::Versions()[t.VersionSlot()] == t.Version(); };
    EXPECT_NE(root.VersionSlot(), child.VersionSlot());
    const uint32_t before = child.Version();
    // Only the parent is touched, yet the child's version must change. The test asks for a
    // different number, not for a certain step.
    root.SetLocalPosition({1, 2, 3});
    EXPECT_NE(child.Version(), before) << "the parent moved";
    // Changes this transform before it goes, so that its slot has followed a change by the time
    // the next owner takes it over.
    gone.SetLocalScale({2, 2, 2});
    for (const Transform* t : {&root, &child, &gone}) EXPECT_TRUE(agrees(*t)) << t->GetSceneObject().Name;

    // Read before the object is destroyed, because the reference to the transform is dead once the
    // frame below has run.
    const uint32_t freed = gone.VersionSlot();
    engine::Destroy(gone.GetSceneObject());
    // Destroy takes effect only at the end of the frame, so without this the slot would still be
    // taken and the next transform would get another one.
    Frames(1);
    auto& next = Active().CreateObject("Next").GetTransform();
    EXPECT_EQ(next.VersionSlot(), freed);
    EXPECT_TRUE(agrees(next));
    // A change after the reuse must reach the table under the new owner, and the entries of the
    // other two must still match.
    next.SetLocalPosition({0, 0, 1});
    for (const Transform* t : {&root, &child, &next}) EXPECT_TRUE(agrees(*t)) << t->GetSceneObject().Name;
}

}  // namespace
