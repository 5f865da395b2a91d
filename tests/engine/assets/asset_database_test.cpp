// The asset database: every kind of designer mistake is reported with its file, JSON pointer and
// message, all of them in one pass; good asset sets load with references in any file order; scenes
// built from templates get their own copies.
#include "engine/assets/asset_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "as_ordinary_user.h"
#include "engine/assets/json_reader.h"
#include "engine/assets/picture.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"

namespace {
namespace fs = std::filesystem;
using engine::AssetDatabase;

// Declared ahead because the two asset types point at each other, which lets tests build files
// that refer to one another in a ring.
struct TestScheme;

struct TestConfig final : engine::Asset {
    int Count = 0;
    int Rays = 2;
    std::vector<std::string> Levels{"Level"};
    TestScheme* Scheme = nullptr;
    engine::Template* Player = nullptr;
    // Ties each JSON key to a field. A key in the file that no call here names is reported as an
    // unknown field, and a field that the file leaves out keeps its default.
    void Reflect(engine::Reflector& r) override {
        r("Count", Count);
        r("Rays", Rays);
        r("Levels", Levels);
        r("Scheme", Scheme);
        r("Player", Player);
    }
    // Holds the rules that a single value's type cannot express. Errors are placed by adding the
    // field to r.Pointer(), so the same rule gives the right path wherever the object sits. The
    // defaults, one level and 2 rays, satisfy both rules, so a file that omits these keys passes.
    void AfterLoad(engine::Reflector& r) override {
        if (Levels.empty()) r.Error(r.Pointer() + "/Levels", "a configuration needs at least one level");
        if (Rays < 2) r.Error(r.Pointer() + "/Rays", "ray counts of at least 2");
    }
};

struct TestScheme final : engine::Asset {
    glm::vec4 Colour{1.0f};
    TestConfig* Back = nullptr;
    void Reflect(engine::Reflector& r) override {
        r("Colour", Colour);
        r("Back", Back);
    }
};

// Counts its hooks, so a test sees whether anything ran where nothing should.
struct Holder final : engine::Behaviour {
    SPINSHOT_COMPONENT(Holder)
    static inline int Awakes = 0;
    float Speed = 1;
    std::vector<int> Values;
    // Written in the files as an object path such as "Hero/Gun". In a copy of a template it has to
    // point at the copy's own object, unlike Config, which goes on pointing at the one shared
    // asset.
    engine::Ref<engine::SceneObject> Target;
    TestConfig* Config = nullptr;
    void Reflect(engine::Reflector& r) override {
        r("Speed", Speed);
        r("Values", Values);
        r("Target", Target);
        r("Config", Config);
    }
    void Awake() override { ++Awakes; }
    // The same check serves templates and scenes; only the pointer in front differs, /components/0
    // in the one and /objects/0/components/0 in the other.
    void AfterLoad(engine::Reflector& r) override {
        if (Speed < 0) r.Error(r.Pointer() + "/Speed", "a speed of at least 0");
    }
};

// A function-local static, so the log sink, a lambda without captures, can reach it and it exists
// from its first use. It outlives each test, which is why SetUp clears it.
std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Gives each test an empty asset folder named after the test, the test types registered by name,
// and a record of the log lines. A test writes its files first and then calls LoadAll on the
// folder.
class AssetDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        // Files name their type as a string that is looked up in the registry, so the
        // registrations must come before any load; otherwise each file would fail with an unknown
        // type.
        engine::TypeRegistry::RegisterAsset<TestConfig>("TestConfig");
        engine::TypeRegistry::RegisterAsset<TestScheme>("TestScheme");
        engine::TypeRegistry::RegisterComponent<Holder>("Holder");
        Holder::Awakes = 0;
        LogLines().clear();
        // The sink receives a view, so the text is copied into the list rather than kept as a view
        // that may not outlast the call.
        engine::Log::SetExtraSink([](engine::LogLevel, std::string_view line) { LogLines().emplace_back(line); });
        _root = fs::temp_directory_path() /
                ("spinshot_assets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that stopped before TearDown may have left, since a stray file would
        // become part of the set being tested.
        fs::remove_all(_root);
        fs::create_directories(_root);
    }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        fs::remove_all(_root);
    }
    void Write(const std::string& file, const std::string& text) {
        // Creates the parent folders first, because opening a stream for writing does not create
        // them.
        fs::create_directories((_root / file).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the next load reads it.
        std::ofstream(_root / file) << text;
    }
    // Starts from an emptied folder, so that files of one case cannot add errors to the next.
    void WriteAll(const std::map<std::string, std::string>& files) {
        fs::remove_all(_root);
        fs::create_directories(_root);
        for (const auto& [file, text] : files) Write(file, text);
    }
    fs::path _root;
};

