// The skin screen over the screen root built in code: four characters, the stored progress, and the
// level's world for the character swaps it asks for.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/core/lifecycle.h"
#include "engine/core/random.h"
#include "engine/store/key_value_store.h"
#include "screens_fixture.h"

namespace ui_test {
namespace {

using game::ButtonState;
using game::Progress;

class SkinScreenTest : public ScreensTest {
protected:
    // The stored collection as an earlier session left it, restored as level set-up restores it.
    static void Own(const std::string& stored, int chosen, int money) {
        engine::KeyValueStore::Default().SetString("Players", stored);
        Progress::Players().Restore();
        Progress::SetCurrentPlayer(chosen);
        Progress::SetMoney(money);
    }
    void Open() {
        Skins->Show(true);
        Frames(1);  // the buttons are wired
    }
    game::SkinButton& Button(int i) { return *Skins->Buttons().at(static_cast<size_t>(i)); }
    // The character a spawn request asked for, or -1; the requests are taken out of the world.
    int TakeSpawnRequests(int& count) {
        int index = -1;
        count = 0;
        auto& requests = World.GetFilter<ecs::Inc<game::SpawnPlayerEvent>>();
        for (auto i : requests) {
            index = requests.Get1(i).value;
            ++count;
            requests.GetEntity(i).Destroy();
        }
        return index;
    }
    // A seed under which the reveal picks `wanted` among the free characters listed.
    static uint32_t SeedPicking(int wanted, const std::vector<int>& free) {
        for (uint32_t seed = 1;; ++seed) {
            engine::Random::Seed(seed);
            if (free[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(free.size())))] == wanted)
                return seed;
        }
    }
    // Which button is in the middle of its pulse this frame (-1 for none; -2 for more than one). The
    // pulses are held at one swing by a constant ease, so a pulsing button is never at rest size.
    int Pulsing() {
        int found = -1;
        for (int i = 0; i < kCharacters; ++i) {
            if (Button(i).GetTransform().LocalScale().x == 1.0f) continue;
            found = found == -1 ? i : -2;
        }
        return found;
    }
    void HoldPulses() {
        for (int i = 0; i < kCharacters; ++i) Button(i).PunchParameters.Curve = engine::AnimationCurve({{0, 0.05f}});
    }
};

TEST_F(SkinScreenTest, AFreshInstallOwnsTheFirstCharacterAndCannotPayForAnother) {
    Progress::Players().Restore();  // nothing stored: the first character is owned
    Open();
    ASSERT_EQ(Skins->Buttons().size(), static_cast<size_t>(kCharacters));
    for (int i = 0; i < kCharacters; ++i) {
        SCOPED_TRACE(i);
        game::SkinButton& button = Button(i);
        EXPECT_EQ(button.Index, i);
        EXPECT_EQ(button.State, i == 0 ? ButtonState::Unlocked : ButtonState::Locked);
        EXPECT_EQ(button.IsSelected(), i == 0);
        EXPECT_EQ(button.UnlockedRoot->ActiveSelf(), i == 0);
        EXPECT_EQ(button.LockedRoot->ActiveSelf(), i != 0);
        // Every picture of the button shows the character's own icon.
        for (const auto& icon : button.Icon) EXPECT_EQ(icon->Sprite.Texture, &Icons[static_cast<size_t>(i)]->Pixels);
    }
    EXPECT_TRUE(Shown(Skins->UnlockButton.Get()));
    EXPECT_FALSE(Skins->AllOwned->ActiveSelf());
    EXPECT_EQ(Skins->Price->Content, "<sprite=0>500");
    EXPECT_EQ(Skins->Amount->Content, "<sprite=0>0");
    EXPECT_TRUE(Data.Preview->ActiveSelf());

    Skins->UnlockButton->Click();
    Frames(3);
    EXPECT_FALSE(Skins->Granting());
    EXPECT_EQ(Progress::Money(), 0);
    EXPECT_EQ(Progress::Players().ReceivedSkins, std::vector<int>{0});
    int requests = 0;
    EXPECT_EQ(TakeSpawnRequests(requests), -1);

    // Back to the menu; the preview goes with the screen.
    Skins->BackButton->Click();
    EXPECT_FALSE(Shown(Skins));
    EXPECT_TRUE(Shown(Menu));
    EXPECT_FALSE(Data.Preview->ActiveSelf());
}

