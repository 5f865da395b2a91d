// The sound track: music and jingles follow the game state of the level played, and every control
// of the shipped screens taps when pressed.
#include "game/presentation/game_sounds.h"

#include <gtest/gtest.h>

#include "engine/core/process_state.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "game/core/game_data.h"
#include "game/ui/layout_fixture.h"

namespace game {
namespace {

class GameSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        engine::Services::Clear();
        engine::AudioListener::SetVolume(1);
        Audio = engine::AudioModule::Create(true);
        for (engine::AudioClip* clip : {&Menu, &Run, &Go, &Won, &Lost}) ASSERT_TRUE(clip->Render());
        engine::SceneObject& root = engine::Runtime::Get().ActiveScene().CreateObject("UI");
        Sounds = &root.AddComponent<GameSounds>();
        Sounds->MenuMusic = &Menu;
        Sounds->RunMusic = &Run;
        Sounds->StartSound = &Go;
        Sounds->WinSound = &Won;
        Sounds->LoseSound = &Lost;
        Sounds->MusicBackDelay = 0.5f;
        Sounds->Source = &root.AddComponent<engine::AudioSource>();
    }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        engine::Services::Clear();
        Audio.reset();
    }
    static void Frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(dt);
    }
    void Level(States state) {
        Data.State = state;
        Frames(1);
    }

    std::unique_ptr<engine::AudioModule> Audio;
    engine::AudioClip Menu, Run, Go, Won, Lost;  // 0.2 s each
    GameSounds* Sounds = nullptr;
    GameData Data;
};

TEST_F(GameSoundsTest, MenuMusicThenRunMusicWithAStartSoundAndAJingleAtTheEnd) {
    Frames(1);
    EXPECT_EQ(Audio->CurrentMusic(), nullptr) << "no level yet";
    EXPECT_FLOAT_EQ(Audio->MusicVolume(), Sounds->MusicVolume);
    engine::Services::Set<GameData>(&Data);
    Level(States::BeforeStart);
    EXPECT_EQ(Audio->CurrentMusic(), &Menu);
    Level(States::Playing);
    EXPECT_EQ(Audio->CurrentMusic(), &Run);
    EXPECT_EQ(Audio->ShotCount(), 1u) << "the start sound";
    Level(States::FinalAnimation);
    EXPECT_EQ(Audio->CurrentMusic(), &Run) << "the finale keeps the run's music";

    struct Case {
        States End;
        uint64_t Shots;  // since the first start: a start sound and a jingle per round
    };
    for (const Case& c : {Case{States::Win, 3}, Case{States::Lose, 5}}) {
        Level(States::Playing);
        Level(c.End);
        EXPECT_EQ(Audio->CurrentMusic(), nullptr) << "the jingle sounds alone";
        EXPECT_EQ(Audio->ShotCount(), c.Shots);
        Frames(13);  // 0.65 s: the 0.2 s jingle and 0.5 s of quiet are not over yet
        EXPECT_EQ(Audio->CurrentMusic(), nullptr);
        Frames(2);
        EXPECT_EQ(Audio->CurrentMusic(), &Menu) << "then the menu's music comes back";
        Level(States::FinalAnimation);  // anything, to leave the end state for the next round
    }
}

TEST_F(GameSoundsTest, ANewLevelStartsItsMenuMusicAndTheSameTrackIsNotRestarted) {
    engine::Services::Set<GameData>(&Data);
    Level(States::BeforeStart);
    Level(States::Lose);
    // A restart before the menu's music was back: the next level's menu brings it at once, and the
    // pending return does not start it a second time.
    engine::Services::Set<GameData>(nullptr);
    Frames(1);
    GameData next;
    engine::Services::Set<GameData>(&next);
    next.State = States::BeforeStart;
    Frames(1);
    EXPECT_EQ(Audio->CurrentMusic(), &Menu);
    const uint64_t starts = Audio->MusicStarts();
    Frames(40);
    EXPECT_EQ(Audio->MusicStarts(), starts);

    // The sound switch off: jingles stay silent, the music keeps its place to come back to.
    engine::AudioListener::SetVolume(0);
    next.State = States::Playing;
    Frames(1);
    EXPECT_EQ(Audio->CurrentMusic(), &Run);
    EXPECT_EQ(Audio->ShotCount(), 1u) << "only the first level's loss sounded";
    engine::AudioListener::SetVolume(1);
}

// The pause screen, the app in the background or a minimised window: the game stands still, and so
// does its sound track, until it goes on.
TEST_F(GameSoundsTest, TheSoundsHoldWhileTheGameStandsStill) {
    engine::Services::Set<GameData>(&Data);
    Level(States::Playing);
    struct Case {
        bool PausedByGame;  // the pause screen
        bool Paused;        // the app in the background, the window minimised
        bool Held;
    };
    const Case cases[] = {
        {true, false, true}, {false, false, false}, {false, true, true}, {true, true, true}, {false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.PausedByGame << c.Paused);
        engine::Time::PausedByGame = c.PausedByGame;
        engine::Time::Paused = c.Paused;
        Frames(1);
        EXPECT_EQ(Audio->Paused(), c.Held);
        EXPECT_EQ(Audio->CurrentMusic(), &Run) << "the run's music stays, held or not";
    }
}

class ShippedScreensTest : public ui_test::LayoutTest {};

TEST_F(ShippedScreensTest, EveryControlTapsWhenPressedAndTheRootCarriesTheSoundTrack) {
    auto audio = engine::AudioModule::Create(true);
    engine::AudioListener::SetVolume(1);
    auto* sounds = Root->GetSceneObject().GetComponent<GameSounds>();
    ASSERT_NE(sounds, nullptr);
    for (const engine::AudioClip* clip :
         {sounds->MenuMusic, sounds->RunMusic, sounds->StartSound, sounds->WinSound, sounds->LoseSound}) {
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->Seconds(), 0.05f) << clip->AssetName;
    }
    EXPECT_GT(sounds->MusicVolume, 0.0f);

    // Every screen shown at once, so every control is laid out and can be pressed.
    for (Screen* screen : {static_cast<Screen*>(Root->MenuScreen.Get()), static_cast<Screen*>(Root->GameScreen.Get()),
                           static_cast<Screen*>(Root->WinScreen.Get()), static_cast<Screen*>(Root->LoseScreen.Get()),
                           static_cast<Screen*>(Root->SettingsScreen.Get())})
        if (screen) screen->GetSceneObject().SetActive(true);
    Frames(2);
    int controls = 0;
    for (engine::Scene* scene : {&engine::Runtime::Get().ActiveScene(), &engine::Runtime::Get().PersistentScene()})
        for (auto& object : scene->Objects()) {
            auto* control = object->GetComponent<engine::Clickable>();
            if (!control || !object->ActiveInHierarchy()) continue;
            SCOPED_TRACE(object->Name);
            ++controls;
            auto* tap = object->GetComponent<ClickSound>();
            ASSERT_NE(tap, nullptr) << "a control without a tap sound";
            ASSERT_NE(tap->Clip, nullptr);
            // A press sounds at once, before the lift.
            const uint64_t before = audio->ShotCount();
            control->OnPress.Invoke();
            EXPECT_EQ(audio->ShotCount(), before + 1);
        }
    EXPECT_GE(controls, 8);
}

}  // namespace
}  // namespace game
