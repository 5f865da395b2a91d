// The effect object cache: copies made once and reused when they have finished, first finished first.
#include "game/core/effect_cache.h"

#include <gtest/gtest.h>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/render/particles.h"
#include "engine/render/render_module.h"
#include "game/core/test_helpers.h"

namespace game {
namespace {

class EffectCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        engine::RegisterRenderTypes();  // copies are made by registered type
        // As the shipped effects: the root ends the effect after its time.
        effect.Root->AddComponent<engine::AutoDeactivate>().After = 0.1f;
    }
    void TearDown() override { engine::ProcessState::ResetAll(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(0.05f);
    }
    engine::Template effect = game_test::MakeTemplate("Puff");
};

TEST_F(EffectCacheTest, AFinishedCopyIsReusedAtTheNewPlaceTheEarliestFinishedFirst) {
    const glm::quat turned = glm::angleAxis(1.0f, glm::vec3(0, 0, 1));
    engine::SceneObject* a = Helper::SpawnCached(&effect, {1, 2, 3}, turned);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, effect.Root) << "a copy, not the template";
    EXPECT_TRUE(a->ActiveSelf());
    game_test::ExpectNear(a->GetTransform().Position(), {1, 2, 3}, 1e-5f, "new copy");
    engine::SceneObject* b = Helper::SpawnCached(&effect, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_NE(a, b) << "two calls in one frame: two copies";
    const engine::Ref<engine::SceneObject> refA(a), refB(b);

    Frames(3);  // both finished
    ASSERT_FALSE(a->ActiveSelf());
    ASSERT_EQ(Helper::Cached().at(&effect)->size(), 2u);
    engine::SceneObject* again = Helper::SpawnCached(&effect, {4, 5, 6}, turned);
    EXPECT_EQ(again, a) << "the one that finished first";
    EXPECT_TRUE(again->ActiveSelf());
    game_test::ExpectNear(again->GetTransform().Position(), {4, 5, 6}, 1e-5f, "reused copy");
    EXPECT_NEAR(std::abs(glm::dot(again->GetTransform().Rotation(), turned)), 1.0f, 1e-5f);
    EXPECT_EQ(Helper::SpawnCached(&effect, {}, glm::quat(1, 0, 0, 0)), b);
    engine::SceneObject* third = Helper::SpawnCached(&effect, {}, glm::quat(1, 0, 0, 0));
    EXPECT_TRUE(third != a && third != b) << "none idle: a new copy";
    EXPECT_EQ(Helper::Cached().at(&effect)->size(), 0u) << "a copy in play is in no list";

    // A copy destroyed by hand leaves a dead entry; it is passed over.
    Frames(3);
    engine::Destroy(b);
    Frames(1);
    EXPECT_FALSE(refB);
    engine::SceneObject* next = Helper::SpawnCached(&effect, {}, glm::quat(1, 0, 0, 0));
    EXPECT_TRUE(next && next != b && next->ActiveSelf());

    EXPECT_EQ(Helper::SpawnCached(nullptr, {}, glm::quat(1, 0, 0, 0)), nullptr) << "no effect set: nothing shown";
}

TEST_F(EffectCacheTest, AfterClearingTheNextCallMakesANewCopy) {
    engine::SceneObject* first = Helper::SpawnCached(&effect, {}, glm::quat(1, 0, 0, 0));
    Frames(3);
    Helper::ClearCached();
    EXPECT_TRUE(Helper::Cached().empty());
    engine::SceneObject* second = Helper::SpawnCached(&effect, {}, glm::quat(1, 0, 0, 0));
    EXPECT_NE(second, first);
    // The old copy finishing again lands in the list nobody reaches any more.
    first->SetActive(true);
    Frames(3);
    EXPECT_EQ(Helper::Cached().at(&effect)->size(), 1u) << "only the new copy is idle in the new list";
}

TEST_F(EffectCacheTest, PrewarmedCopiesWaitIdleAndAreTakenBeforeAnyIsMade) {
    Helper::PrewarmCached(&effect, 3);
    Helper::PrewarmCached(&effect, 2);  // already enough
    ASSERT_EQ(Helper::Cached().at(&effect)->size(), 3u);
    int copies = 0;
    for (const auto& o : engine::Runtime::Get().ActiveScene().Objects())
        if (o->Name == "Puff") {
            ++copies;
            EXPECT_FALSE(o->ActiveSelf()) << "made idle";
        }
    EXPECT_EQ(copies, 3);
    engine::SceneObject* first = Helper::Cached().at(&effect)->front().Get();
    EXPECT_EQ(Helper::SpawnCached(&effect, {1, 0, 0}, glm::quat(1, 0, 0, 0)), first);
    EXPECT_TRUE(first->ActiveSelf());
    EXPECT_EQ(Helper::Cached().at(&effect)->size(), 2u);
}

// Short of memory, the copies made for a busy moment go and the warm ones stay; a copy in play is
// not touched and, once finished, is idle in its list again.
TEST_F(EffectCacheTest, TrimmingDropsIdleCopiesBeyondTheWarmOnes) {
    Helper::PrewarmCached(&effect, 2);
    std::vector<engine::Ref<engine::SceneObject>> busy;
    for (int i = 0; i < 5; ++i) busy.emplace_back(Helper::SpawnCached(&effect, {}, glm::quat(1, 0, 0, 0)));
    engine::Ref<engine::SceneObject> playing(Helper::SpawnCached(&effect, {}, glm::quat(1, 0, 0, 0)));
    for (auto& copy : busy) copy->SetActive(false);  // finished
    ASSERT_EQ(Helper::Cached().at(&effect)->size(), 5u);

    EXPECT_EQ(Helper::TrimCached(2), 3);
    EXPECT_EQ(Helper::Cached().at(&effect)->size(), 2u);
    ASSERT_TRUE(playing);
    EXPECT_TRUE(playing->ActiveSelf());
    Frames(1);
    int alive = 0;
    for (const auto& copy : busy) alive += copy ? 1 : 0;
    EXPECT_EQ(alive, 2) << "the earliest finished stay";
    Frames(3);
    EXPECT_EQ(Helper::Cached().at(&effect)->size(), 3u) << "the one in play came back when it finished";
    EXPECT_EQ(Helper::TrimCached(5), 0);
}

}  // namespace
}  // namespace game