const char* kConfig = R"({ "type": "TestConfig", "Count": 3 })";

TEST_F(AssetDatabaseTest, EachKindOfMistakeNamesItsFilePointerAndMessage) {
    // Each case is a whole asset folder, file name to text, with the full list of errors it must
    // give. The list is compared by position, so it also fixes the order of the reports and rules
    // out follow-up errors that are not listed.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"syntax error, with line and column of the second comma",
         {{"configuration.json", "{\n  \"type\": \"TestConfig\",\n  \"Count\": 3,,\n}\n"}},
         {"configuration.json: /: syntax error at line 3, column 14: "}},
        {"syntax error in an empty file",
         {{"configuration.json", ""}},
         {"configuration.json: /: syntax error at line 1, column 1: "}},
        {"key given twice in one object",
         {{"configuration.json", R"({ "type": "TestConfig", "Count": 3, "Count": 4 })"}},
         {"configuration.json: /Count: duplicate key \"Count\""}},
        {"key given twice deep in a scene, after lists of plain values and of objects",
         {{"scenes/Level.json", R"({ "objects": [ { "name": "A", "position": [0, 1, 2] },
             { "name": "B", "components": [ { "type": "Holder", "Values": [1, 2], "Speed": 1, "Speed": 2 } ] } ] })"}},
         {"scenes/Level.json: /objects/1/components/0/Speed: duplicate key \"Speed\""}},
        {"key given twice that a pointer has to escape",
         {{"pictures/p.json",
           R"({ "type": "Picture", "palette": { "/": "#ff0000", "/": "#00ff00" }, "rows": ["/"] })"}},
         {"pictures/p.json: /palette/~1: duplicate key \"/\""}},
        {"unknown asset type",
         {{"palette.json", R"({ "type": "Palete" })"}},
         {"palette.json: /type: unknown asset type \"Palete\""}},
        {"data file without a type",
         {{"configuration.json", R"({ "Count": 3 })"}},
         {"configuration.json: /: missing \"type\""}},
        {"unknown field",
         {{"configuration.json", R"({ "type": "TestConfig", "Cuont": 3 })"}},
         {"configuration.json: /Cuont: unknown field"}},
        {"wrong value type",
         {{"configuration.json", R"({ "type": "TestConfig", "Count": "three" })"}},
         {"configuration.json: /Count: expected an integer, found string"}},
        {"wrong element type deep in a list",
         {{"configuration.json", R"({ "type": "TestConfig", "Levels": ["A", 2] })"}},
         {"configuration.json: /Levels/1: expected a string, found number"}},
        {"asset reference that does not resolve",
         {{"configuration.json", R"({ "type": "TestConfig", "Scheme": "schemes/nigth" })"}},
         {"configuration.json: /Scheme: no asset \"schemes/nigth\""}},
        {"asset reference to a file of another type",
         {{"configuration.json", R"({ "type": "TestConfig", "Scheme": "configuration" })"}},
         {"configuration.json: /Scheme: asset \"configuration\" has the wrong type"}},
        {"reference to an asset whose own file is broken",
         {{"configuration.json", R"({ "type": "TestConfig", "Scheme": "schemes/day" })"}, {"schemes/day.json", "{"}},
         {"schemes/day.json: /: syntax error at line 1, column 2: ",
          "configuration.json: /Scheme: asset \"schemes/day\" could not be loaded (see schemes/day.json)"}},
        {"a component's own rule, in a template and in a scene",
         {{"templates/mover.json", R"({ "components": [ { "type": "Holder", "Speed": -1 } ] })"},
          {"scenes/Level.json",
           R"({ "objects": [ { "name": "A", "components": [ { "type": "Holder", "Speed": -2 } ] } ] })"}},
         {"templates/mover.json: /components/0/Speed: a speed of at least 0",
          "scenes/Level.json: /objects/0/components/0/Speed: a speed of at least 0"}},
        {"unknown component type in a template",
         {{"templates/cube.json", R"({ "components": [ { "type": "Destroyabel" } ] })"}},
         {"templates/cube.json: /components/0/type: unknown component type \"Destroyabel\""}},
        {"unknown field of a component in a scene",
         {{"scenes/Level.json",
           R"({ "objects": [ { "name": "A", "components": [ { "type": "Holder", "Sped": 2 } ] } ] })"}},
         {"scenes/Level.json: /objects/0/components/0/Sped: unknown field"}},
        {"object path that does not resolve",
         {{"scenes/Level.json",
           R"({ "objects": [ { "name": "A", "components": [ { "type": "Holder", "Target": "A/Gun" } ] } ] })"}},
         {"scenes/Level.json: /objects/0/components/0/Target: no object \"A/Gun\""}},
        {"scene naming a template that does not exist",
         {{"scenes/Level.json", R"({ "objects": [ { "template": "templates/coin" } ] })"}},
         {"scenes/Level.json: /objects/0/template: no template \"templates/coin\""}},
        {"scene file without objects",
         {{"scenes/Level.json", R"({ "object": [] })"}},
         {"scenes/Level.json: /object: unknown field", "scenes/Level.json: /: missing \"objects\""}},
        {"cycle between two templates",
         {{"templates/a.json", R"({ "children": [ { "template": "templates/b" } ] })"},
          {"templates/b.json", R"({ "children": [ { "template": "templates/a" } ] })"}},
         {"templates/b.json: /children/0/template: template reference cycle: templates/a.json -> templates/b.json -> "
          "templates/a.json"}},
        {"template that instances itself",
         {{"templates/self.json",
           R"({ "children": [ { "name": "X", "children": [ { "template": "templates/self" } ] } ] })"}},
         {"templates/self.json: /children/0/children/0/template: template reference cycle: templates/self.json -> "
          "templates/self.json"}},
        {"number beyond the range of a double",
         {{"pictures/p.json",
           R"({ "type": "Picture", "palette": { "#": "#ffffff" }, "rows": ["#"], "repeat": 1e400 })"}},
         {"pictures/p.json: /repeat: number out of range at line 1, column 78: 1e400"}},
        {"number beyond the range of a double, on a later line inside a list",
         {{"configuration.json", "{ \"type\": \"TestConfig\", \"Levels\": [\"A\"],\n  \"Count\": [1, -1e999] }"}},
         {"configuration.json: /Count/1: number out of range at line 2, column 16: -1e999"}},
        {"control characters and a direction override in a key are escaped, not passed to the terminal",
         {{"configuration.json", "{ \"type\": \"TestConfig\", \"\\u001b[2J\\u202e\": 1 }"}},
         {"configuration.json: /\\x1b[2J\\u202e: unknown field"}},
        {"validation after load: empty list",
         {{"configuration.json", R"({ "type": "TestConfig", "Levels": [] })"}},
         {"configuration.json: /Levels: a configuration needs at least one level"}},
        {"validation after load: too few rays",
         {{"configuration.json", R"({ "type": "TestConfig", "Rays": 1 })"}},
         {"configuration.json: /Rays: ray counts of at least 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(c.files);
        EXPECT_FALSE(AssetDatabase::Get().LoadAll(_root));
        // Each load starts a new list of errors; were they kept from one load to the next, the
        // size check would fail from the second case on.
        const auto& got = AssetDatabase::Get().Errors();
        // Asserted rather than expected because the loop below uses the same index into both
        // lists.
        ASSERT_EQ(got.size(), c.errors.size()) << ::testing::PrintToString(got);
        for (size_t i = 0; i < got.size(); ++i) {
            // Syntax errors end with the parser's own wording; everything before it is ours.
            if (c.errors[i].back() == ' ')
                EXPECT_EQ(got[i].substr(0, c.errors[i].size()), c.errors[i]);
            else
                EXPECT_EQ(got[i], c.errors[i]);
        }
    }
}

// Scenes are parsed again at every level load, so a scene too deep is refused by both.
TEST_F(AssetDatabaseTest, ASceneNestedTooDeepIsRefusedByTheCheckAndByTheLoad) {
    // Built from the inside out: each pass wraps the text so far in one more object with a list of
    // children. 10000 levels is far past the limit, so a parser that recursed without a bound
    // would be at risk of running out of stack.
    std::string objects = R"({ "name": "Leaf" })";
    for (int i = 0; i < 10000; ++i) objects = R"({ "name": "A", "children": [ )" + objects + " ] }";
    Write("scenes/Deep.json", R"({ "objects": [ )" + objects + " ] }");
    // The file's object is depth 1, its list 2 and /objects/0 depth 3, and each further child adds
    // 2. With a limit of 256 the loop runs for 3, 5 and so on to 255, adding 127 children. The
    // last one is at depth 257, the first container past the limit.
    std::string pointer = "/objects/0";
    // Each object level is two containers (the object and its list of children).
    for (int level = 3; level < engine::kMaxJsonDepth; level += 2) pointer += "/children/0";
    const std::string expected = "scenes/Deep.json: " + pointer + ": nesting deeper than 256";
    EXPECT_FALSE(AssetDatabase::Get().LoadAll(_root));
    EXPECT_EQ(AssetDatabase::Get().Errors(), std::vector<std::string>{expected});
    // The load by name parses the file again and must refuse it too. The scene has to stay empty,
    // without the levels that were still within the limit.
    engine::Scene scratch("Deep");
    EXPECT_FALSE(AssetDatabase::Get().LoadScene("Deep", scratch));
    EXPECT_TRUE(scratch.Objects().empty());
    // LoadAll gathers its problems in Errors, while a failed LoadScene is looked for in the log;
    // the text must be the same in both.
    EXPECT_NE(std::find(LogLines().begin(), LogLines().end(), expected), LogLines().end());
}

// A link can bring in a file from anywhere; only what lies inside the asset folder is part of the set.
TEST_F(AssetDatabaseTest, LinksReachOnlyFilesInsideTheAssetFolder) {
    // The outside folder's path begins with the asset folder's whole path, so a check that
    // compared the paths as plain text would take it for inside. TearDown removes only _root, so
    // the test deletes this folder itself, before and after use.
    const fs::path outside = _root.string() + "_outside";
    fs::remove_all(outside);
    fs::create_directories(outside / "pack");
    const char* scene = R"({ "objects": [ { "name": "FromOutside" } ] })";
    std::ofstream(outside / "Secret.json") << scene;
    std::ofstream(outside / "pack" / "Level.json") << scene;
    Write("scenes/Real.json", R"({ "objects": [ { "name": "Inside" } ] })");
    fs::create_symlink(outside / "Secret.json", _root / "scenes" / "Secret.json");
    // A linked folder is reported once under its own name, rather than once for each file that
    // could be reached through it.
    fs::create_directory_symlink(outside / "pack", _root / "scenes" / "pack");
    // A relative target is resolved from the folder that holds the link, so this points at
    // scenes/Real.json. It stays inside the set and therefore counts as a scene under its own
    // name, Alias.
    fs::create_symlink("Real.json", _root / "scenes" / "Alias.json");

    auto& db = AssetDatabase::Get();
    EXPECT_FALSE(db.LoadAll(_root));
    EXPECT_EQ(db.Errors(), (std::vector<std::string>{"scenes/Secret.json: /: a link to outside the asset folder",
                                                     "scenes/pack: /: a link to outside the asset folder"}));
    EXPECT_EQ(db.SceneNames(), (std::vector<std::string>{"Alias", "Real"}));
    // Loading by name must apply the same rule as the scan, both for a linked file and for a file
    // reached through a linked folder.
    for (const char* name : {"Secret", "pack/Level"}) {
        SCOPED_TRACE(name);
        engine::Scene scratch(name);
        EXPECT_FALSE(db.LoadScene(name, scratch));
        EXPECT_TRUE(scratch.Objects().empty());
    }
    engine::Scene alias("Alias");
    ASSERT_TRUE(db.LoadScene("Alias", alias));
    EXPECT_NE(alias.Find("Inside"), nullptr);

    // The asset folder itself may be a link: the set is what lies inside its real folder.
    fs::remove(_root / "scenes" / "Secret.json");
    fs::remove(_root / "scenes" / "pack");
    // This link lies in the outside folder but leads to the real asset folder, so files must be
    // compared with the resolved root, not with the path as it was given.
    const fs::path linkedRoot = outside / "assets";
    fs::create_directory_symlink(_root, linkedRoot);
    EXPECT_TRUE(db.LoadAll(linkedRoot)) << ::testing::PrintToString(db.Errors());
    EXPECT_EQ(db.SceneNames(), (std::vector<std::string>{"Alias", "Real"}));
    // Removing the tree deletes the link to the asset folder, not what it leads to.
    fs::remove_all(outside);
}

TEST_F(AssetDatabaseTest, AnEmptyOrUnlistableFolderIsNotAValidSet) {
    auto& db = AssetDatabase::Get();
    // A folder without files must fail the check, or a mistyped path would look like a set free of
    // errors.
    EXPECT_FALSE(db.LoadAll(_root));
    EXPECT_EQ(db.Errors(), std::vector<std::string>{_root.string() + ": /: no asset files (*.json) in the folder"});

    // A folder that cannot be listed is named alone: the files missing from it would make every
    // reference into it look broken.
    Write("configuration.json", R"({ "type": "TestConfig", "Scheme": "schemes/day" })");
    Write("schemes/day.json", R"({ "type": "TestScheme" })");
    ASSERT_EQ(chmod((_root / "schemes").c_str(), 0), 0);
    // Root can list a folder whatever its mode, so the load has to run as an ordinary user for the
    // permissions to count. The errors are joined into one text, which is what the callback
    // returns.
    const std::string seen = AsOrdinaryUser([&] {
        std::string lines;
        AssetDatabase::Get().LoadAll(_root);
        for (const std::string& e : AssetDatabase::Get().Errors()) lines += e + "\n";
        return lines;
    });
    // Restored before the comparison, so that TearDown can list and delete the folder even if the
    // check fails.
    chmod((_root / "schemes").c_str(), 0755);
    EXPECT_EQ(seen, "schemes/: /: cannot list the folder: Permission denied\n");
}

TEST_F(AssetDatabaseTest, CollectsEveryProblemAndKeepsWhatIsGood) {
    // Two mistakes of different kinds in one file: Count has the wrong type, and the empty list
    // breaks the rule in AfterLoad. Both are expected, so a field that fails must not keep the
    // later check from running.
    Write("configuration.json", R"({ "type": "TestConfig", "Count": "x", "Levels": [] })");
    // The only file here without a mistake. It refers to the configuration, which has errors in
    // its fields but could be parsed, so the asset exists and the reference still resolves.
    Write("schemes/day.json", R"({ "type": "TestScheme", "Colour": "#ff0000", "Back": "configuration" })");
    Write("broken.json", "[");
    Write("templates/cube.json", R"({ "components": [ { "type": "Nope" } ] })");
    Write("scenes/Level.json", R"({ "objects": [ { "name": 3 } ] })");
    EXPECT_FALSE(AssetDatabase::Get().LoadAll(_root));
    const auto& errors = AssetDatabase::Get().Errors();
    // Matches on the start of the text: rfind from position 0 can only find the prefix at the very
    // beginning.
    auto has = [&](const std::string& prefix) {
        return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("broken.json: /: syntax error"));
    EXPECT_TRUE(has("configuration.json: /Count: "));
    EXPECT_TRUE(has("configuration.json: /Levels: "));
    EXPECT_TRUE(has("templates/cube.json: /components/0/type: "));
    EXPECT_TRUE(has("scenes/Level.json: /objects/0/name: "));
    // The good file is loaded and its reference resolved.
    auto* day = AssetDatabase::Get().Find<TestScheme>("schemes/day");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->Back, AssetDatabase::Get().Find<TestConfig>("configuration"));
}

TEST_F(AssetDatabaseTest, MissingSceneIsLoggedWithItsFile) {
    Write("configuration.json", kConfig);
    ASSERT_TRUE(AssetDatabase::Get().LoadAll(_root));
    // From here on the runtime's LoadSceneNow gets its scenes from the database, so the failure
    // below passes through both.
    AssetDatabase::Get().InstallAsSceneLoader();
    EXPECT_FALSE(engine::Runtime::Get().LoadSceneNow("Levle"));
    EXPECT_NE(
        std::find(LogLines().begin(), LogLines().end(), "scenes/Levle.json: /: missing file (no scene \"Levle\")"),
        LogLines().end())
        << ::testing::PrintToString(LogLines());
    // Names that would leave the scenes folder are refused rather than looked up.
    engine::Scene scratch("x");
    // A valid scene that lies just above the scenes folder. The path scenes/../secret.json does
    // exist, so the load can only fail because the name itself is refused.
    Write("secret.json", R"({ "objects": [] })");
    EXPECT_FALSE(AssetDatabase::Get().LoadScene("../secret", scratch));
    EXPECT_TRUE(scratch.Objects().empty());
}

TEST_F(AssetDatabaseTest, ReferencesResolveWhateverTheFileOrder) {
    // Each file refers to one that sorts after it and one that sorts before it.
    Write("a_first.json", R"({ "type": "TestScheme", "Back": "z_last" })");
    // This file and a_first point at each other, so no reading order could resolve both at once:
    // the assets have to exist before their references are filled in.
    Write("z_last.json",
          R"({ "type": "TestConfig", "Scheme": "a_first", "Player": "templates/player", "Levels": ["Level"] })");
    Write("templates/player.json", R"({ "components": [ { "type": "Holder", "Config": "z_last" } ] })");
    ASSERT_TRUE(AssetDatabase::Get().LoadAll(_root)) << ::testing::PrintToString(AssetDatabase::Get().Errors());
    auto& db = AssetDatabase::Get();
    auto* config = db.Find<TestConfig>("z_last");
    auto* scheme = db.Find<TestScheme>("a_first");
    ASSERT_NE(config, nullptr);
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(config->Scheme, scheme);
    EXPECT_EQ(scheme->Back, config);
    EXPECT_EQ(config->Player, db.FindTemplate("templates/player"));
    // An asset's name is its path below the asset folder without the extension.
    EXPECT_EQ(config->AssetName, "z_last");
    // A name of another type is not an answer.
    EXPECT_EQ(db.Find<TestScheme>("z_last"), nullptr);
    EXPECT_EQ(db.FindTemplate("z_last"), nullptr);
    EXPECT_EQ(db.Find<TestConfig>("nothing"), nullptr);
}

// Adds a small level to the empty folder: a player template, a squad template that contains the
// player, and a scene that uses both. It only writes the files; each test calls LoadAll itself.
class LevelAssets : public AssetDatabaseTest {
protected:
    void SetUp() override {
        // Must come first, because the base version empties the folder and registers the types.
        AssetDatabaseTest::SetUp();
        Write("configuration.json", kConfig);
        // The player holds a reference to its own child and to a shared asset.
        Write("templates/player.json", R"({
            "components": [ { "type": "Holder", "Target": "player/Gun", "Values": [1, 2, 3], "Config": "configuration" } ],
            "children": [ { "name": "Gun", "position": [0, 1, 0] } ] })");
        // A template made of another template.
        Write("templates/squad.json", R"({
            "children": [ { "template": "templates/player", "name": "Lead", "position": [2, 0, 0] } ] })");
        // Hero replaces the template's name, so its gun is found at Hero/Gun, while the squad
        // gives no name and stays squad. Hero, squad/Lead and Camera each carry one Holder, which
        // makes three in the scene.
        Write("scenes/Level.json", R"({ "objects": [
            { "template": "templates/player", "name": "Hero", "position": [0, 0, 5] },
            { "template": "templates/squad", "position": [0, 0, 50] },
            { "name": "Camera", "components": [ { "type": "Holder", "Target": "Hero/Gun" } ] } ] })");
    }
};