TEST_F(SkinScreenTest, TheRevealPulsesEachButtonInTurnUpToThePickThenGrantsIt) {
    constexpr float dt = 1.0f / 16;  // the pulses last 0.25 s: four frames each
    for (int wanted : {2, 3}) {
        SCOPED_TRACE(wanted);
        Own("0;1;", 1, 600);
        Open();
        HoldPulses();
        engine::Random::Seed(SeedPicking(wanted, {2, 3}));

        Skins->UnlockButton->Click();
        // Paid and shown at once; the button waits for the reveal.
        EXPECT_EQ(Progress::Money(), 100);
        EXPECT_EQ(Skins->Amount->Content, "<sprite=0>100");
        EXPECT_FALSE(Skins->UnlockButton->Interactable);

        std::vector<int> firstFrame(kCharacters, -1);
        for (int frame = 0; frame < 40 && Skins->Granting(); ++frame) {
            Frames(1, dt);
            const int pulsing = Pulsing();
            ASSERT_NE(pulsing, -2) << "two buttons pulse at once in frame " << frame;
            if (pulsing >= 0 && firstFrame[static_cast<size_t>(pulsing)] < 0)
                firstFrame[static_cast<size_t>(pulsing)] = frame;
        }
        ASSERT_FALSE(Skins->Granting());
        // Each button starts when the one before has had its whole duration, locked or not; none
        // beyond the pick.
        for (int i = 0; i < kCharacters; ++i) {
            SCOPED_TRACE(i);
            if (i > wanted) {
                EXPECT_EQ(firstFrame[static_cast<size_t>(i)], -1);
            } else {
                EXPECT_EQ(firstFrame[static_cast<size_t>(i)], firstFrame[0] + 4 * i);
            }
        }
        // Owned, chosen, shown and marked; the button is usable again.
        EXPECT_EQ(Progress::Players().ReceivedSkins, (std::vector<int>{0, 1, wanted}));
        EXPECT_EQ(engine::KeyValueStore::Default().GetString("Players"), "0;1;" + std::to_string(wanted) + ";");
        EXPECT_EQ(Progress::CurrentPlayer(), wanted);
        int requests = 0;
        EXPECT_EQ(TakeSpawnRequests(requests), wanted);
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(Button(wanted).State, ButtonState::Unlocked);
        EXPECT_TRUE(Button(wanted).IsSelected());
        EXPECT_FALSE(Button(1).IsSelected());
        EXPECT_TRUE(Skins->UnlockButton->Interactable);
        EXPECT_TRUE(Shown(Skins->UnlockButton.Get()));  // one character is still locked
        EXPECT_EQ(Pulsing(), -1);
        Skins->Show(false);
    }
}

// The whole collection owned: the unlock button gives its place to the words that say so, at the
// end of the last reveal and whenever the screen opens again.
TEST_F(SkinScreenTest, BuyingTheLastCharacterPutsTheAllOwnedWordsInTheUnlockButtonsPlace) {
    Own("0;1;2;", 0, 2000);
    Open();
    Skins->UnlockButton->Click();
    Frames(2);
    EXPECT_TRUE(Skins->Granting());
    EXPECT_TRUE(Shown(Skins->UnlockButton.Get()));
    EXPECT_FALSE(Skins->AllOwned->ActiveSelf());
    FramesFor(2);
    ASSERT_FALSE(Skins->Granting());
    EXPECT_EQ(Progress::CurrentPlayer(), 3);
    EXPECT_FALSE(Shown(Skins->UnlockButton.Get()));
    EXPECT_TRUE(Skins->AllOwned->ActiveSelf());
    EXPECT_EQ(Progress::Money(), 1500);
    Skins->Show(false);
    Open();
    EXPECT_FALSE(Shown(Skins->UnlockButton.Get()));
    EXPECT_TRUE(Skins->AllOwned->ActiveSelf());

    // Nothing is left to sell, even when asked from code: no coins go.
    Skins->OnUnlockButtonClick();
    Frames(2);
    EXPECT_FALSE(Skins->Granting());
    EXPECT_EQ(Progress::Money(), 1500);
}

// The unlock button says whether the balance pays for it: shaded, with the price in its warning
// colour, while coins are short (and a tap, which it still takes, buys nothing), bright as soon as
// they suffice, and shaded again the moment a purchase leaves too few.
TEST_F(SkinScreenTest, TheUnlockButtonLooksAffordableExactlyWhenTheBalancePaysForIt) {
    const auto looksShort = [&] {
        const bool shaded = Skins->ShortOfCoins->ActiveSelf();
        EXPECT_EQ(Skins->Price->Color, shaded ? Skins->PriceShortColor : Skins->PriceColor);
        return shaded;
    };
    ASSERT_NE(Skins->PriceShortColor, Skins->PriceColor);
    struct Case {
        int Money;
        bool Short;
    };
    // The price is 500.
    for (const Case& c : {Case{0, true}, Case{499, true}, Case{500, false}, Case{620, false}}) {
        SCOPED_TRACE(c.Money);
        Own("0;", 0, 0);
        Open();
        Skins->Show(false);
        Progress::SetMoney(c.Money);  // earned meanwhile
        Open();
        EXPECT_EQ(looksShort(), c.Short);
        EXPECT_EQ(game::DumpScreens()["SkinScreen"]["Affordable"], !c.Short);
        EXPECT_TRUE(Skins->UnlockButton->Interactable);
        Tap(CentreOf(*Skins->UnlockButton));
        EXPECT_EQ(Skins->Granting(), !c.Short);
        FramesFor(2);
        ASSERT_FALSE(Skins->Granting());
        EXPECT_EQ(Progress::Money(), c.Short ? c.Money : c.Money - 500);
        EXPECT_EQ(Progress::Players().ReceivedSkins.size(), c.Short ? 1u : 2u);
        // What is left decides the look at once; the button is usable again for whoever earns more.
        EXPECT_TRUE(looksShort());
        EXPECT_TRUE(Skins->UnlockButton->Interactable);
        Skins->Show(false);
    }
    // Enough again: bright again.
    Progress::SetMoney(1000);
    Open();
    EXPECT_FALSE(looksShort());
}

