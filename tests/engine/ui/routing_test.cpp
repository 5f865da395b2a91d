#include <gtest/gtest.h>

#include <functional>

#include "ui_fixture.h"

using namespace engine;

TEST_F(UiTest, ClicksGoToTheTopmostInteractableControlOnRelease) {
    SceneObject& canvas = MakeCanvas();
    int a = 0, b = 0, disabled = 0, under = 0, hidden = 0, belowHidden = 0, blocked = 0, iconic = 0, beneath = 0;
    MakeButton("A", canvas, {100, 100}, {300, 200}, &a);
    MakeButton("B", canvas, {300, 200}, {300, 200}, &b);  // overlaps A, drawn later: on top
    MakeButton("Under", canvas, {100, 600}, {300, 200}, &under);
    MakeButton("Disabled", canvas, {100, 600}, {300, 200}, &disabled).Interactable = false;
    MakeButton("BelowHidden", canvas, {600, 600}, {300, 200}, &belowHidden);
    SceneObject& closed = Box("ClosedScreen", canvas, {0, 0}, {1080, 1920});
    MakeButton("Hidden", closed, {600, 600}, {300, 200}, &hidden);
    closed.SetActive(false);
    MakeButton("Blocked", canvas, {100, 1000}, {300, 200}, &blocked);
    Box("Panel", canvas, {50, 950}, {500, 300}).AddComponent<UiImage>();  // a plain picture over it
    Button& withIcon = MakeButton("WithIcon", canvas, {600, 1000}, {300, 200}, &iconic);
    Box("Icon", withIcon.GetSceneObject(), {20, 20}, {100, 100}).AddComponent<UiImage>();  // child graphic
    MakeButton("Beneath", canvas, {100, 1400}, {300, 200}, &beneath);
    SceneObject& notice = Box("Notice", canvas, {50, 1350}, {500, 300});  // a word over it that lets taps by
    notice.AddComponent<UiGroup>().Blocks = false;
    notice.AddComponent<UiImage>();
    Box("Word", notice, {10, 10}, {400, 200}).AddComponent<UiImage>();

    struct Case {
        const char* Name;
        glm::vec2 Down, Up;
        std::vector<int*> Clicked;
    };
    const Case cases[] = {
        {"only A", {150, 150}, {160, 160}, {&a}},
        {"overlap goes to the top one", {350, 250}, {350, 250}, {&b}},
        {"release still inside the same control", {350, 250}, {550, 350}, {&b}},
        {"press on one, release on another", {150, 150}, {550, 350}, {}},
        {"press on one, release outside", {150, 150}, {1000, 1800}, {}},
        {"not interactable: no click, and no click through", {200, 700}, {200, 700}, {}},
        {"a control under an inactive parent is not there", {700, 700}, {700, 700}, {&belowHidden}},
        {"a picture on top blocks the control below", {200, 1100}, {200, 1100}, {}},
        {"a child graphic clicks its control", {650, 1050}, {650, 1050}, {&iconic}},
        {"pictures of a group that lets presses by do not block", {200, 1450}, {200, 1450}, {&beneath}},
        {"nothing under the pointer", {1000, 50}, {1000, 50}, {}},
    };
    int* all[] = {&a, &b, &disabled, &under, &hidden, &belowHidden, &blocked, &iconic, &beneath};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int* x : all) *x = 0;
        Pointer("down", c.Down);
        Pointer("move", c.Up);
        Pointer("up", c.Up);
        for (int* x : all) {
            const bool expected = std::find(c.Clicked.begin(), c.Clicked.end(), x) != c.Clicked.end();
            EXPECT_EQ(*x, expected ? 1 : 0);
        }
    }
}

