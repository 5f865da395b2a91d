// The tuning screen and the tuning keys over the screen root built in code.
#include "game/ui/tuning.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ecs/systems.h"
#include "engine/core/build_flags.h"
#include "game/core/test_helpers.h"
#include "screens_fixture.h"

namespace ui_test {
namespace {

using game::Progress;
using game::States;

// A refused text must give an empty optional, not zero, since "0" is a valid reading of its own.
// The whole text has to be a number: "2.7x" fails although it begins with one. A comma counts as
// the decimal point, so "2,7" reads as 2.7, but a second separator as in "2,7,1" is refused.
TEST(ParseNumber, ReadsWhatPeopleTypeAndNothingElse) {
    struct Case {
        const char* Text;
        std::optional<float> Value;
    };
    const Case cases[] = {
        {"2.7", 2.7f},
        {"-2.7", -2.7f},
        {" 3.5 ", 3.5f},
        {"+4", 4.0f},
        {"2,7", 2.7f},
        {"1e3", 1000.0f},
        {"0", 0.0f},
        {"-0.5", -0.5f},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"2.7x", std::nullopt},
        {"1.2.3", std::nullopt},
        {"2,7,1", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e40", std::nullopt},  // beyond a float
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::optional<float> read = game::Helper::ParseNumber(c.Text);
        // The assertion ends the test on a mismatch, so both optionals are known to hold a value
        // before they are dereferenced below.
        ASSERT_EQ(read.has_value(), c.Value.has_value());
        if (read) {
            EXPECT_FLOAT_EQ(*read, *c.Value);
        }
    }
    // Number texts carry no padding zeros. The tests below compare labels and slider values
    // through this same function, so a change of format here shows up there too.
    EXPECT_EQ(game::Helper::NumberText(8), "8");
    EXPECT_EQ(game::Helper::NumberText(2.7f), "2.7");
    EXPECT_EQ(game::Helper::NumberText(-0.25f), "-0.25");
}

// Gives the configuration known values that lie inside the ranges of their sliders, so each slider
// can stand at its value; the bullet speed of 30 sits right at the upper end.
class TuningScreenTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Config.Speed = 8;
        Config.BulletSpeed = 30;
        Config.Gravity = 9;
        Config.RotationSensitivity = 220;
    }
    void Open() {
        // Tests that touch a row go through here first, because the rows answer sliders and
        // buttons only after the frame that follows Show.
        Tuning->Show(true);
        Frames(1);  // the rows are wired
    }
    // Types `text` into the row's entry and presses its button.
    static void Enter(game::ExposedSetValue& row, const std::string& text) {
        // Text goes in before the press, since the press is what hands the entry's content on to
        // be stored.
        row.TmpInputField->SetText(text);
        row.Button->Click();
    }
};

// Opens the screen twice with the speed changed from 8 to 12 in between. Rows made again on the
// second showing would bring the count to twelve, and rows that kept their first values would
// still say 8.
TEST_F(TuningScreenTest, ShowingTwiceMakesTheSixRowsOnceWithTheValuesInForce) {
    Progress::SetMoney(1250);
    Progress::SetCurrentLevel(4);
    // A text that no counter would produce, so the check further down proves that the menu's money
    // label was written again.
    Menu->MoneyAmount->SetText("stale");
    Open();
    Tuning->Show(false);
    Config.Speed = 12;
    Open();
    // Four sliders plus the money row and the level row.
    EXPECT_EQ(Tuning->Root->ChildCount(), 6u);
    struct Row {
        game::ExposedValueSlider* Slider;
        const char* Name;
        float Min, Max;
        const char* Value;
    };
    const Row sliders[] = {
        {Tuning->speed.Get(), "Speed", 1, 30, "12"},
        {Tuning->bulletSpeed.Get(), "BulletSpeed", 1, 30, "30"},
        {Tuning->gravity.Get(), "Gravity", 1, 20, "9"},
        {Tuning->rotationSpeed.Get(), "RotationSensitivity", 0, 360, "220"},
    };
    for (const Row& r : sliders) {
        SCOPED_TRACE(r.Name);
        // Stops before the pointer is used if the screen has not filled in this row.
        ASSERT_NE(r.Slider, nullptr);
        EXPECT_EQ(r.Slider->NameLabel->Content, r.Name);
        EXPECT_EQ(r.Slider->ValueLabel->Content, r.Value);
        EXPECT_EQ(r.Slider->Slider->Min, r.Min);
        EXPECT_EQ(r.Slider->Slider->Max, r.Max);
        // The slider's own position is checked apart from its label, as either could be left
        // behind when the screen is shown again.
        EXPECT_EQ(game::Helper::NumberText(r.Slider->Slider->Value()), r.Value);
    }
    EXPECT_EQ(Tuning->money->NameLabel->Content, "Money");
    EXPECT_EQ(Tuning->money->TmpInputField->GetText(), "1250");
    EXPECT_EQ(Tuning->level->NameLabel->Content, "Level");
    EXPECT_EQ(Tuning->level->ValueLabel->Content, "4");
    EXPECT_EQ(Menu->MoneyAmount->Content, "<sprite=0>1250");
    // Nothing was stored or tuned by showing.
    EXPECT_EQ(Config.Speed, 12);
    EXPECT_TRUE(Loaded.empty());
}

