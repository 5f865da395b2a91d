// Field loading from JSON: every value kind the designers write, and the message each wrong value
// gets, pointing at the field. Values that fail keep their defaults.
#include "engine/core/reflect.h"

#include <array>

#include "core_fixture.h"

namespace {
using namespace core_test;

enum class Mood { Calm, Angry };
// Has no EnumNames, so the tests give it only as a number. The one-byte underlying type puts 300
// out of its range.
enum class Code : uint8_t { A };
}  // namespace

template <>
struct engine::EnumNames<Mood> {
    // The span points at a static array, so it stays valid after the return. The names stand in
    // the order of the enumerators: "Angry" is at index 1, the value of Mood::Angry.
    static std::span<const char* const> Get() {
        static constexpr std::array<const char*, 2> names{"Calm", "Angry"};
        return names;
    }
};

namespace {

struct Inner {
    int Count = 0;
    void Reflect(engine::Reflector& r) { r("Count", Count); }
};

// Number, Small and Speed default to 1 rather than 0, so that a kept default can be told from a
// field that a failed load has zeroed.
struct Fields {
    bool Flag = false;
    int Number = 1;
    uint8_t Small = 1;
    float Speed = 1;
    std::string Text = "t";
    glm::vec3 Point{0};
    glm::vec4 Colour{0};
    glm::quat Turn{1, 0, 0, 0};
    Mood Feeling = Mood::Calm;
    Code Letter = Code::A;
    std::vector<int> List;
    std::map<std::string, float> Table;
    Inner Nested;
    // One list of keys serves both directions: the mode of the Reflector decides whether a call
    // reads the field or writes it. The key is also what error paths are built from, as in
    // /Nested/Cont.
    void Reflect(engine::Reflector& r) {
        r("Flag", Flag);
        r("Number", Number);
        r("Small", Small);
        r("Speed", Speed);
        r("Text", Text);
        r("Point", Point);
        r("Colour", Colour);
        r("Turn", Turn);
        r("Feeling", Feeling);
        r("Letter", Letter);
        r("List", List);
        r("Table", Table);
        r("Nested", Nested);
    }
};

// Loads into the caller's object, so a field the JSON leaves out keeps what it held. Wrong values
// come back as messages; text that is not JSON at all makes parse throw instead.
std::vector<std::string> Load(const char* json, Fields& f) {
    nlohmann::json j = nlohmann::json::parse(json);
    std::vector<std::string> errors;
    engine::ReflectContext ctx;
    ctx.Errors = &errors;
    ctx.File = "f.json";
    engine::Reflector r(engine::Reflector::Mode::Load, j, ctx);
    f.Reflect(r);
    // Has to follow Reflect: only when the fields have named their keys can a leftover such as
    // "Speeed" be told from a known one.
    r.CheckUnknownKeys();
    return errors;
}

TEST(ReflectTest, LoadsEveryKindOfValue) {
    Fields f;
    // Small gets 255, the highest value its type holds. Letter is left out, and the empty error
    // list shows that a missing key is no error.
    auto errors = Load(R"({ "Flag": true, "Number": -7, "Small": 255, "Speed": 2.5, "Text": "hi", "Point": [1, 2, 3],
        "Colour": "#ff000080", "Turn": [0, 90, 0], "Feeling": "Angry", "List": [4, 5], "Table": { "a/b": 1.5 },
        "Nested": { "Count": 9 } })",
                       f);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_TRUE(f.Flag);
    EXPECT_EQ(f.Number, -7);
    EXPECT_EQ(f.Small, 255);
    EXPECT_FLOAT_EQ(f.Speed, 2.5f);
    EXPECT_EQ(f.Text, "hi");
    EXPECT_EQ(f.Point, glm::vec3(1, 2, 3));
    // The last two hex digits are alpha: 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(f.Colour.a, 128.0f / 255.0f, 1e-6f);
    // Three numbers are read as angles in degrees. A quarter turn about Y takes +Z to +X, so the x
    // of the turned vector is 1.
    EXPECT_NEAR((f.Turn * glm::vec3(0, 0, 1)).x, 1.0f, 1e-5f);
    EXPECT_EQ(f.Feeling, Mood::Angry);
    EXPECT_EQ(f.List, (std::vector<int>{4, 5}));
    EXPECT_EQ(f.Table, (std::map<std::string, float>{{"a/b", 1.5f}}));
    EXPECT_EQ(f.Nested.Count, 9);

    // Saving and loading again gives the same values.
    nlohmann::json saved;
    engine::ReflectContext ctx;
    engine::Reflector save(engine::Reflector::Mode::Save, saved, ctx);
    f.Reflect(save);
    // A fresh object, so that what it holds after the load can only come from the saved text or
    // from its defaults.
    Fields g;
    EXPECT_EQ(Load(saved.dump().c_str(), g), std::vector<std::string>{});
    EXPECT_EQ(g.Feeling, Mood::Angry);
    EXPECT_EQ(g.Table, f.Table);
    EXPECT_EQ(g.Nested.Count, 9);
}

