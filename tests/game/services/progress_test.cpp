/*
 * Checks that the player's saved progress goes through the default key-value store under fixed
 * keys, with the right defaults, ranges and text formats. Tables of cases drive most tests: each
 * writes raw values into the store and reads them back through Progress, or sets through Progress
 * and inspects the store. The sound setter is also checked for its effect on the global volume.
 * The collections of owned items are tested both ways, from text to list and from list to text.
 * All of this state is process-wide, so the fixture resets it around each test.
 */
#include "game/services/progress.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_module.h"
#include "engine/core/process_state.h"
#include "engine/store/key_value_store.h"

namespace game {
namespace {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override { engine::ProcessState::ResetAll(); }
    static engine::KeyValueStore& Store() { return engine::KeyValueStore::Default(); }
};

// One row of the property table. Plain function pointers to the static getter and setter let a
// single loop test every property; `fresh` is what the getter must return while the key is absent.
struct IntProperty {
    const char* key;
    int (*get)();
    void (*set)(int);
    int fresh;
    // Rows that leave this out expect no clamping. CurrentLevel gives 0, so a stored -12 reads as
    // level 0.
    int negativeReadsAs = -12;  // what a stored -12 reads as
};

const std::vector<IntProperty>& IntProperties() {
    static const std::vector<IntProperty> properties{
        {"RateOfFire", Progress::RateOfFire, Progress::SetRateOfFire, 0},
        {"DamageLevel", Progress::DamageLevel, Progress::SetDamageLevel, 0},
        {"CurrentImageProgress", Progress::CurrentImage, Progress::SetCurrentImage, 0},
        {"CurrentSkin", Progress::CurrentSkyboxIndex, Progress::SetCurrentSkyboxIndex, 0},
        {"ImageProgress", Progress::ImageProgress, Progress::SetImageProgress, 0},
        {"NextChestLevel", Progress::NextChestLevel, Progress::SetNextChestLevel, INT_MAX},
        // A level index below the first names no level (analytics would hear of "Level-11").
        {"CurrentLevel", Progress::CurrentLevel, Progress::SetCurrentLevel, 0, 0},
        {"Money", Progress::Money, Progress::SetMoney, 0},
        {"Player", Progress::CurrentPlayer, Progress::SetCurrentPlayer, 0},
    };
    return properties;
}

TEST_F(ProgressTest, EachPropertyReadsItsDefaultAndWritesUnderItsExactKey) {
    // The store is not cleared between rows, so two properties sharing a key would fail here: the
    // second would find the -12 left by the first instead of an absent key.
    for (const IntProperty& p : IntProperties()) {
        SCOPED_TRACE(p.key);
        EXPECT_EQ(p.get(), p.fresh);
        EXPECT_FALSE(Store().HasKey(p.key));
        p.set(37);
        // The fallback -5 differs from the 37 just set, so a missing key cannot pass for a written
        // one.
        EXPECT_EQ(Store().GetInt(p.key, -5), 37);
        EXPECT_EQ(p.get(), 37);
        // What an installed game already holds is read as it is, within the property's range.
        Store().SetInt(p.key, -12);
        EXPECT_EQ(p.get(), p.negativeReadsAs);
        EXPECT_EQ(Store().GetInt(p.key, 0), -12) << "reading never rewrites the stored value";
    }
    // Nothing was written under a property name that differs from its key.
    for (const char* name : {"CurrentImage", "CurrentSkyboxIndex", "CurrentPlayer", "Skyboxes"})
        EXPECT_FALSE(Store().HasKey(name)) << name;
}

TEST_F(ProgressTest, SwitchesAreTrueOnlyForAStoredOne) {
    struct Case {
        std::optional<int> stored;
        bool musicOn;
        bool invertControl;
    };
    // An absent key gives each switch its own default, music on and invert off. Any stored number
    // other than 1 reads as off, even for music.
    const Case cases[] = {
        {std::nullopt, true, false}, {1, true, true}, {0, false, false}, {2, false, false}, {-1, false, false},
    };
    for (const Case& c : cases) {
        Store().DeleteAll();
        if (c.stored) {
            Store().SetInt("MusicOn", *c.stored);
            Store().SetInt("InvertControl", *c.stored);
        }
        // 99 in a failure message marks the case with no stored value.
        EXPECT_EQ(Progress::MusicOn(), c.musicOn) << (c.stored ? *c.stored : 99);
        EXPECT_EQ(Progress::InvertControl(), c.invertControl) << (c.stored ? *c.stored : 99);
    }
    Progress::SetInvertControl(true);
    EXPECT_EQ(Store().GetInt("InvertControl", 7), 1);
    Progress::SetInvertControl(false);
    EXPECT_EQ(Store().GetInt("InvertControl", 7), 0);
}

TEST_F(ProgressTest, TheSoundSwitchAlsoSetsTheGlobalVolume) {
    // A stored 2 reads as off, so the setter has to replace it with exactly 1.
    Store().SetInt("MusicOn", 2);
    ASSERT_FALSE(Progress::MusicOn());
    Progress::SetMusicOn(true);
    EXPECT_EQ(Store().GetInt("MusicOn", 7), 1);
    EXPECT_EQ(engine::AudioListener::GetVolume(), 1.0f);
    Progress::SetMusicOn(false);
    EXPECT_EQ(Store().GetInt("MusicOn", 7), 0);
    EXPECT_EQ(engine::AudioListener::GetVolume(), 0.0f);
    // Only that setter touches the volume.
    Progress::SetInvertControl(true);
    // The volume is 0 at this point, so a setter that wrongly turned the sound on would show.
    Progress::SetMoney(5);
    EXPECT_EQ(engine::AudioListener::GetVolume(), 0.0f);
    Progress::SetMusicOn(true);
}

TEST_F(ProgressTest, CoinsAddUpWithoutPassingTheEndsOfTheRange) {
    struct Case {
        int balance;
        int amount;
        int result;
    };
    // Sums are held at the ends of int: INT_MAX - 5 plus 5 just fits, plus 6 would be one too many
    // and stays at INT_MAX. INT_MIN + 1 minus 2 stops at INT_MIN in the same way.
    const Case cases[] = {
        {0, 7, 7},
        {100, -30, 70},
        {INT_MAX - 5, 5, INT_MAX},
        {INT_MAX - 5, 6, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN + 1, -2, INT_MIN},
        {-10, INT_MAX, INT_MAX - 10},
    };
    for (const Case& c : cases) {
        Progress::SetMoney(c.balance);
        Progress::AddMoney(c.amount);
        EXPECT_EQ(Progress::Money(), c.result) << c.balance << " + " << c.amount;
    }
    Progress::SetCurrentLevel(4);
    Progress::AdvanceLevel();
    EXPECT_EQ(Progress::CurrentLevel(), 5);
    // The level counter also stops at INT_MAX instead of wrapping to a negative level.
    Progress::SetCurrentLevel(INT_MAX);
    Progress::AdvanceLevel();
    EXPECT_EQ(Progress::CurrentLevel(), INT_MAX);
}

TEST_F(ProgressTest, CollectionsRestoreFromTheirStoredText) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;  // nullopt: key absent
        std::vector<std::int32_t> restored;
    };
    // Each piece between separators must be a whole 32-bit number, with optional white space
    // around it and one sign; others are dropped without losing their neighbours. Duplicates stay,
    // so "2;x;;2;" gives {2, 2}. Empty text means nothing is owned, while an absent key means item
    // 0 is.
    const std::vector<Case> cases{
        {"never saved: the first item is owned", std::nullopt, {0}},
        {"saved empty", "", {}},
        {"saved by the game", "0;3;5;", {0, 3, 5}},
        {"unparsable and empty pieces are skipped", "2;x;;2;", {2, 2}},
        {"no trailing separator", "4;1", {4, 1}},
        {"white space and signs", " 7 ;+8;-1;\t9\t;", {7, 8, -1, 9}},
        {"only separators", ";;;", {}},
        {"beyond 32 bits skipped", "2147483647;2147483648;-2147483648;-2147483649;", {INT_MAX, INT_MIN}},
        {"half numbers skipped", "1.5;3a;++4;-;6;", {6}},
    };
    for (const char* key : {"ReceivedSkins", "Players"}) {
        // The skyboxes are stored under "ReceivedSkins", not under their accessor's name.
        CollectionState& collection = std::string(key) == "Players" ? Progress::Players() : Progress::Skyboxes();
        EXPECT_EQ(collection.Key(), key);
        for (const Case& c : cases) {
            Store().DeleteAll();
            if (c.stored) Store().SetString(key, *c.stored);
            // 42 occurs in no expected list, so it shows up if Restore appends to the old contents
            // or leaves them alone.
            collection.ReceivedSkins = {42};
            collection.Restore();
            EXPECT_EQ(collection.ReceivedSkins, c.restored) << key << ": " << c.name;
        }
    }
}