TEST_F(UiTest, StrangePointerSequencesNeverCrashOrDoubleClick) {
    SceneObject& canvas = MakeCanvas();
    int clicks = 0;
    Button& button = MakeButton("Play", canvas, {100, 100}, {300, 200}, &clicks);

    Pointer("up", {150, 150});  // a release with no press
    EXPECT_EQ(clicks, 0);
    Pointer("tap", {150, 150});  // down and up in one frame
    EXPECT_EQ(clicks, 1);
    Pointer("down", {150, 150});
    Pointer("down", {150, 150});  // a second down without the up
    Pointer("up", {150, 150});
    Pointer("up", {150, 150});
    EXPECT_EQ(clicks, 2);

    Pointer("down", {150, 150});
    button.GetSceneObject().SetActive(false);  // hidden mid-press
    Pointer("up", {150, 150});
    EXPECT_EQ(clicks, 2);
    button.GetSceneObject().SetActive(true);

    Pointer("down", {150, 150});
    button.Interactable = false;
    Pointer("up", {150, 150});
    EXPECT_EQ(clicks, 2);
    button.Interactable = true;

    Pointer("down", {150, 150});
    Destroy(button.GetSceneObject());  // gone mid-press
    Frame();
    Pointer("up", {150, 150});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(EventSystem::Pressed(), nullptr);
}

TEST_F(UiTest, ButtonsShrinkWhilePressedAndListenersFollowTheirOwners) {
    SceneObject& canvas = MakeCanvas();
    int clicks = 0;
    Button& button = MakeButton("Next", canvas, {100, 100}, {300, 200}, &clicks);
    SceneObject& screen = Obj("WinScreen");
    int screenClicks = 0;
    button.OnClick.AddListener(screen, [&] { ++screenClicks; });

    Pointer("down", {250, 200});
    for (int i = 0; i < 10; ++i) Pointer("", {250, 200});
    EXPECT_EQ(button.PressAmount(), 1.0f);
    const UiNode& n = button.GetSceneObject().GetComponent<UiImage>()->Node();
    EXPECT_NEAR(n.CanvasMax().x - n.CanvasMin().x, 300 * button.PressScale, 1e-3f);
    EXPECT_NEAR((n.CanvasMin().x + n.CanvasMax().x) * 0.5f, 250, 1e-3f) << "shrinks about its centre";
    Pointer("up", {250, 200});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(screenClicks, 1);
    for (int i = 0; i < 10; ++i) Pointer("", {250, 200});
    EXPECT_EQ(button.PressAmount(), 0.0f);

    Destroy(screen);
    Frame();
    Pointer("tap", {250, 200});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(screenClicks, 1);
    EXPECT_EQ(button.OnClick.ListenerCount(), 1u);
}

TEST_F(UiTest, PointerOverControlAnswersForMouseAndFirstTouch) {
    SceneObject& canvas = MakeCanvas();
    Box("Panel", canvas, {0, 0}, {1080, 400}).AddComponent<UiImage>();
    Box("Label", canvas, {0, 1000}, {1080, 100}).AddComponent<Text>().Content = "labels let touches through";
    struct Case {
        glm::vec2 At;
        bool Over;
    };
    for (Case c : {Case{{500, 200}, true}, Case{{500, 1050}, false}, Case{{500, 1500}, false}}) {
        Pointer("hover", c.At);
        EXPECT_EQ(Input::IsPointerOverControl(), c.Over) << c.At.y;
    }
    // A finger on the panel.
    Pointer("down", {500, 100});
    EXPECT_TRUE(EventSystem::IsPointerOverControl());
    Pointer("up", {500, 100});
}

