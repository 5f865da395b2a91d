// Scripted input played frame by frame through the input module, as the headless runner plays it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_source.h"

using namespace engine;

namespace {

// What game code could see of the primary pointer and finger 0 in one frame.
struct PointerFrame {
    // Down and Up are edges, true only in the frame where the change happens, while Held is the
    // state once that frame's commands have played. The frame in which a tap lifts therefore reads
    // false, false, true.
    bool Down, Held, Up;
    glm::vec2 Position;
    int Touches;
    TouchPhase Phase;  // of finger 0, when there is a touch
};

// Plays a script against a real InputModule and reads the result through the static Input calls,
// as game code would. A test calls Play once, then Step for each frame, and looks at Input only
// after the Step it is interested in.
class ScriptedInput : public ::testing::Test {
protected:
    // The script must parse before the module is built, so a mistake in a test's own script fails
    // here with the parser's message. The module then takes ownership of the source.
    void Play(const std::string& script) {
        auto source = std::make_unique<ScriptedInputSource>();
        std::string error;
        ASSERT_TRUE(source->Parse(script, "test.script", error)) << error;
        _module = std::make_unique<InputModule>(glm::ivec2(540, 960));
        _module->AddSource(std::move(source));
    }
    // The first call plays frame 1 of the script, the second frame 2 and so on; a frame without
    // commands still counts.
    void Step() { _module->BeginFrame(); }
    // Canceled is only a filler for Phase: it is replaced when there is a touch to ask, and the
    // comparison skips it when there is none.
    PointerFrame Snapshot() const {
        PointerFrame f{Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
                       Input::MousePosition(),       Input::TouchCount(),      TouchPhase::Canceled};
        if (f.Touches > 0) f.Phase = Input::GetTouch(0).Phase;
        return f;
    }
    std::unique_ptr<InputModule> _module;
};

// Frames 4, 6 and 9 have no command of their own. They show what carries over (a held finger turns
// Stationary, the pointer keeps its place) and what must not (edges and the ended touch).
TEST_F(ScriptedInput, PointerEdgesAndTouchMirrorFrameByFrame) {
    Play(R"(# a drag, then a tap
at 2 down 100 200
at 3 move 150 210
at 5 up
at 7 tap 10 20
)");
    // Index 0 is frame 1. The script has no line for frame 8: the tap at 7 makes that lift itself.
    const std::vector<PointerFrame> expected = {
        // down   held   up     position     touches phase of finger 0
        {false, false, false, {0, 0}, 0, TouchPhase::Canceled},       // 1: nothing yet
        {true, true, false, {100, 200}, 1, TouchPhase::Began},        // 2
        {false, true, false, {150, 210}, 1, TouchPhase::Moved},       // 3
        {false, true, false, {150, 210}, 1, TouchPhase::Stationary},  // 4
        {false, false, true, {150, 210}, 1, TouchPhase::Ended},       // 5: lifted where it was
        {false, false, false, {150, 210}, 0, TouchPhase::Canceled},   // 6: the ended touch is gone
        {true, true, false, {10, 20}, 1, TouchPhase::Began},          // 7: tap goes down...
        {false, false, true, {10, 20}, 1, TouchPhase::Ended},         // 8: ...and up the next frame
        {false, false, false, {10, 20}, 0, TouchPhase::Canceled},     // 9
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        Step();
        const PointerFrame got = Snapshot(), want = expected[i];
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(got.Down, want.Down);
        EXPECT_EQ(got.Held, want.Held);
        EXPECT_EQ(got.Up, want.Up);
        EXPECT_EQ(got.Position, want.Position);
        // The count has to match before the touch is looked at, since the checks below read touch
        // 0.
        ASSERT_EQ(got.Touches, want.Touches);
        if (got.Touches > 0) {
            EXPECT_EQ(got.Phase, want.Phase);
            // The drag and the later tap both report finger 0, because the id is free again once
            // the first touch has ended.
            EXPECT_EQ(Input::GetTouch(0).FingerId, 0);
            EXPECT_EQ(Input::GetTouch(0).Position, want.Position);
        }
    }
}

TEST_F(ScriptedInput, MoveCarriesDeltaAndHoverMovesOnlyThePointer) {
    // Frame 1 moves with no finger down, which is the hover case: the pointer goes to 5 5, but
    // there is no touch and no button.
    Play("at 1 move 5 5\nat 2 down 10 10\nat 3 move 14 7\nat 3 move 20 4\n");
    Step();
    EXPECT_EQ(Input::MousePosition(), glm::vec2(5, 5));
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButton(0));
    // Frame 2 presses at 10 10. Frame 3 moves by (4, -3) to 14 7 and then by (6, -3) to 20 4,
    // giving (10, -6) in total; keeping only the last move would give (6, -3).
    Step();
    Step();
    // Two moves in one frame add up to one delta.
    EXPECT_EQ(Input::GetTouch(0).DeltaPosition, glm::vec2(10, -6));
    // Nothing is scripted for frame 4, so the delta must fall back to zero instead of repeating
    // that of frame 3.
    Step();
    EXPECT_EQ(Input::GetTouch(0).DeltaPosition, glm::vec2(0, 0));
}