TEST_F(ProgressTest, AddingWritesTheWholeListOnlyForANewIndex) {
    CollectionState& players = Progress::Players();
    players.Restore();
    ASSERT_EQ(players.ReceivedSkins, std::vector<std::int32_t>{0});
    EXPECT_FALSE(Store().HasKey("Players"));
    players.Add(0);  // owned from the start: nothing is written
    EXPECT_FALSE(Store().HasKey("Players"));
    // The first real addition also saves the default item 0, which until now existed only in
    // memory.
    players.Add(3);
    EXPECT_EQ(Store().GetString("Players"), "0;3;");
    players.Add(5);
    EXPECT_EQ(Store().GetString("Players"), "0;3;5;");
    // Planted text reveals any write. Add(3) must judge ownership by the list in memory, since
    // this text holds no 3.
    Store().SetString("Players", "tampered");
    players.Add(3);  // already owned: the store keeps what it has
    EXPECT_EQ(Store().GetString("Players"), "tampered");

    // A separate object with the same key reads back the text that Add produced above.
    CollectionState other("Players");
    Store().SetString("Players", "0;3;5;");
    other.Restore();
    EXPECT_EQ(other.ReceivedSkins, (std::vector<std::int32_t>{0, 3, 5}));
    // Every number is followed by a separator, including the last, and an empty list gives empty
    // text, which restores as empty and not as the default {0}.
    EXPECT_EQ(CollectionState::Format({}), "");
    EXPECT_EQ(CollectionState::Format({-2, 0, 10}), "-2;0;10;");
}

}  // namespace
}  // namespace game