TEST_F(UiTest, APressOnAControlStaysTheControlsUntilItsLift) {
    SceneObject& canvas = MakeCanvas();
    SceneObject& panel = Box("Panel", canvas, {0, 0}, {1080, 400});
    panel.AddComponent<UiImage>();
    MakeButton("Close", panel, {800, 50}, {200, 200}, nullptr).OnClick.AddListener([&panel] {
        panel.SetActive(false);
    });
    MakeButton("Play", canvas, {100, 1500}, {300, 200}, nullptr);
    struct Step {
        const char* What;
        glm::vec2 At;
        bool PressOnControl;
    };
    const Step steps[] = {
        // Press and lift in one frame close the panel: nothing is under the finger any more, but the
        // press was the close control's.
        {"tap", {900, 150}, true},   {"", {900, 150}, false},     {"down", {500, 1000}, false},  // on nothing
        {"up", {500, 1000}, false},  {"down", {200, 1600}, true},  // on a control, then dragged off it
        {"move", {700, 1000}, true}, {"up", {700, 1000}, true},   {"", {700, 1000}, false},
    };
    for (const Step& s : steps) {
        Pointer(s.What, s.At);
        EXPECT_EQ(Input::IsPressOnControl(), s.PressOnControl) << "after '" << s.What << "' at " << s.At.y;
    }
    EXPECT_FALSE(panel.ActiveSelf());
    EXPECT_FALSE(Input::IsPointerOverControl());
}

// A screen that has just come up (or, for a panel over another, gone) takes no tap for its settle
// time: the press reaches no control and stays the UI's to its lift, so the game does not take it
// either. Once the time has run, taps go through as ever.
TEST_F(UiTest, AScreenThatHasJustComeUpTakesNoTapUntilItHasSettled) {
    SceneObject& canvas = MakeCanvas();
    int clicks = 0;
    MakeButton("Play", canvas, {100, 100}, {300, 200}, &clicks);
    // Guarded objects away from the button and from the free point.
    auto guarded = [&](const char* name, float settle, bool onHide) -> SceneObject& {
        SceneObject& o = Box(name, canvas, {600, 100}, {100, 100});
        TapGuard& guard = o.AddComponent<TapGuard>();
        guard.SettleTime = settle;
        guard.OnHide = onHide;
        o.SetActive(false);
        return o;
    };
    SceneObject& screen = guarded("Screen", 0.25f, false);
    SceneObject& panel = guarded("Panel", 0.25f, true);
    SceneObject& instant = guarded("Instant", 0, true);
    const glm::vec2 button{150, 150}, free{500, 900};

    struct Case {
        const char* Name;
        SceneObject* Shown;  // shown and settled before the change
        std::function<void()> Change;
        int Frames;  // between the change and the first tap
        bool Taken;
    };
    const Case cases[] = {
        {"shown, a tap 6 frames later", nullptr, [&] { screen.SetActive(true); }, 6, false},
        {"shown, a tap 10 frames later", nullptr, [&] { screen.SetActive(true); }, 10, false},
        {"shown, a tap 16 frames later", nullptr, [&] { screen.SetActive(true); }, 16, true},
        {"hidden without OnHide", &screen, [&] { screen.SetActive(false); }, 0, true},
        {"a panel with OnHide hidden", &panel, [&] { panel.SetActive(false); }, 6, false},
        {"a panel with OnHide destroyed", &panel, [&] { Destroy(&panel); }, 6, true},
        {"no settle time, shown and hidden", nullptr,
         [&] {
             instant.SetActive(true);
             instant.SetActive(false);
         },
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Shown) c.Shown->SetActive(true);
        for (int i = 0; i < 30; ++i) Frame();
        ASSERT_FALSE(EventSystem::IsSettling());

        clicks = 0;
        c.Change();
        for (int i = 0; i < c.Frames; ++i) Frame();
        // A press on no control is the game's only when the UI lets it through; one held back
        // stays the UI's to its lift, not beyond.
        Pointer("down", free);
        EXPECT_EQ(Input::IsPressOnControl(), !c.Taken);
        Pointer("up", free);
        Frame();
        EXPECT_FALSE(Input::IsPressOnControl());
        Pointer("tap", button);
        EXPECT_EQ(clicks, c.Taken ? 1 : 0);
        screen.SetActive(false);
    }
}
