// The end-of-run dump: registered sections, the engine's counters, and sections that misbehave.
#include "engine/core/dump.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

using namespace engine;

namespace {

// Sections registered with Dump are process-wide, so the state is reset on both sides of each test
// to keep one test's sections out of the next.
class DumpTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override { engine::ProcessState::ResetAll(); }
};

TEST_F(DumpTest, SectionsAndCountersOfTheRun) {
    int money = 5;
    // Holds `money` by reference, so Collect has to run while this local is still in scope.
    Dump::Register("game", [&] { return nlohmann::json{{"Money", money}}; });
    Dump::Register("gone", [] { return nlohmann::json(1); });
    Dump::Unregister("gone");
    Runtime::Get().ActiveScene().CreateObject("Thing");
    for (int i = 0; i < 3; ++i) Runtime::Get().Frame(0.5f);
    money = 9;  // sections answer at collection time, not at registration

    const nlohmann::json d = Dump::Collect();
    EXPECT_EQ(d["game"]["Money"], 9);
    EXPECT_FALSE(d.contains("gone"));
    const auto& c = d["counters"];
    EXPECT_EQ(c["frames"], 3);
    EXPECT_DOUBLE_EQ(c["gameTime"].get<double>(), 0.75);  // each frame's time is capped at 0.25 s
    // Real time is not capped: 3 × 0.5 = 1.5, against 3 × 0.25 = 0.75 of game time.
    EXPECT_DOUBLE_EQ(c["realTime"].get<double>(), 1.5);
    EXPECT_EQ(c["scene"], Runtime::Get().ActiveScene().Name);
    // "Thing" was given no behaviour, so an object alone adds nothing to this count.
    EXPECT_EQ(c["liveBehaviours"], 0);
}

TEST_F(DumpTest, MisbehavingSectionsDoNotSpoilTheDump) {
    Dump::Register("broken", []() -> nlohmann::json { throw std::runtime_error("no level loaded"); });
    Dump::Register("counters", [] { return nlohmann::json("fake"); });  // refused: the engine's name
    // Registers a section while Collect is calling this one, so the set of sections changes
    // mid-collection.
    Dump::Register("registersAnother", [] {
        Dump::Register("late", [] { return nlohmann::json(2); });
        return nlohmann::json(1);
    });
    const nlohmann::json d = Dump::Collect();
    // The exception's text stands in for the section's value, and the sections checked below still
    // answer.
    EXPECT_EQ(d["broken"]["error"], "no level loaded");
    EXPECT_TRUE(d["counters"].is_object());
    EXPECT_EQ(d["registersAnother"], 1);
    // This second Collect also registers "late" again under the same name.
    EXPECT_EQ(Dump::Collect()["late"], 2);
}

}  // namespace