TEST(ReflectTest, WrongValuesPointAtTheirFieldAndKeepTheDefault) {
    struct Case {
        const char* json;
        std::string error;
    };
    // Each entry holds one mistake and expects one message. 3000000000 is above 2147483647, the
    // top of a 32-bit int, and 18446744073709551615 is above even a signed 64-bit integer. Paths
    // are JSON pointers, where ~ in a key is written ~0 and / is written ~1, so the key a/b~c
    // appears as a~1b~0c.
    const std::vector<Case> cases = {
        {R"({ "Flag": 1 })", "f.json: /Flag: expected a boolean, found number"},
        {R"({ "Number": 1.5 })", "f.json: /Number: expected an integer, found number"},
        {R"({ "Number": 3000000000 })", "f.json: /Number: integer out of range"},
        {R"({ "Number": 18446744073709551615 })", "f.json: /Number: integer out of range"},
        {R"({ "Small": 256 })", "f.json: /Small: integer out of range"},
        {R"({ "Small": -1 })", "f.json: /Small: integer out of range"},
        {R"({ "Speed": "fast" })", "f.json: /Speed: expected a number, found string"},
        {R"({ "Speed": 1e300 })", "f.json: /Speed: number out of range"},
        {R"({ "Text": null })", "f.json: /Text: expected a string, found null"},
        {R"({ "Point": [1, 2] })", "f.json: /Point: expected [x, y, z], found array"},
        {R"({ "Colour": "red" })", "f.json: /Colour: expected a colour \"#rrggbb\" or [r, g, b, a], found string"},
        {R"({ "Feeling": "Sad" })", "f.json: /Feeling: unknown value \"Sad\""},
        {R"({ "Feeling": 2 })", "f.json: /Feeling: enum value 2 out of range"},
        {R"({ "Feeling": -1 })", "f.json: /Feeling: enum value -1 out of range"},
        {R"({ "Letter": 300 })", "f.json: /Letter: enum value 300 out of range"},
        {R"({ "List": [1, "x"] })", "f.json: /List/1: expected an integer, found string"},
        {R"({ "Table": { "a/b": "x" } })", "f.json: /Table/a~1b: expected a number, found string"},
        {R"({ "Nested": { "Cont": 1 } })", "f.json: /Nested/Cont: unknown field"},
        {R"({ "Speeed": 1 })", "f.json: /Speeed: unknown field"},
        {R"({ "Nested": { "a/b~c": 1 } })", "f.json: /Nested/a~1b~0c: unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Fields f;
        // The whole list is compared, so a second message for the same mistake fails the case too.
        EXPECT_EQ(Load(c.json, f), std::vector<std::string>{c.error});
        // Checked after every case, whichever field was wrong: a bad value must leave its own
        // field at the default and not disturb the others.
        EXPECT_EQ(f.Number, 1);
        EXPECT_EQ(f.Small, 1);
        EXPECT_FLOAT_EQ(f.Speed, 1);
        EXPECT_EQ(f.Feeling, Mood::Calm);
    }
}

}  // namespace