// A key command presses in its own frame and releases in the next, while hold lasts until a
// release line. The names are written as space, Left and LEFT because case does not matter.
TEST_F(ScriptedInput, KeysPressHoldAndRelease) {
    Play("at 1 key space\nat 2 hold Left\nat 4 release LEFT\nat 4 key F12\nat 5 quit\n");
    struct Row {
        Key K;
        bool Down, Held, Up;
    };
    // Each inner list names just the keys worth checking in that frame. Left is checked from frame
    // 1, before its hold, to show that it does not start early.
    const std::vector<std::vector<Row>> frames = {
        {{Key::Space, true, true, false}, {Key::Left, false, false, false}},
        {{Key::Space, false, false, true}, {Key::Left, true, true, false}},
        {{Key::Space, false, false, false}, {Key::Left, false, true, false}},
        {{Key::Left, false, false, true}, {Key::F12, true, true, false}},
        {{Key::F12, false, false, true}, {Key::Left, false, false, false}},
    };
    for (size_t f = 0; f < frames.size(); ++f) {
        Step();
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        for (const Row& r : frames[f]) {
            SCOPED_TRACE(std::string(KeyName(r.K)));
            EXPECT_EQ(Input::GetKeyDown(r.K), r.Down);
            EXPECT_EQ(Input::GetKey(r.K), r.Held);
            EXPECT_EQ(Input::GetKeyUp(r.K), r.Up);
        }
        // Index 4 is frame 5, the one with the quit line; a quit seen in an earlier frame fails
        // too.
        EXPECT_EQ(Input::QuitRequested(), f == 4);
    }
}