TEST_F(SkinScreenTest, OnlyAnUnlockedCharacterNotChosenYetIsChosenByATap) {
    Own("0;2;", 0, 0);
    Open();
    struct Case {
        int Tapped;
        int Chosen;   // afterwards
        int Spawned;  // the character asked for, or -1
    };
    const Case cases[] = {
        {0, 0, -1},              // already chosen
        {1, 0, -1},              // locked
        {2, 2, 2},  {2, 2, -1},  // chosen now
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tapped);
        Button(c.Tapped).Button->Click();
        EXPECT_EQ(Progress::CurrentPlayer(), c.Chosen);
        for (int i = 0; i < kCharacters; ++i) EXPECT_EQ(Button(i).IsSelected(), i == c.Chosen) << i;
        int requests = 0;
        EXPECT_EQ(TakeSpawnRequests(requests), c.Spawned);
    }
}

TEST_F(SkinScreenTest, ReopeningKeepsTheButtonsAndRefreshesThem) {
    Own("0;", 0, 50);
    Open();
    const std::vector<engine::Ref<game::SkinButton>> first = Skins->Buttons();
    Skins->Show(false);
    // Meanwhile a prize chest gave a character and coins.
    Progress::Players().Add(3);
    Progress::SetCurrentPlayer(3);
    Progress::SetMoney(650);
    Open();
    EXPECT_EQ(Skins->Root->ChildCount(), static_cast<size_t>(kCharacters));
    ASSERT_EQ(Skins->Buttons().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(Skins->Buttons()[i].Get(), first[i].Get());
    EXPECT_EQ(Button(3).State, ButtonState::Unlocked);
    EXPECT_TRUE(Button(3).IsSelected());
    EXPECT_FALSE(Button(0).IsSelected());
    EXPECT_EQ(Skins->Amount->Content, "<sprite=0>650");
}

TEST_F(SkinScreenTest, LeavingDuringTheRevealStillGrantsWhatWasPaidFor) {
    // The moments of leaving: before the pick, and while the first, second and third buttons pulse;
    // by the back control, or by the app going to the background, where a phone may end the process
    // without another frame.
    const int framesBeforeLeaving[] = {0, 1, 6, 9};
    for (const bool background : {false, true}) {
        for (int frames : framesBeforeLeaving) {
            SCOPED_TRACE(::testing::Message() << (background ? "background " : "back ") << frames);
            Own("0;1;", 0, 500);
            Open();
            engine::Random::Seed(7);
            Skins->UnlockButton->Click();
            Frames(frames, 1.0f / 16);
            if (background)
                engine::Lifecycle::Notify(engine::AppEvent::WillEnterBackground);
            else
                Skins->BackButton->Click();

            EXPECT_FALSE(Skins->Granting());
            EXPECT_EQ(Progress::Money(), 0);
            ASSERT_EQ(Progress::Players().ReceivedSkins.size(), 3u);
            const int granted = Progress::Players().ReceivedSkins.back();
            EXPECT_TRUE(granted == 2 || granted == 3) << granted;
            EXPECT_EQ(engine::KeyValueStore::Default().GetString("Players", ""), "0;1;" + std::to_string(granted) + ";")
                << "stored as it was paid for";
            EXPECT_EQ(Progress::CurrentPlayer(), granted);
            int requests = 0;
            EXPECT_EQ(TakeSpawnRequests(requests), granted);
            EXPECT_EQ(requests, 1);
            EXPECT_TRUE(Skins->UnlockButton->Interactable);
            EXPECT_EQ(Pulsing(), -1);
            // Back goes to the menu; from the background the player comes back to the collection.
            EXPECT_TRUE(Shown(Menu));
            EXPECT_EQ(Shown(Skins), background);

            // Nothing of the reveal is left to happen later, once the app is back.
            if (background) engine::Lifecycle::Notify(engine::AppEvent::DidEnterForeground);
            FramesFor(2);
            EXPECT_EQ(Progress::Players().ReceivedSkins.size(), 3u);
            EXPECT_EQ(TakeSpawnRequests(requests), -1);
            if (background) Skins->BackButton->Click();
        }
    }
}

}  // namespace
}  // namespace ui_test
