// Sequences a real device produces that a naive input state gets wrong.
#include <gtest/gtest.h>

#include "engine/core/process_state.h"
#include "engine/input/input.h"

using namespace engine;

namespace {

class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::ResetAll(); }
    InputState& S() { return Input::Current(); }
};

TEST_F(InputStateTest, SecondFingerNeverTakesOverThePrimaryPointer) {
    S().NextFrame();
    S().ContactDown(100, {1, 1});
    S().NextFrame();
    S().ContactDown(200, {50, 50});
    EXPECT_FALSE(Input::GetMouseButtonDown(0));  // already down through the first finger
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).FingerId, 1);
    S().ContactMove(200, {60, 60});
    EXPECT_EQ(Input::MousePosition(), glm::vec2(1, 1));

    // First finger lifts: the pointer goes up although a finger is still on the glass.
    S().NextFrame();
    S().ContactUp(100);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    S().NextFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).FingerId, 1);
    EXPECT_FALSE(Input::GetMouseButton(0));

    // A new finger takes the free id 0 and, with no primary, becomes the pointer.
    S().ContactDown(300, {7, 7});
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(7, 7));
    EXPECT_EQ(Input::GetTouch(1).FingerId, 0);
}

TEST_F(InputStateTest, OddSequencesAreHarmless) {
    S().NextFrame();
    S().ContactUp(5);            // a lift never pressed
    S().ContactMove(5, {3, 3});  // a move never pressed
    S().KeyReleased(Key::A);     // a key never held
    S().KeyPressed(Key::Unknown);
    S().OtherButton(7, true);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetKeyUp(Key::A));
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::GetMouseButton(-1));
    EXPECT_EQ(Input::GetTouch(-1).FingerId, 0);  // out of range gives a blank touch, not a crash
    EXPECT_EQ(Input::GetTouch(99).FingerId, 0);

    // Down twice is one contact; more fingers than slots are ignored.
    S().ContactDown(1, {0, 0});
    S().ContactDown(1, {4, 4});
    EXPECT_EQ(Input::TouchCount(), 1);
    for (int64_t id = 2; id < 30; ++id) S().ContactDown(id, {0, 0});
    EXPECT_EQ(Input::TouchCount(), InputState::MaxTouches);

    // Down and up within one frame shows both edges.
    S().Reset();
    S().NextFrame();
    S().ContactDown(1, {2, 2});
    S().ContactUp(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputStateTest, LosingFocusReleasesEverythingHeld) {
    S().NextFrame();
    S().ContactDown(InputState::MouseContact, {1, 1});
    S().ContactDown(9, {2, 2});
    S().KeyPressed(Key::W);
    S().OtherButton(1, true);
    S().NextFrame();
    S().ReleaseAll();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_TRUE(Input::GetKeyUp(Key::W));
    EXPECT_FALSE(Input::GetKey(Key::W));
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).Phase, TouchPhase::Canceled);
    S().NextFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
    // The release that arrives later for the old press does nothing.
    S().ContactUp(InputState::MouseContact);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputStateTest, TypedTextIsPerFrameAndNeverSplitsACharacter) {
    S().NextFrame();
    S().AppendText("h\xC3\xA9");  // "hé"
    EXPECT_EQ(Input::TextInput(), "h\xC3\xA9");
    S().AppendText(std::string(InputState::MaxText - 4, 'x'));  // one byte left, and "é" needs two
    S().AppendText("\xC3\xA9");
    EXPECT_EQ(Input::TextInput().size(), InputState::MaxText - 1u);
    EXPECT_EQ(Input::TextInput().back(), 'x');
    S().NextFrame();
    EXPECT_TRUE(Input::TextInput().empty());
}

TEST_F(InputStateTest, LaterStepsOfALongFrameSeeWhatIsHeldButNoEdgeAgain) {
    S().NextFrame();
    S().ContactDown(1, {10, 20});
    S().ContactDown(2, {30, 40});
    S().ContactUp(2);
    S().KeyPressed(Key::Space);
    S().AppendText("a");
    S().RequestQuit();
    S().NextStep();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(10, 20));
    ASSERT_EQ(Input::TouchCount(), 1);  // the finger lifted in the first step is gone
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Stationary);
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));
    EXPECT_TRUE(Input::TextInput().empty());
    EXPECT_TRUE(Input::QuitRequested()) << "a quit asked for this frame stands to its end";
    S().NextFrame();
    EXPECT_FALSE(Input::QuitRequested());
}

TEST_F(InputStateTest, PointerOverControlAsksTheInstalledHook) {
    EXPECT_FALSE(Input::IsPointerOverControl());
    Input::SetPointerOverControlHook([] { return true; });
    EXPECT_TRUE(Input::IsPointerOverControl());
    Input::SetPointerOverControlHook(nullptr);
    EXPECT_FALSE(Input::IsPointerOverControl());
}

TEST(KeyNames, RoundTripEveryKey) {
    for (int i = 1; i < KeyCount; ++i) {
        const Key k = static_cast<Key>(i);
        EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
    }
    EXPECT_EQ(KeyFromName("escape"), Key::Escape);
    EXPECT_EQ(KeyFromName("Unknown"), Key::Unknown);
    EXPECT_EQ(KeyFromName(""), Key::Unknown);
}

}  // namespace