// Moving a slider has to change the configuration field and the row's label together, within the
// call that sets the value and without a frame in between.
TEST_F(TuningScreenTest, TheSlidersTuneTheConfigurationInMemory) {
    Open();
    struct Case {
        game::ExposedValueSlider* Row;
        float Moved;
        // A pointer to member lets one loop read a different configuration field for each row.
        float game::Configuration::*Field;
        const char* Shown;
    };
    const Case cases[] = {
        {Tuning->speed.Get(), 14.5f, &game::Configuration::Speed, "14.5"},
        {Tuning->bulletSpeed.Get(), 40, &game::Configuration::BulletSpeed, "30"},  // held in its range
        {Tuning->gravity.Get(), 2, &game::Configuration::Gravity, "2"},
        {Tuning->rotationSpeed.Get(), 90, &game::Configuration::RotationSensitivity, "90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row->NameLabel->Content);
        // A value beyond the range is cut to its end before it reaches the configuration: 40 on a
        // slider that ends at 30 leaves both the field and the label at 30.
        c.Row->Slider->SetValue(c.Moved);
        EXPECT_EQ(game::Helper::NumberText(Config.*c.Field), c.Shown);
        EXPECT_EQ(c.Row->ValueLabel->Content, c.Shown);
    }
}

// The cases run in order on the same progress, and a refused text is expected to leave what the
// case before it stored: "lots" keeps the -2 and the label "-2.7" that came from "-2.7".
TEST_F(TuningScreenTest, EntriesStoreWholeNumbersAndRefuseText) {
    Open();
    struct Case {
        bool Level;  // the level row, else the money row
        const char* Typed;
        int Stored;
        const char* Label;
        bool Reloads;
    };
    // Money drops its fraction towards zero, so 2.7 becomes 2 and -2.7 becomes -2. A level rounds
    // to the nearest whole number with halves going to the even one: 3.5 and 4.5 both give 4, and
    // 2.5 gives 2. The label shows the number as read, before rounding or limiting, so 9999999999
    // appears as 10000000000, the nearest float, while the stored money stops at INT_MAX.
    const Case cases[] = {
        {false, "2.7", 2, "2.7", false},    {false, "-2.7", -2, "-2.7", false},
        {false, "lots", -2, "-2.7", false}, {false, "9999999999", INT_MAX, "10000000000", false},
        {true, "3.5", 4, "3.5", true},      {true, "2.5", 2, "2.5", true},
        {true, "4.5", 4, "4.5", true},      {true, "level two", 4, "4.5", false},
        {true, "-3", 0, "-3", true},  // no level before the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Emptied for each case, so the count below covers this entry alone. An accepted level
        // reloads once; money and refused text do not reload.
        Loaded.clear();
        game::ExposedSetValue& row = c.Level ? *Tuning->level : *Tuning->money;
        Enter(row, c.Typed);
        Frames(1);
        EXPECT_EQ(c.Level ? Progress::CurrentLevel() : Progress::Money(), c.Stored);
        EXPECT_EQ(row.ValueLabel->Content, c.Label);
        EXPECT_EQ(Loaded.size(), c.Reloads ? 1u : 0u);
        if (!c.Level) {
            // The menu's counter must follow the stored whole number, not the typed text.
            EXPECT_EQ(Menu->MoneyAmount->Content, game::CounterText(Progress::Money()));
        }
    }
}

// ---- the tuning keys ----

class DebugKeysTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The coin component marks a dropped cube: Cubes() counts the objects that carry it.
        _cube.Root->AddComponent<game::Coin>();
        Config.CubeTemplate = &_cube;
        Data.Player = &engine::Runtime::Get().ActiveScene().CreateObject("Character").AddComponent<game::PlayerView>();
        Data.Player->GetTransform().SetPosition({0, 3, 12});
        _systems = std::make_unique<ecs::Systems>(World);
        _systems->Add(std::make_unique<game::DebugSystem>());
        // Everything the system works on is injected before Init, and the player already stands in
        // the scene by then.
        _systems->Inject(&Data).Inject(&Config).Inject(Root);
        _systems->Init();
    }
    void TearDown() override {
        // The systems were built over World, so they go before the base fixture takes its own
        // state down.
        _systems.reset();
        ScreensTest::TearDown();
    }
    // One frame with `keys` pressed down in it, the tuning keys run.
    void Press(const std::vector<engine::Key>& keys) {
        auto& in = engine::Input::Current();
        // Moving to a new input frame first makes the keys count as pressed in this one. After the
        // run they are released in a further frame, so the next call with the same key is a fresh
        // press and not a held key. No engine frame runs here, only the tuning system.
        in.NextFrame();
        for (engine::Key k : keys) in.KeyPressed(k);
        _systems->Run();
        in.NextFrame();
        for (engine::Key k : keys) in.KeyReleased(k);
    }
    // The state requests posted since the last call, in order; they are consumed.
    std::vector<States> Requests() {
        std::vector<States> posted;
        auto& requests = World.GetFilter<ecs::Inc<game::ChangeStateEvent>>();
        for (auto i : requests) {
            posted.push_back(requests.Get1(i).value);
            // Destroying the entity takes the request away, so one case's requests can't be
            // counted in the next.
            requests.GetEntity(i).Destroy();
        }
        return posted;
    }
    static int Cubes() {
        int n = 0;
        for (const auto& o : engine::Runtime::Get().ActiveScene().Objects())
            if (o->GetComponent<game::Coin>()) ++n;
        return n;
    }

