// The layer matrix asset: the shipped file, its validation, and what it does to names and masks.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/process_state.h"
#include "engine/physics/physics.h"

namespace engine::test {
namespace {

// Takes a document through the loading steps in order: read the fields, report keys nobody knows
// (apart from "type"), then let the layers finish with AfterLoad. Problems are collected instead
// of thrown, so an empty result means the document was accepted.
std::vector<std::string> Load(const nlohmann::json& j, PhysicsLayers& layers) {
    std::vector<std::string> errors;
    ReflectContext context;
    context.Errors = &errors;
    nlohmann::json node = j;
    Reflector r(Reflector::Mode::Load, node, context);
    layers.Reflect(r);
    r.CheckUnknownKeys({"type"});
    layers.AfterLoad(r);
    return errors;
}

// SetLayers changes state shared by the whole process, so it is reset after each test; otherwise
// the shipped matrix would still be in force where a test expects none.
struct LayersTest : ::testing::Test {
    void TearDown() override { engine::ProcessState::ResetAll(); }
};

TEST_F(LayersTest, ShippedMatrixLoadsAndSaysWhoTouchesWhom) {
    std::ifstream file(std::string(SPINSHOT_ASSETS_DIR) + "/physics/layers.json");
    ASSERT_TRUE(file);
    PhysicsLayers layers;
    EXPECT_TRUE(Load(nlohmann::json::parse(file), layers).empty());
    // From here on, the static name, mask and touch queries answer from this matrix.
    Physics::SetLayers(layers);

    for (const char* name :
         {"Default", "Player", "Ground", "Obstacle", "Cube", "Enemy", "Coin", "Bullet", "Trigger", "Water"})
        EXPECT_GE(Physics::NameToLayer(name), 0) << name;
    struct Pair {
        const char* A;
        const char* B;
        bool Touch;
    };
    // Bullet and Cube appear in both orders, because the answer must not depend on which layer is
    // asked about first.
    const Pair pairs[] = {
        {"Bullet", "Cube", true},    {"Cube", "Bullet", true},    {"Bullet", "Enemy", true},
        {"Trigger", "Player", true}, {"Bullet", "Bullet", false}, {"Bullet", "Player", false},
        {"Trigger", "Enemy", false}, {"Coin", "Ground", false},   {"Water", "Cube", false},
        {"Player", "Water", true},
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(Physics::LayersTouch(Physics::NameToLayer(p.A), Physics::NameToLayer(p.B)), p.Touch)
            << p.A << "-" << p.B;
    // A mask has one bit for each named layer, and an unknown name adds none.
    EXPECT_EQ(Physics::LayerMask("Ground", "Cube"),
              (1u << Physics::NameToLayer("Ground")) | (1u << Physics::NameToLayer("Cube")));
    EXPECT_EQ(Physics::LayerMask("Ground", "NoSuchLayer"), 1u << Physics::NameToLayer("Ground"));
    EXPECT_EQ(Physics::NameToLayer("NoSuchLayer"), -1);
    EXPECT_EQ(Physics::LayerToName(Physics::NameToLayer("Water")), "Water");
    EXPECT_EQ(Physics::LayerToName(40), "");
    // An unknown name gives -1, and passing that on is answered with "no touch".
    EXPECT_FALSE(Physics::LayersTouch(-1, 0));
}

TEST_F(LayersTest, BadFilesAreRefusedWithThePlaceOfTheProblem) {
    struct Case {
        const char* Json;
        const char* Pointer;
    };
    // Pointers count from 0: "/Names/2" is the second "A", the repeated one, and "/Touches/A/1" is
    // the unnamed layer "C".
    const Case cases[] = {
        {R"({"Names": ["A", "B", "A"]})", "/Names/2"},
        {R"({"Names": ["A"], "Touches": {"B": ["A"]}})", "/Touches/B"},
        {R"({"Names": ["A"], "Touches": {"A": ["A", "C"]}})", "/Touches/A/1"},
        {R"({"Names": ["A"], "Touchs": {}})", "/Touchs"},
        {R"({"Names": [1]})", "/Names/0"},
    };
    for (const Case& c : cases) {
        PhysicsLayers layers;
        const auto errors = Load(nlohmann::json::parse(c.Json), layers);
        // Must stop here when there are no errors, since front() needs at least one.
        ASSERT_FALSE(errors.empty()) << c.Json;
        EXPECT_NE(errors.front().find(c.Pointer), std::string::npos) << errors.front();
    }
    // A mask has 32 bits, so 33 distinct names are one too many.
    nlohmann::json many = {{"Names", nlohmann::json::array()}};
    for (int i = 0; i < 33; ++i) many["Names"].push_back("L" + std::to_string(i));
    PhysicsLayers layers;
    EXPECT_FALSE(Load(many, layers).empty());
}

// SetLayers is not called here: this is the state after a reset, checked up to 31, the highest
// layer that has a bit in a mask.
TEST_F(LayersTest, WithoutAMatrixEveryLayerTouchesEveryLayer) {
    EXPECT_EQ(Physics::NameToLayer("Default"), 0);
    EXPECT_TRUE(Physics::LayersTouch(0, 31));
    EXPECT_TRUE(Physics::LayersTouch(17, 17));
}

}  // namespace
}  // namespace engine::test