// The up is written first but plays last. Within frame 2 the down at 1 1 comes before the move to
// 9 9, so the frame shows the press edge together with the final position; the other order would
// leave the pointer at 1 1.
TEST_F(ScriptedInput, LinesOutOfOrderPlayByFrameAndInFileOrderWithinAFrame) {
    Play("at 3 up\nat 2 down 1 1\nat 2 move 9 9\n");
    Step();
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(9, 9));
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST(ScriptParse, BadLinesNameFileLineAndProblem) {
    struct Case {
        const char* Text;
        const char* Expected;
    };
    const Case cases[] = {
        {"at 1 jump 3 4", "s.txt:1: unknown command \"jump\""},
        {"\n# fine\nat x down 1 2", "s.txt:3: frame \"x\""},
        {"at 0 up", "s.txt:1: frame \"0\""},
        {"at -4 up", "s.txt:1: frame \"-4\""},
        {"at 99999999999999999999 up", "s.txt:1: frame"},
        {"at 1 down 10", "s.txt:1: \"down\" takes X Y"},
        {"at 1 tap 1 2 3", "s.txt:1: \"tap\" takes X Y"},
        {"at 1 move ten 4", "s.txt:1: \"ten 4\" is not a pixel position"},
        {"at 1 down nan 4", "s.txt:1: \"nan 4\" is not a pixel position"},
        {"at 1 down 1 inf", "s.txt:1: \"1 inf\" is not a pixel position"},
        {"at 1 up now", "s.txt:1: \"up\" takes nothing after it"},
        {"at 1 key Hyper", "s.txt:1: unknown key \"Hyper\""},
        {"at 1 hold", "s.txt:1: \"hold\" takes a key name"},
        {"at 1 app sleep", "s.txt:1: unknown app event \"sleep\""},
        {"at 1 app", "s.txt:1: \"app\" takes an event name"},
        {"at 2", "s.txt:1: expected \"at FRAME COMMAND\""},
        {"down 1 2", "s.txt:1: expected \"at FRAME COMMAND\", found \"down\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        ScriptedInputSource s;
        std::string error;
        EXPECT_FALSE(s.Parse(c.Text, "s.txt", error));
        // Searching backwards from position 0 can match only at the start, so Expected may be just
        // the beginning of the message.
        EXPECT_EQ(error.rfind(c.Expected, 0), 0u) << error;
    }
}

// One finger: a press needs it lifted in an earlier frame, else it would land as a move and click
// nothing. The line named is the press, in play order (lines may be written in any order).
TEST(ScriptParse, APressWhileTheFingerIsDownOrJustLiftingIsABadLine) {
    struct Case {
        const char* Text;
        const char* Expected;  // nullptr: the script is fine
    };
    // A tap in frame 4 lifts in frame 5, so the next press may come in frame 6 at the earliest.
    // The app events focus-lost and background lift the finger as an up does, while focus-gained
    // leaves it down. An up with no finger down is accepted.
    const Case cases[] = {
        {"at 1 down 5 5\nat 9 tap 1 2", "s.txt:2: the finger is already down (line 1); lift it with \"up\" first"},
        {"at 1 down 5 5\nat 3 down 6 6", "s.txt:2: the finger is already down (line 1)"},
        {"at 9 tap 1 2\nat 1 down 5 5", "s.txt:1: the finger is already down (line 2)"},
        {"at 1 down 5 5\nat 1 tap 1 2", "s.txt:2: the finger is already down (line 1)"},
        {"at 4 tap 1 2\nat 5 tap 1 2",
         "s.txt:2: the finger lifts in frame 5 (line 1); it can go down again from frame 6"},
        {"at 1 down 5 5\nat 4 up\nat 4 down 1 1", "s.txt:3: the finger lifts in frame 4 (line 2)"},
        {"at 1 down 5 5\nat 4 app focus-lost\nat 4 tap 1 1", "s.txt:3: the finger lifts in frame 4 (line 2)"},
        {"at 1 down 5 5\nat 4 up\nat 5 tap 1 2", nullptr},
        {"at 4 tap 1 2\nat 6 tap 1 2\nat 6 up\nat 6 move 3 3", nullptr},
        {"at 1 down 5 5\nat 4 app background\nat 5 tap 1 2", nullptr},
        {"at 1 down 5 5\nat 4 app focus-gained\nat 5 tap 1 2", "s.txt:3: the finger is already down (line 1)"},
        {"at 2 up\nat 3 up\nat 4 tap 1 2\nat 8 up", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        ScriptedInputSource s;
        std::string error;
        EXPECT_EQ(s.Parse(c.Text, "s.txt", error), c.Expected == nullptr) << error;
        if (c.Expected) {
            EXPECT_EQ(error.rfind(c.Expected, 0), 0u) << error;
        }
    }
}

// Error lines go to a terminal: what the script holds is escaped and cut, never passed through.
TEST(ScriptParse, HostileTextIsQuotedVisiblyAndShort) {
    using namespace std::string_literals;
    // Text is a std::string because one case holds a NUL, at which a plain C string would end.
    struct Case {
        const char* What;
        std::string Text;
        std::string Expected;
    };
    const std::vector<Case> cases = {
        {"a terminal escape sequence", "at 1 \x1b[2Jwipe", "s.txt:1: unknown command \"\\x1b[2Jwipe\""},
        {"a NUL inside a word", "at 1 ju\0mp 1 2"s, "s.txt:1: unknown command \"ju\\x00mp\""},
        {"a byte-order mark that is not the first thing in the file",
         "\n\xEF\xBB\xBF"
         "at 1 up",
         "s.txt:2: expected \"at FRAME COMMAND\", found \"\\ufeffat\""},
        {"a word of five megabytes", "at 1 " + std::string(5'000'000, 'x'),
         "s.txt:1: unknown command \"" + std::string(64, 'x') + "\"... (5000000 bytes)"},
    };
    for (const Case& c : cases) {
        // The trace shows What instead of Text, so a failure does not print five megabytes.
        SCOPED_TRACE(c.What);
        ScriptedInputSource s;
        std::string error;
        EXPECT_FALSE(s.Parse(c.Text, "s.txt", error));
        EXPECT_EQ(error.substr(0, c.Expected.size()), c.Expected);
        // The bound proves the cut: the message stays short however long the word in the script
        // is.
        EXPECT_LT(error.size(), 300u);
    }
}

TEST(ScriptParse, AByteOrderMarkBeforeTheFirstLineIsNoPartOfIt) {
    ScriptedInputSource s;
    std::string error;
    ASSERT_TRUE(
        s.Parse("\xEF\xBB\xBF"
                "at 3 tap 10 20\n",
                "s.txt", error))
        << error;
    // One tap line becomes two events, the press in frame 3 and the lift after it.
    ASSERT_EQ(s.Events().size(), 2u);
    EXPECT_EQ(s.Events()[0].Frame, 3);
}

TEST(ScriptParse, CommentsBlankLinesCrlfAndFractions) {
    ScriptedInputSource s;
    std::string error;
    ASSERT_TRUE(s.Parse("\r\n   \n# only a comment\r\nat 4 down 1.5 2.25   # trailing comment\r\n", "s", error))
        << error;
    ASSERT_EQ(s.Events().size(), 1u);
    EXPECT_EQ(s.Events()[0].Frame, 4);
    EXPECT_EQ(s.Events()[0].Position, glm::vec2(1.5f, 2.25f));
    EXPECT_EQ(s.Events()[0].Line, 4);
}

// The message has to name the path, so that whoever runs the script can tell which file was not
// found.
TEST(ScriptParse, MissingFileIsAnError) {
    ScriptedInputSource s;
    std::string error;
    EXPECT_FALSE(s.Load("/nonexistent/dir/input.script", error));
    EXPECT_NE(error.find("/nonexistent/dir/input.script"), std::string::npos);
}

}  // namespace