private:
    // The configuration holds a pointer to this template, so it has to live as long as the
    // fixture.
    engine::Template _cube = game_test::MakeTemplate("Cube");
    std::unique_ptr<ecs::Systems> _systems;
};

TEST_F(DebugKeysTest, KeysActOnlyInDevelopmentBuildsWhileALevelIsAtItsMenuOrRunning) {
    using engine::Key;
    // In a running level a win is a single request; W and Q differ only in whether the next chest
    // level is marked.
    const std::vector<States> win{States::Win};
    // From the menu the run starts first, so it is won as a played run is.
    const std::vector<States> startAndWin{States::Playing, States::Win};
    struct Case {
        bool Development;
        States State;
        std::vector<Key> Keys;
        std::vector<States> Requests;  // in the order posted
        bool Marked;                   // NextChestLevel set to the level
        int Cubes;
    };
    // Keys pressed together give one result at most. Z together with W or Q leaves no request,
    // mark or cube, and A with W drops a cube without winning, whatever their order in the list.
    const Case cases[] = {
        {true, States::Playing, {Key::W}, win, false, 0},
        {true, States::BeforeStart, {Key::Q}, startAndWin, true, 0},
        {true, States::BeforeStart, {Key::W}, startAndWin, false, 0},
        {true, States::Playing, {Key::A}, {}, false, 1},
        {true, States::Playing, {Key::Z, Key::W}, {}, false, 0},
        {true, States::Playing, {Key::Q, Key::Z}, {}, false, 0},
        {true, States::Playing, {Key::A, Key::W}, {}, false, 1},  // the first that applies
        {true, States::Win, {Key::W}, {}, false, 0},
        {true, States::Lose, {Key::A}, {}, false, 0},
        {true, States::FinalAnimation, {Key::Q}, {}, false, 0},
        {false, States::Playing, {Key::W}, {}, false, 0},
        {false, States::BeforeStart, {Key::A}, {}, false, 0},
        {false, States::Playing, {Key::Q}, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.Development ? "dev " : "release ") << game::NameOf(c.State) << " key "
                                          << engine::KeyName(c.Keys.front()));
        engine::SetDevelopmentBuild(c.Development);
        Data.State = c.State;
        Data.Level = 6;
        // Put back to INT_MAX before each press, so a mark is recognised by the value 6, the level
        // set just above.
        Progress::SetNextChestLevel(INT_MAX);
        // Cubes from earlier cases stay in the scene, so the difference is what counts.
        const int cubes = Cubes();
        Press(c.Keys);
        EXPECT_EQ(Requests(), c.Requests);
        EXPECT_EQ(Progress::NextChestLevel(), c.Marked ? 6 : INT_MAX);
        EXPECT_EQ(Cubes() - cubes, c.Cubes);
    }
}

