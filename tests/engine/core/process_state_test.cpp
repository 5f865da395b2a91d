// The one reset of process state: after it the process is as freshly started, and the scenes go
// first, while the state their objects' OnDestroy still reads is there.
#include "engine/core/process_state.h"

#include <cstring>

#include "core_fixture.h"
#include "engine/core/build_flags.h"
#include "engine/core/dump.h"
#include "engine/core/log.h"

namespace {
using namespace core_test;

struct Registered {
    int Value = 0;
};

// Notes, when its object goes, whether the service it was made with is still registered.
struct Leaver final : engine::Behaviour {
    // Points at a local of the test. OnDestroy writes through it without a null check, so it has
    // to be set before the object goes, and the bool has to outlive the object.
    bool* SawService = nullptr;
    void OnDestroy() override { *SawService = engine::Services::Get<Registered>() != nullptr; }
};

// At namespace scope because the sink lambda captures nothing and still has to count.
int g_sinkLines = 0;

class ProcessStateTest : public CoreTest {};

TEST_F(ProcessStateTest, ScenesGoFirstWhileEveryOtherStateIsStillThere) {
    Registered service;
    engine::Services::Set(&service);
    // Starts false, so a true after the reset also shows that an OnDestroy ran. Both Leavers write
    // to it, and the one destroyed last decides its final value.
    bool sawService = false;
    Active().CreateObject("Level").AddComponent<Leaver>().SawService = &sawService;
    engine::SceneObject& kept = Active().CreateObject("Kept");
    kept.AddComponent<Leaver>().SawService = &sawService;
    engine::DontDestroyOnLoad(kept);

    engine::ProcessState::ResetAll();
    EXPECT_TRUE(sawService);
    EXPECT_FALSE(engine::Services::Has<Registered>());
    EXPECT_TRUE(Active().Objects().empty());
    EXPECT_TRUE(engine::Runtime::Get().PersistentScene().Objects().empty());

    const std::vector<const char*> names = engine::ProcessState::Names();
    ASSERT_FALSE(names.empty());
    EXPECT_STREQ(names.front(), "runtime");
}

TEST_F(ProcessStateTest, EveryPieceOfCoreStateStartsFresh) {
    Registered service;
    engine::Services::Set(&service);
    // From here to the reset each piece of state is moved off its fresh value; otherwise the
    // checks below would pass without anything being reset.
    Frames(3);
    engine::Time::Scale = 0.5f;
    engine::Time::Paused = true;
    // No frame runs after this call, so the load is still pending when the reset comes.
    engine::Runtime::Get().LoadScene("Next");
    engine::Dump::Register("level", [] { return nlohmann::json(1); });
    engine::Log::SetExtraSink([](engine::LogLevel, std::string_view) { ++g_sinkLines; });
    engine::SetAutoplay(true);
    engine::SetHeadless(true);

    engine::ProcessState::ResetAll();
    EXPECT_FALSE(engine::Services::Has<Registered>());
    EXPECT_EQ(engine::Time::FrameCount(), 0);
    EXPECT_EQ(engine::Time::GameTime(), 0);
    EXPECT_EQ(engine::Time::Scale, 1.0f);
    EXPECT_FALSE(engine::Time::Paused);
    EXPECT_FALSE(engine::Runtime::Get().IsLoadPending());
    EXPECT_FALSE(engine::Dump::Collect().contains("level"));
    // Zeroed after the reset, so lines the sink counted earlier don't matter and only the next
    // Info could raise it.
    g_sinkLines = 0;
    engine::Log::Info("after the reset");
    EXPECT_EQ(g_sinkLines, 0);
    EXPECT_FALSE(engine::IsAutoplay());
    EXPECT_FALSE(engine::IsHeadless());

    // Every owner registered once.
    const std::vector<const char*> names = engine::ProcessState::Names();
    // Each pair is compared once, by text, since equal names may sit at different addresses.
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j) EXPECT_STRNE(names[i], names[j]);
}

}  // namespace
