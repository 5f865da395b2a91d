// Reading designer JSON: nesting is refused past the limit at the pointer where it goes too deep,
// numbers a double cannot hold are named where they stand, and a file's cost follows its length
// whatever its shape.
#include "engine/assets/json_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

namespace {

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(ParseJson, NestingUpToTheLimitReadsAndDeeperIsRefusedWhereItGoesTooDeep) {
    // The texts are built from the constant, but the expected messages spell out 256, so a change
    // of the limit has to be made in them too.
    const int limit = engine::kMaxJsonDepth;
    struct Case {
        const char* What;
        std::string Text;
        std::string Error;  // empty: reads
    };
    // The outermost container has the empty pointer, so one at depth limit + 1 has limit steps in
    // its pointer. In the list case, limit - 1 arrays put the innermost at limit - 2 steps; its
    // third element is at the limit, and the array inside that is one too deep: 254 + 2 = 256
    // steps. The objects at the limit are limit - 1 wrappers around one {}.
    const std::vector<Case> cases = {
        {"arrays at the limit", Repeat("[", limit) + Repeat("]", limit), ""},
        {"objects at the limit", Repeat(R"({"a":)", limit - 1) + "{}" + Repeat("}", limit - 1), ""},
        {"arrays one deeper", Repeat("[", limit + 1) + Repeat("]", limit + 1),
         "f.json: " + Repeat("/0", limit) + ": nesting deeper than 256"},
        {"objects one deeper, under a key a pointer escapes", Repeat(R"({"a/b":)", limit) + "{}" + Repeat("}", limit),
         "f.json: " + Repeat("/a~1b", limit) + ": nesting deeper than 256"},
        {"the third element of a list goes too deep", Repeat("[", limit - 1) + "1, 2, [[]]" + Repeat("]", limit - 1),
         "f.json: " + Repeat("/0", limit - 2) + "/2/0: nesting deeper than 256"},
        // Cut short after the limit: the depth is what is reported, not the missing end.
        {"forty thousand arrays, never closed", Repeat("[", 40000),
         "f.json: " + Repeat("/0", limit) + ": nesting deeper than 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        nlohmann::json out;
        std::vector<std::string> errors;
        const bool read = engine::ParseJson(c.Text, "f.json", out, errors);
        if (c.Error.empty()) {
            EXPECT_TRUE(read);
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            EXPECT_FALSE(read);
            EXPECT_TRUE(out.is_null()) << "half a tree is not handed out";
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.Error);
        }
    }
}

// 80 KB of nested arrays once took 1.8 GB: every open container held the full pointer to itself.
TEST(ParseJson, ADeepFileCostsNoMoreThanAFlatOneOfItsLength) {
    // ru_maxrss is the highest memory use of the process so far, in kilobytes on Linux. It does
    // not go down again, so one reading after the loop covers the costlier of the two texts.
    auto peakKb = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peakKb();
    // Both texts open 40000 containers: the first is 80 KB of arrays, the second 20000 pairs of an
    // object and an array, 300 KB long.
    for (const std::string& text :
         {Repeat("[", 40000) + Repeat("]", 40000), Repeat(R"({"children":[)", 20000) + Repeat("]}", 20000)}) {
        nlohmann::json out;
        std::vector<std::string> errors;
        EXPECT_FALSE(engine::ParseJson(text, "deep.json", out, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("nesting deeper than"), std::string::npos) << errors[0];
    }
    EXPECT_LT(peakKb() - before, 64 * 1024) << "kilobytes at the peak, beyond what the test started with";
}

TEST(ParseJson, RepeatedKeysAreNamedAndTheLaterValueIsKept) {
    nlohmann::json out;
    std::vector<std::string> errors;
    // A duplicate is reported but does not fail the read. The key a~ appears as a~0 in the
    // pointer, where ~ has to be escaped, and as written in the quoted name.
    ASSERT_TRUE(engine::ParseJson(R"({ "a": [ { "x": 1, "x": 2 } ], "a~": 0, "a~": [3] })", "f.json", out, errors));
    EXPECT_EQ(errors, (std::vector<std::string>{R"(f.json: /a/0/x: duplicate key "x")",
                                                R"(f.json: /a~0: duplicate key "a~")"}));
    EXPECT_EQ(out, nlohmann::json::parse(R"({ "a": [ { "x": 2 } ], "a~": [3] })"));
}

TEST(ParseJson, ANumberTooLongToRepeatIsCutInTheMessage) {
    // 5001 digits and an exponent of 400 make 10 to the power 5400, while a double ends near 1.8
    // times 10 to the power 308.
    const std::string huge = "1" + std::string(5000, '0') + "e400";
    nlohmann::json out;
    std::vector<std::string> errors;
    EXPECT_FALSE(engine::ParseJson("[" + huge + "]", "f.json", out, errors));
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 matches at the very start only, so this checks a prefix. The bracket
    // is column 1, which puts the number at column 2.
    EXPECT_EQ(errors[0].rfind("f.json: /0: number out of range at line 1, column 2: 1000", 0), 0u) << errors[0];
    EXPECT_LT(errors[0].size(), 120u);
}

}  // namespace