// A panel over the menu (the settings, the collection, the tuning screen) is not where a run
// starts: a win from there would leave the panel over the win screen.
TEST_F(DebugKeysTest, AWinFromTheMenuWaitsUntilNoPanelIsOverIt) {
    engine::SetDevelopmentBuild(true);
    Data.State = States::BeforeStart;
    // The casts bring three different screen types to one pointer type, which the braced list
    // needs.
    for (game::Screen* panel : {static_cast<game::Screen*>(Settings), static_cast<game::Screen*>(Tuning),
                                static_cast<game::Screen*>(Skins)}) {
        SCOPED_TRACE(panel->GetSceneObject().Name);
        panel->Show(true);
        Frames(1);
        for (engine::Key key : {engine::Key::W, engine::Key::Q}) Press({key});
        EXPECT_TRUE(Requests().empty());
        panel->Show(false);
        // Pressed straight after hiding, with no frame between: the closed panel must stop
        // blocking at once. Both requests arrive in order, the start before the win.
        Press({engine::Key::W});
        EXPECT_EQ(Requests(), (std::vector<States>{States::Playing, States::Win}));
    }
}

TEST_F(DebugKeysTest, TheDroppedCubeStandsAtTheCharacterWithItsEntityAtOnce) {
    engine::SetDevelopmentBuild(true);
    Data.State = States::Playing;
    Press({engine::Key::A});
    // A single press drops a single cube, so the coin found by the loop is that one.
    const game::Coin* cube = nullptr;
    for (const auto& o : engine::Runtime::Get().ActiveScene().Objects())
        if (auto* c = o->GetComponent<game::Coin>()) cube = c;
    ASSERT_NE(cube, nullptr);
    game_test::ExpectNear(cube->GetTransform().Position(), {0, 3, 12}, 1e-5f, "cube");
    // Checked without running a frame, so the entity must be made in the same run that drops the
    // cube. Its Polar Z matches the character's 12.
    ASSERT_TRUE(cube->Entity.IsAlive());
    EXPECT_NEAR(cube->Entity.Get<game::Polar>().Z, 12, 1e-5f);
}

TEST_F(DebugKeysTest, LettersTypedIntoAnEntryAreNoCommands) {
    engine::SetDevelopmentBuild(true);
    // In a run, where W acts at once (over the menu the tuning screen is a panel, and W waits for it
    // to close anyway).
    Data.State = States::Playing;
    Tuning->Show(true);
    Frames(1);
    // While the entry has the focus the W belongs to the text. Ending the edit gives the key back,
    // and the same press then posts its request.
    Tuning->money->TmpInputField->Focus();
    Press({engine::Key::W});
    EXPECT_EQ(Events<game::ChangeStateEvent>(), 0);
    Tuning->money->TmpInputField->EndEdit();
    Press({engine::Key::W});
    EXPECT_EQ(Events<game::ChangeStateEvent>(), 1);
}

TEST_F(DebugKeysTest, TheMenuShowsTheTuningButtonInDevelopmentBuildsOnly) {
    // The release case comes first, because the development case leaves the tuning screen open and
    // the last check expects it closed in a release build.
    for (bool development : {false, true}) {
        SCOPED_TRACE(development);
        engine::SetDevelopmentBuild(development);
        // A menu of its own: a menu sets its buttons up once, when it first starts.
        auto& menu = MakeScreen<game::MenuScreen>("AnotherMenu", Root->GetSceneObject());
        menu.DebugScreenButton = &MakeButton("DebugScreenButton", menu.GetSceneObject(), {40, 200});
        // Shown from a system in the middle of a frame, the menu is drawn before it starts: the
        // button must already be as it stays, or a player sees it flash in the first frame.
        menu.Show(true);
        EXPECT_EQ(Shown(menu.DebugScreenButton.Get()), development);
        Frames(1);
        EXPECT_EQ(Shown(menu.DebugScreenButton.Get()), development);
        // The click is sent even to the hidden button, which must not open the tuning screen.
        menu.DebugScreenButton->Click();
        EXPECT_EQ(Shown(Tuning), development);
    }
}

}  // namespace
}  // namespace ui_test