TEST_F(LevelAssets, CheckingTheSetRunsNothingAndLeavesTheActiveSceneAlone) {
    ASSERT_TRUE(AssetDatabase::Get().LoadAll(_root)) << ::testing::PrintToString(AssetDatabase::Get().Errors());
    // Checking builds the templates and tries the scene, Holders included, yet Awake must not run
    // for any of them: game code may only start in a scene that is really loaded.
    EXPECT_EQ(Holder::Awakes, 0);
    EXPECT_TRUE(engine::Runtime::Get().ActiveScene().Objects().empty());
    engine::Template* player = AssetDatabase::Get().FindTemplate("templates/player");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->Root->IsTemplate());
    EXPECT_EQ(AssetDatabase::Get().SceneNames(), std::vector<std::string>{"Level"});
}

TEST_F(LevelAssets, SceneCopiesTemplatesWithTheirOwnStateAndSharedAssets) {
    auto& db = AssetDatabase::Get();
    ASSERT_TRUE(db.LoadAll(_root)) << ::testing::PrintToString(db.Errors());
    db.InstallAsSceneLoader();
    // Installs the loaded scene as the active one, so the scene has to be fetched after this call.
    ASSERT_TRUE(engine::Runtime::Get().LoadSceneNow("Level"));
    engine::Scene& scene = engine::Runtime::Get().ActiveScene();

    engine::SceneObject* hero = scene.Find("Hero");
    engine::SceneObject* heroGun = scene.Find("Hero/Gun");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(heroGun, nullptr);
    // The gun's own position (0, 1, 0) is added to Hero's (0, 0, 5), giving y 1 and z 5.
    EXPECT_NEAR(heroGun->GetTransform().Position().y, 1.0f, 1e-5f);
    EXPECT_NEAR(heroGun->GetTransform().Position().z, 5.0f, 1e-5f);
    auto* held = hero->GetComponent<Holder>();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Target.Get(), heroGun) << "a reference inside the template points into the copy";
    EXPECT_EQ(held->Config, db.Find<TestConfig>("configuration")) << "assets are shared, not copied or dropped";
    EXPECT_EQ(scene.Find("Camera")->GetComponent<Holder>()->Target.Get(), heroGun);

    // The nested template's copy has its own gun, too.
    engine::SceneObject* lead = scene.Find("squad/Lead");
    ASSERT_NE(lead, nullptr);
    // The player template is copied here through the squad template. Its Target must follow
    // through both levels to Lead's own gun, not to Hero's or to the template's.
    EXPECT_EQ(lead->GetComponent<Holder>()->Target.Get(), scene.Find("squad/Lead/Gun"));
    EXPECT_NEAR(scene.Find("squad/Lead/Gun")->GetTransform().Position().x, 2.0f, 1e-5f);

    // Changing a copy's list leaves the template's alone.
    auto* original = db.FindTemplate("templates/player")->Root->GetComponent<Holder>();
    // Both growing the list and overwriting an element are tried, so that a copy sharing the
    // template's storage would show either way.
    held->Values.push_back(4);
    held->Values[0] = 9;
    EXPECT_EQ(original->Values, (std::vector<int>{1, 2, 3}));
    // The template's own reference must still lead to its own child after the copies have had
    // theirs redirected.
    EXPECT_EQ(original->Target.Get(),
              &db.FindTemplate("templates/player")->Root->GetTransform().GetChild(0)->GetSceneObject());
    EXPECT_EQ(Holder::Awakes, 3) << "the scene's three holders awoke, the templates' did not";
}

