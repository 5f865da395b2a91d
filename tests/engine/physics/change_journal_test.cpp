// The journal of collider changes that code keeping old query results reads: each kind of change
// reports the shape before and after, and entries stay right as the ring wraps round.
#include <functional>
#include <glm/gtc/quaternion.hpp>

#include "physics_fixture.h"

namespace engine::test {
namespace {

void ExpectSame(const WorldShape& a, const WorldShape& b, const std::string& what) {
    EXPECT_EQ(a.Type, b.Type) << what;
    EXPECT_EQ(a.Centre, b.Centre) << what;
    EXPECT_EQ(a.AxisX, b.AxisX) << what;
    EXPECT_EQ(a.AxisY, b.AxisY) << what;
    EXPECT_EQ(a.AxisZ, b.AxisZ) << what;
    EXPECT_EQ(a.Half, b.Half) << what;
}

bool Contains(const Physics::Change& c, const WorldShape& s) {
    const glm::vec3 reach = glm::abs(s.AxisX) * s.Half.x + glm::abs(s.AxisY) * s.Half.y + glm::abs(s.AxisZ) * s.Half.z;
    const glm::vec3 lo = s.Centre - reach, hi = s.Centre + reach;
    return glm::all(glm::lessThanEqual(c.Lo, lo)) && glm::all(glm::lessThanEqual(hi, c.Hi));
}

class ChangeJournalTest : public PhysicsTest {
protected:
    // Runs `change` and checks it made exactly one entry, from the shape the collider had to the
    // one it has now (nullopt: it is not in the world).
    void ExpectOneChange(const std::string& what, const std::function<void()>& change, bool hadBefore, bool hasAfter) {
        const WorldShape was = Cube->GetWorldShape();
        const uint64_t n = Physics::ChangeCount();
        change();
        ASSERT_EQ(Physics::ChangeCount(), n + 1) << what;
        const Physics::Change* c = Physics::GetChange(n);
        ASSERT_NE(c, nullptr) << what;
        EXPECT_EQ(c->Number, n) << what;
        EXPECT_EQ(c->LayerBit, 1u << 4) << what;
        ASSERT_EQ(c->HadBefore, hadBefore) << what;
        ASSERT_EQ(c->HasAfter, hasAfter) << what;
        if (hadBefore) {
            ExpectSame(c->Before, was, what + ", before");
            EXPECT_TRUE(Contains(*c, c->Before)) << what;
        }
        if (hasAfter) {
            ExpectSame(c->After(), Cube->GetWorldShape(), what + ", after");
            EXPECT_TRUE(Contains(*c, c->After())) << what;
        }
    }

    void SetUp() override {
        PhysicsTest::SetUp();
        Object = &Make("Cube", {0, 3.5f, 10}, 4);
        Cube = &Object->AddComponent<BoxCollider>();
        Physics::ChangeCount();  // brings it in
    }
    SceneObject* Object = nullptr;
    BoxCollider* Cube = nullptr;
};

TEST_F(ChangeJournalTest, EachKindOfChangeReportsTheShapeBeforeAndAfter) {
    Transform& t = Object->GetTransform();
    ExpectOneChange(
        "moved",
        [&] {
            t.SetPosition({0, 3.5f, 12});
        },
        true, true);
    ExpectOneChange(
        "turned", [&] { t.SetRotation(glm::angleAxis(0.5f, glm::vec3(0, 0, 1))); }, true, true);
    ExpectOneChange(
        "scaled",
        [&] {
            t.SetLocalScale({2, 1, 1});
        },
        true, true);
    ExpectOneChange(
        "moved after scaling",
        [&] {
            t.SetPosition({1, 3.5f, 12});
        },
        true, true);
    ExpectOneChange(
        "switched off", [&] { Object->SetActive(false); }, true, false);
    ExpectOneChange(
        "switched on", [&] { Object->SetActive(true); }, false, true);
    // A pose written again unchanged moves nothing a query could see.
    const uint64_t n = Physics::ChangeCount();
    t.SetPosition(t.Position());
    EXPECT_EQ(Physics::ChangeCount(), n);
}

// Moves and turns take turns through more than a whole ring, so every slot is reused by the other
// kind: a move must never report the shape a turn left in its slot, nor a turn the moved one's.
TEST_F(ChangeJournalTest, EntriesStayRightAsTheRingWrapsRound) {
    Transform& t = Object->GetTransform();
    const uint64_t first = Physics::ChangeCount();
    for (size_t i = 0; i < Physics::ChangeJournalSize + 3; ++i) {
        const float f = static_cast<float>(i);
        if (i % 2)
            ExpectOneChange(
                "move " + std::to_string(i),
                [&] {
                    t.SetPosition({0, 3.5f, 10 + f * 0.01f});
                },
                true, true);
        else
            ExpectOneChange(
                "turn " + std::to_string(i),
                [&] { t.SetRotation(glm::angleAxis((f + 1) * 0.001f, glm::vec3(0, 0, 1))); }, true, true);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Physics::GetChange(first), nullptr) << "overwritten";
    EXPECT_EQ(Physics::GetChange(Physics::ChangeCount()), nullptr) << "not made yet";
}

}  // namespace
}  // namespace engine::test
