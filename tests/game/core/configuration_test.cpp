/*
 * Checks how the configuration and its smaller records travel to and from JSON, which values
 * loading refuses and with what message, and how a free position is picked. Most tests go through
 * two helpers that run a target's Reflect() over JSON in memory, so errors come back as a list of
 * "file: /path: message" strings. The last test instead writes real files to a temporary folder
 * and loads them through the shared asset database, which it must clear afterwards.
 */
#include "game/core/configuration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/random.h"
#include "engine/core/type_registry.h"
#include "game/core/records.h"

namespace game {
namespace {

// Keeps the errors in the order they were reported. Tests compare the whole list, so a changed
// wording, a changed order or one error too many fails them.
struct LoadResult {
    std::vector<std::string> Errors;
};

// Follows a fixed order: Reflect() first, then the search for unknown keys, which can only tell
// them apart once the fields have been visited, then AfterLoad(). The target is changed in place
// even when errors are reported; the JSON is a copy of the caller's.
template <class T>
LoadResult Load(T& target, nlohmann::json json, bool afterLoad = true) {
    LoadResult result;
    engine::ReflectContext ctx;
    // The context points into the local result, so errors from the later steps land in what is
    // returned.
    ctx.Errors = &result.Errors;
    ctx.File = "test.json";
    engine::Reflector r(engine::Reflector::Mode::Load, json, ctx);
    target.Reflect(r);
    // An asset file names its class under "type", which is not one of the target's fields and
    // would otherwise be reported as unknown.
    r.CheckUnknownKeys({"type"});
    // Has to be decided at compile time: records that are not assets need no AfterLoad(), and an
    // ordinary if would not compile for them.
    if constexpr (std::is_base_of_v<engine::Asset, T>)
        if (afterLoad) target.AfterLoad(r);
    return result;
}

// The target is not const because the same Reflect() serves both loading and saving.
template <class T>
nlohmann::json Save(T& target) {
    nlohmann::json json;
    engine::ReflectContext ctx;
    engine::Reflector r(engine::Reflector::Mode::Save, json, ctx);
    target.Reflect(r);
    return json;
}

// Pins the default values and also the exact set of keys, so adding, renaming or removing a field
// means changing one of the two lists below.
TEST(Configuration, NewAssetHoldsTheDesignerDefaultsAndNothingElse) {
    Configuration configuration;
    const nlohmann::json saved = Save(configuration);
    const std::vector<std::pair<const char*, nlohmann::json>> values{
        {"Speed", 1.0},
        {"RotationSensitivity", 10.0},
        {"ControlThreshold", 10},
        {"FinalStairYOffset", 0.3f},
        {"FinalStairDelayBetweenCubesSpawn", 0.2f},
        {"JumpDuration", 2.0},
        {"WinScreenDelay", 0.0},
        {"Gravity", 3.0},
        {"AmountPerGem", 5},
        {"ForwardDistance", 0.4f},
        {"ForwardRaysAmount", 3},
        {"ForwardHalfSize", 0.45f},
        {"VerticalDistance", 0.3f},
        {"VerticalRaysAmount", 2},
        {"VerticalHalfSize", 0.3f},
        {"UnlockPrice", 500},
        {"AdditionalCubesAmount", 50},
        {"PrewarmedEffects", 0},
        // The offer screens' rules start switched off.
        {"PrizeChestInterval", 0},
        {"AdditionalCubeInterval", 0},
        {"UnlockOfferLosses", 0},
        {"CollisionMask", 0},
        {"BulletSpeed", 0.0},
        {"ObstacleAutoDestroyTime", 10.0},
        {"BulletDamage", 1.0},
        {"TestStartCube", -1},
    };
    // Every other field is a template, an asset reference or a list, and starts empty.
    const std::vector<const char*> empty{"UI",
                                         "AnalyticsTemplate",
                                         "LoadingScreen",
                                         "CubeTemplate",
                                         "Preview",
                                         "Tutorial",
                                         "FinalPlane",
                                         "Players",
                                         "ColorSchemes",
                                         "Levels",
                                         "CubeTrail",
                                         "CollectCoinEffect",
                                         "CollectMultiplierEffect",
                                         "SplashEffect",
                                         "TntExplosionEffect",
                                         "BulletAutoDestroy",
                                         "BulletHit1",
                                         "BulletHit2",
                                         "FinalCubeEffect",
                                         "FinalCubeTemplate",
                                         "CollectGem",
                                         "CollectCube",
                                         "SteerRefusedSound",
                                         "ShotSound",
                                         "GateSound",
                                         "ExplosionSound",
                                         "SplashSound",
                                         "CameraSettings",
                                         "Bullet",
                                         "DamageBalance",
                                         "RateOfFireBalance",
                                         "FinalAward",
                                         "CameraStaff"};
    std::set<std::string> expectedKeys;
    for (const auto& [name, value] : values) {
        expectedKeys.insert(name);
        // Stops the test at a missing key, because reading one with [] from a const JSON object is
        // undefined behaviour.
        ASSERT_TRUE(saved.contains(name)) << name;
        // The kind of the expected value picks the comparison: 0.3f is held by JSON as a double
        // and is compared as a float, while a count such as 500 must match exactly.
        if (value.is_number_float())
            EXPECT_FLOAT_EQ(saved[name].get<float>(), value.get<float>()) << name;
        else
            EXPECT_EQ(saved[name], value) << name;
    }
    for (const char* name : empty) {
        expectedKeys.insert(name);
        ASSERT_TRUE(saved.contains(name)) << name;
        // An unset reference may be saved as null and an empty list as []; either passes for each
        // name.
        EXPECT_TRUE(saved[name].is_null() || saved[name] == nlohmann::json::array()) << name << " = " << saved[name];
    }
    std::set<std::string> savedKeys;
    for (auto it = saved.begin(); it != saved.end(); ++it) savedKeys.insert(it.key());
    // Both sides are sorted sets, so the order in which fields are saved does not matter, but a
    // key found on one side only fails.
    EXPECT_EQ(savedKeys, expectedKeys);
}

TEST(Configuration, AssetFileSetsFieldsAndRefusesWhatAFrameCouldNotIndex) {
    struct Case {
        const char* name;
        // In these nested braces a list of pairs that each start with a string becomes an object,
        // while {"Level1"} becomes an array of one.
        nlohmann::json json;
        std::vector<std::string> errors;
    };
    // The valid row must stay first, since it is loaded again by index below. Rows about other
    // fields still name a level, because a missing one adds an error of its own.
    const std::vector<Case> cases{
        {"valid", {{"Levels", {"Level1"}}, {"Speed", 8}, {"ForwardRaysAmount", 4}}, {}},
        {"no levels",
         {{"Levels", nlohmann::json::array()}},
         {"test.json: /Levels: needs at least one level scene name"}},
        {"levels missing", nlohmann::json::object(), {"test.json: /Levels: needs at least one level scene name"}},
        {"one forward ray",
         {{"Levels", {"Level1"}}, {"ForwardRaysAmount", 1}},
         {"test.json: /ForwardRaysAmount: needs at least 2 rays"}},
        {"no vertical rays",
         {{"Levels", {"Level1"}}, {"VerticalRaysAmount", 0}},
         {"test.json: /VerticalRaysAmount: needs at least 2 rays"}},
        {"misspelt field", {{"Levels", {"Level1"}}, {"Sped", 8}}, {"test.json: /Sped: unknown field"}},
        {"negative offer counts",
         {{"Levels", {"Level1"}}, {"AdditionalCubesAmount", -1}, {"PrizeChestInterval", -4}, {"UnlockOfferLosses", -2}},
         {"test.json: /AdditionalCubesAmount: must be 0 or more", "test.json: /PrizeChestInterval: must be 0 or more",
          "test.json: /UnlockOfferLosses: must be 0 or more"}},
        {"a character for less than nothing",
         {{"Levels", {"Level1"}}, {"UnlockPrice", -500}},
         {"test.json: /UnlockPrice: must be 0 or more"}},
        {"negative win screen delay",
         {{"Levels", {"Level1"}}, {"WinScreenDelay", -0.5}},
         {"test.json: /WinScreenDelay: must be 0 or more seconds"}},
    };
    for (const Case& c : cases) {
        // A new object for each case, so values from one row cannot reach the next.
        Configuration configuration;
        EXPECT_EQ(Load(configuration, c.json).Errors, c.errors) << c.name;
    }
    Configuration configuration;
    Load(configuration, cases[0].json);
    EXPECT_EQ(configuration.Speed, 8);
    EXPECT_EQ(configuration.ForwardRaysAmount, 4);
    EXPECT_EQ(configuration.Levels, std::vector<std::string>{"Level1"});
}

// A colour of six digits reads with alpha 1, and a field the file leaves out keeps white, even in
// a scheme that is an empty object.
TEST(ColorSchemes, SchemeColoursUseTheDoubleLSpellingAndStartWhite) {
    ColorSchemes schemes;
    auto result = Load(schemes, {{"Schemes", {{{"Cyllinder", "#ff0000"}}, nlohmann::json::object()}}});
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(result.Errors.empty()) << result.Errors.front();
    ASSERT_EQ(schemes.Schemes.size(), 2u);
    EXPECT_EQ(schemes.Schemes[0].Cyllinder, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(schemes.Schemes[0].Trail, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(schemes.Schemes[1].Obstacles, glm::vec4(1, 1, 1, 1));

    ColorSchemes misspelt;
    // The path in the message carries the position in the list, here scheme 0, so the faulty entry
    // can be found among many.
    EXPECT_EQ(Load(misspelt, {{"Schemes", {{{"Cylinder", "#ff0000"}}}}}).Errors,
              std::vector<std::string>{"test.json: /Schemes/0/Cylinder: unknown field"});
    ColorSchemes none;
    EXPECT_EQ(Load(none, {{"Schemes", nlohmann::json::array()}}).Errors,
              std::vector<std::string>{"test.json: /Schemes: needs at least one scheme"});
}

TEST(Records, EnumerationsReadByNameAndRefuseUnknownNames) {
    ChestAward award;
    EXPECT_TRUE(Load(award, {{"ChestAwardType", "AlotCoins"}, {"Amount", 300}}).Errors.empty());
    EXPECT_EQ(award.ChestAwardType, ChestAwardType::AlotCoins);
    EXPECT_EQ(award.Amount, 300);
    // Saved as the name and not as a number, so the text written is one that loading accepts.
    EXPECT_EQ(Save(award)["ChestAwardType"], "AlotCoins");

    ChestAward wrong;
    EXPECT_EQ(Load(wrong, {{"ChestAwardType", "LotsOfCoins"}}).Errors,
              std::vector<std::string>{"test.json: /ChestAwardType: unknown value \"LotsOfCoins\""});

    FinalAwardZoneInfo zone;
    EXPECT_TRUE(Load(zone, {{"Color", "#00ff00"}, {"Award", 0.5}}).Errors.empty());
    EXPECT_EQ(zone.Color, glm::vec4(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(zone.Award, 0.5f);

    // Covers a nested record: the curve's two keys run from (0, 0) to (1, 1), so evaluating it at
    // time 1 must give the last key's value.
    TweenParameters tween;
    EXPECT_TRUE(Load(tween, {{"Value", 0.2},
                             {"Duration", 0.3},
                             {"Delay", 0.1},
                             {"Curve", {{"Keys", {{{"Time", 0}, {"Value", 0}}, {{"Time", 1}, {"Value", 1}}}}}}})
                    .Errors.empty());
    EXPECT_FLOAT_EQ(tween.Curve.Evaluate(1.0f), 1.0f);
}

// Draws many times for each case and collects what came up, so the test sees both a forbidden pick
// and a free position that is never picked.
TEST(Configuration, GetFreePicksOnlyPositionsNotOwned) {
    struct Case {
        const char* name;
        std::size_t count;
        std::vector<int> received;
        std::set<int> possible;  // empty: none free
    };
    // In the first row, of positions 0 to 3, 0 and 2 are owned and 9 matches none, which leaves 1
    // and 3. Indices out of range and duplicates must not reduce the number of free positions.
    const std::vector<Case> cases{
        {"four characters, three owned one out of range", 4, {0, 2, 9}, {1, 3}},
        {"all owned", 4, {0, 1, 2, 3}, {}},
        {"owned in any order, with duplicates", 3, {2, 2, 0}, {1}},
        {"nothing owned", 3, {}, {0, 1, 2}},
        {"empty collection", 0, {}, {}},
        {"negative and huge indices own nothing", 2, {-1, INT_MAX}, {0, 1}},
    };
    // A fixed seed makes the draws the same in each run, so the check that every free position
    // came up cannot fail now and then.
    engine::Random::Seed(7);
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int draw = 0; draw < 200; ++draw) {
            // A starting value that is neither a valid position nor -1, so a call that leaves the
            // index unwritten is noticed.
            int index = 12345;
            const bool found = Configuration::GetFree(c.count, c.received, index);
            EXPECT_EQ(found, !c.possible.empty()) << c.name;
            if (!found) {
                EXPECT_EQ(index, -1) << c.name;
                // With nothing free the answer does not depend on the draw, so one is enough; the
                // set of seen positions stays empty, as expected.
                break;
            }
            EXPECT_TRUE(c.possible.count(index)) << c.name << ": picked " << index;
            seen.insert(index);
        }
        // Every free position can come up: the pick is over all of them, not the first.
        EXPECT_EQ(seen, c.possible) << c.name;
    }
    // A collection is walked by position only, whatever it holds.
    const std::vector<std::string> players{"a", "b"};
    // Two entries with position 0 owned leave only position 1, so this single draw has one
    // possible result.
    int index = 0;
    EXPECT_TRUE(Configuration::GetFree(players, {0}, index));
    EXPECT_EQ(index, 1);
}

// A level that names no scene of the set would leave the player on an empty one with nothing said.
TEST(Configuration, EveryLevelNamesASceneOfTheSet) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folders, and
    // the removal below clears what an interrupted run with the same id may have left.
    const fs::path root = fs::temp_directory_path() / ("spinshot_level_names-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    std::ofstream(root / "scenes" / "Level1.json") << R"({ "objects": [] })";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the database reads it. "Level1" appears twice to show that repeating a level is
    // allowed.
    std::ofstream(root / "configuration.json") << R"({ "type": "Configuration",
        "Levels": ["Level1", "", "../configuration", "Level2", "/etc/passwd", "Level1"] })";
    // Must come before LoadAll(), which needs the name to turn the file's "type" into a
    // Configuration.
    engine::TypeRegistry::RegisterAsset<Configuration>("Configuration");
    auto& db = engine::AssetDatabase::Get();
    EXPECT_FALSE(db.LoadAll(root));
    const std::string notAName = " is not a scene name (scenes are named by their file under scenes/)";
    // Entries 0 and 5 name the one scene there is and give no error. "Level2" is a proper name
    // without a file, so its message differs from that of the two entries shaped like paths.
    EXPECT_EQ(db.Errors(), (std::vector<std::string>{
                               "configuration.json: /Levels/1: an empty scene name",
                               "configuration.json: /Levels/2: \"../configuration\"" + notAName,
                               "configuration.json: /Levels/3: missing file (no scene \"Level2\")",
                               "configuration.json: /Levels/4: \"/etc/passwd\"" + notAName,
                           }));
    // The database is shared by the whole process, so its contents and errors are dropped before
    // another test can meet them.
    db.Clear();
    fs::remove_all(root);
}

}  // namespace
}  // namespace game