TEST_F(AssetDatabaseTest, PictureBuildsANearestFilteredImage) {
    // The three palette entries cover the ways to write a colour: eight hex digits with alpha, six
    // digits that are opaque, and a list of four numbers from 0 to 1.
    Write("pictures/flag.json", R"({ "type": "Picture",
        "palette": { ".": "#00000000", "r": "#ff0000", "w": [1, 1, 1, 0.5] },
        "rows": [ "r.w",
                  "wr." ] })");
    Write("pictures/tile.json",
          R"({ "type": "Picture", "palette": { "a": "#ffffff" }, "rows": ["a"], "repeat": true })");
    ASSERT_TRUE(AssetDatabase::Get().LoadAll(_root)) << ::testing::PrintToString(AssetDatabase::Get().Errors());
    // Found both as a picture and as anything that gives an image (what materials ask for).
    auto* source = AssetDatabase::Get().Find<engine::ImageSource>("pictures/flag");
    ASSERT_NE(source, nullptr);
    const engine::Image& image = *source->GetImage();
    ASSERT_TRUE(image.Valid());
    EXPECT_EQ(image.Width, 3);
    EXPECT_EQ(image.Height, 2);
    EXPECT_EQ(image.Filter, engine::TextureFilter::Nearest);
    EXPECT_EQ(image.Get(0, 0), glm::u8vec4(255, 0, 0, 255));  // top left is the first row's first character
    EXPECT_EQ(image.Get(1, 0), glm::u8vec4(0, 0, 0, 0));
    // The alpha of 0.5 is 127.5 on the scale to 255 and is rounded up to 128.
    EXPECT_EQ(image.Get(2, 0), glm::u8vec4(255, 255, 255, 128));
    EXPECT_EQ(image.Get(0, 1), glm::u8vec4(255, 255, 255, 128));
    EXPECT_EQ(image.Get(1, 1), glm::u8vec4(255, 0, 0, 255));
    // Clamped unless the file asks for tiling.
    EXPECT_FALSE(image.Repeat);
    EXPECT_TRUE(AssetDatabase::Get().Find<engine::ImageSource>("pictures/tile")->GetImage()->Repeat);
}

// Each case gives only the part of the picture that differs; the loop puts the type and the braces
// around it.
TEST_F(AssetDatabaseTest, PictureMistakesPointAtTheRow) {
    struct Case {
        const char* what;
        const char* body;
        std::vector<std::string> errors;
    };
    // Rows are measured against the first one and counted from 0 in the pointer, whereas columns
    // count from 1. Palette errors come in sorted key order, so "a/b" precedes "rr" although the
    // file has them the other way round. A bad palette is reported alone: the row "r" in that case
    // has no matching entry either, but no error is expected for it.
    const std::vector<Case> cases = {
        {"ragged rows, every one reported",
         R"("palette": { "r": "#ff0000" }, "rows": ["rr", "r", "rr", "rrr"])",
         {"p.json: /rows/1: row is 1 characters long, the first row 2",
          "p.json: /rows/3: row is 3 characters long, the first row 2"}},
        {"character not in the palette",
         R"("palette": { "r": "#ff0000" }, "rows": ["rr", "rx"])",
         {"p.json: /rows/1: 'x' at column 2 is not in the palette"}},
        {"palette key longer than one character",
         R"("palette": { "rr": "#ff0000", "a/b": "#ffffff" }, "rows": ["r"])",
         {"p.json: /palette/a~1b: a palette key is one character",
          "p.json: /palette/rr: a palette key is one character"}},
        {"no rows",
         R"("palette": { "r": "#ff0000" }, "rows": [])",
         {"p.json: /rows: a picture needs at least one row of at least one pixel"}},
        {"empty first row",
         R"("palette": { "r": "#ff0000" }, "rows": [""])",
         {"p.json: /rows: a picture needs at least one row of at least one pixel"}},
        {"bad colour",
         R"("palette": { "r": "#ff00" }, "rows": ["r"])",
         {"p.json: /palette/r: expected a colour \"#rrggbb\" or [r, g, b, a], found string"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll({{"p.json", std::string(R"({ "type": "Picture", )") + c.body + " }"}});
        EXPECT_FALSE(AssetDatabase::Get().LoadAll(_root));
        EXPECT_EQ(AssetDatabase::Get().Errors(), c.errors);
    }
}

TEST_F(AssetDatabaseTest, CheckedInFixtureSetsLoadOrListTheirProblems) {
    // The folder comes from a macro set by the build, so the test does not depend on the directory
    // it is started in.
    const fs::path fixtures = SPINSHOT_TEST_FIXTURES;
    auto& db = AssetDatabase::Get();
    ASSERT_TRUE(db.LoadAll(fixtures / "assets_minimal")) << ::testing::PrintToString(db.Errors());
    EXPECT_EQ(db.SceneNames(), std::vector<std::string>{"Boot"});
    EXPECT_NE(db.Find<engine::Picture>("pictures/crate"), nullptr);
    db.InstallAsSceneLoader();
    ASSERT_TRUE(engine::Runtime::Get().LoadSceneNow("Boot"));
    engine::SceneObject* lid = engine::Runtime::Get().ActiveScene().Find("Stack/Top/Lid");
    ASSERT_NE(lid, nullptr);
    // The lid's world position is the sum of the offsets along Stack, Top and Lid, so this checks
    // that nested copies keep their places.
    EXPECT_NEAR(lid->GetTransform().Position().y, 3.0f, 1e-5f);
    EXPECT_NEAR(lid->GetTransform().Position().z, 10.0f, 1e-5f);
    EXPECT_NE(engine::Runtime::Get().ActiveScene().Find("Stack/crate/Lid"), nullptr);

    // The same database loads a second folder over the first, so the list that follows must hold
    // problems of the broken set only.
    EXPECT_FALSE(db.LoadAll(fixtures / "assets_broken"));
    // Every file is read first; templates are built before other assets read their fields; scenes
    // are checked last.
    const std::vector<std::string> prefixes = {
        "cut_short.json: /: syntax error at line 3, column 1: ", "templates/loop.json: /children/0/template: ",
        "pictures/ragged.json: /rows/1: ", "scenes/Boot.json: /objects/0/components/0/type: unknown component",
        "scenes/Level.json: /: syntax error at line 3, column 3: "};
    // The size is asserted first because the loop indexes both lists; a further or missing problem
    // fails here with the whole list printed.
    ASSERT_EQ(db.Errors().size(), prefixes.size()) << ::testing::PrintToString(db.Errors());
    for (size_t i = 0; i < prefixes.size(); ++i) EXPECT_EQ(db.Errors()[i].rfind(prefixes[i], 0), 0u) << db.Errors()[i];
}

// The game does not tear its assets down before it ends; the exit must still be clean.
TEST_F(AssetDatabaseTest, ExitingWithAssetsAndTheirCopiesAliveIsClean) {
    const fs::path fixtures = SPINSHOT_TEST_FIXTURES;
    // The block runs in a child process, so its assets and scene never enter the test's own.
    // Calling std::exit there runs the destructors of static objects while the database, the
    // templates and the scene copied from them are still alive. If those objects went in an order
    // that broke one another, the child would end by a signal or with another code than 0.
    EXPECT_EXIT(
        {
            AssetDatabase::Get().LoadAll(fixtures / "assets_minimal");
            AssetDatabase::Get().InstallAsSceneLoader();
            engine::Runtime::Get().LoadSceneNow("Boot");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
