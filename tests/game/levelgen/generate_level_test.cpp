// The level generator: pieces joined end to start, the random walk of turns, the anchors it moves,
// and a pool or a piece that would leave it with nothing sensible to place.
#include "game/levelgen/generate_level.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/core/core_fixture.h"
#include "game/levelgen/segment.h"

namespace {

// The list is a function-local static, so the log sink, a plain function with no fixture to reach,
// and the tests share it. It outlasts each test, which is why SetUp empties it.
std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
}
// Keeps lines of level Error only. Each entry is a string built from the view, so it stays valid
// after the call returns.
void RecordErrors(engine::LogLevel level, std::string_view line) {
    if (level == engine::LogLevel::Error) Errors().emplace_back(line);
}

// Builds a small asset from pieces of known length, so a test can alter a switch, call Generate
// and read the result back from the scene's root objects. A test may run TearDown and SetUp again
// for a fresh scene; SetUp writes the defaults back, so a case's own values must be set after it.
class GenerateLevelTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Errors().clear();
        engine::Log::SetExtraSink(RecordErrors);
        // A fixed seed repeats the same random walk on every run; a test that wants another walk
        // must seed again after SetUp.
        engine::Random::Seed(7);
        sceneData->ProceduralGeneration = true;
        sceneData->SegmentAsset = &asset;
        sceneData->FinishPosition = &Object("HandFinish", {0, 3, 50}).GetTransform();
        sceneData->FinalPoint = &Object("HandFinal", {0, 0, 54}).GetTransform();
        gameData.FinalPoint = sceneData->FinalPoint;
        // The start piece's anchor is 2.5 from the axis, so after Generate a radius of 3 means it
        // was left alone and 2.5 means it was taken from the anchor.
        gameData.Radius = 3;
        asset.StartSegments = {Piece("Start", 20, "PlayerStart", {0, 2.5f, 2})};
        asset.PossibleSecondsSegments = {Piece("Second", 10)};
        asset.EndSegments = {Piece("End", 30, "PlayerFinish", {0, 3, 8})};
        asset.Segments = {Piece("Short", 10), Piece("Long", 25)};
        asset.TargetLogicalLength = 100;
        asset.AngleStep = 30;
        asset.ChangeDirectionProbabilityIncreaseOnFail = 0.3f;
        asset.DontRotateProbability = 0.4f;
    }
    void TearDown() override {
        // The sink is removed first, so errors logged while the base tears down are not recorded.
        engine::Log::SetExtraSink(nullptr);
        CoreTest::TearDown();
    }

    // A piece `length` long along the run (its EndPoint there), with an anchor when named.
    engine::Template* Piece(const std::string& name, float length, const char* anchor = nullptr,
                            glm::vec3 anchorAt = {0, 0, 0}) {
        auto t = std::make_unique<engine::Template>(game_test::MakeTemplate(name.c_str()));
        engine::SceneObject& root = *t->Root;
        auto& segment = root.AddComponent<game::Segment>();
        // The points are children of the template's root, so their positions are local to the
        // piece and follow it when a copy is moved or turned.
        auto point = [&](const char* n, glm::vec3 at) {
            engine::SceneObject& o = t->Storage->CreateObject(n, &root.GetTransform());
            o.GetTransform().SetLocalPosition(at);
            return &o.GetTransform();
        };
        segment.StartPoint = point("Start", {0, 0, 0});
        segment.EndPoint = point("End", {0, 0, length});
        if (anchor && std::string(anchor) == "PlayerStart") segment.PlayerStart = point(anchor, anchorAt);
        if (anchor && std::string(anchor) == "PlayerFinish") segment.PlayerFinish = point(anchor, anchorAt);
        // `templates` owns the piece. Growing the vector moves only the unique_ptr, so the
        // returned pointer holds as long as the fixture does.
        templates.push_back(std::move(t));
        return templates.back().get();
    }

    // The pieces placed, in order.
    static std::vector<game::Segment*> Placed() {
        std::vector<game::Segment*> out;
        // Relies on the roots being listed in the order they were placed. The hand-placed anchors
        // are skipped because they carry no Segment.
        for (engine::SceneObject* o : engine::Runtime::Get().ActiveScene().Roots())
            if (auto* s = o->GetComponent<game::Segment>()) out.push_back(s);
        return out;
    }
    // Takes the roll about the z axis, the run's direction, out of the quaternion, in degrees from
    // -180 to 180. For a pure 30 degree roll, w = cos 15 and z = sin 15, so the arguments are sin
    // 30 and cos 30. A walk that has added up to 210 reads as -150, still a whole number of 30
    // degree steps.
    static float TurnOf(const game::Segment& s) {
        const glm::quat q = s.GetTransform().Rotation();
        return glm::degrees(std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.y * q.y + q.z * q.z)));
    }
    static std::vector<float> MiddleTurns() {
        std::vector<float> turns;
        const auto placed = Placed();
        // Skips the start and second pieces in front and the end piece behind. Writing i + 1 <
        // size, not i < size - 1, keeps the unsigned size from wrapping when nothing was placed.
        for (std::size_t i = 2; i + 1 < placed.size(); ++i) turns.push_back(TurnOf(*placed[i]));
        return turns;
    }

    // No frame is run: the tests look at the pieces as soon as Build returns, so whatever the
    // generator reads must be set before this call.
    void Generate() { Build<game::GenerateLevelSystem>(); }

    // The scene data holds this object's address, so changes a test makes after SetUp still reach
    // the generator.
    game::SegmentAsset asset;
    std::vector<std::unique_ptr<engine::Template>> templates;
};

TEST_F(GenerateLevelTest, PiecesJoinEndToStartUntilTheTargetAndTheAnchorsMoveOntoThem) {
    Generate();
    const auto placed = Placed();
    // Start, second, at least one middle piece and the end; the indexing below depends on it.
    ASSERT_GE(placed.size(), 4u);
    EXPECT_EQ(placed.front()->GetSceneObject().Name, "Start");
    EXPECT_EQ(placed[1]->GetSceneObject().Name, "Second");
    EXPECT_EQ(placed.back()->GetSceneObject().Name, "End");
    EXPECT_EQ(placed.front()->GetTransform().Position(), glm::vec3(0, 0, 0));
    for (std::size_t i = 1; i < placed.size(); ++i) {
        // Turned pieces keep their joint on the axis, so their end points stay on it too.
        EXPECT_NEAR(placed[i]->GetTransform().Position().z, placed[i - 1]->EndPoint->Position().z, 1e-4f) << i;
    }
    EXPECT_EQ(TurnOf(*placed[1]), 0) << "the second piece is never turned";
    EXPECT_EQ(TurnOf(*placed.back()), 0) << "nor the end piece";
    // The middle run reaches the target and overshoots it by less than its last piece.
    const float middle = placed.back()->GetTransform().Position().z - 30;
    // The distance between the starts of the last two pieces, which is the length of the last
    // middle piece.
    const float last =
        placed.back()->GetTransform().Position().z - placed[placed.size() - 2]->GetTransform().Position().z;
    // The start (20) and second (10) pieces do not count towards the target. With middle pieces of
    // 10 and 25, a run standing at 95 takes one more; if that is 25 it ends at 120, and 120 - 25 =
    // 95 is still below 100.
    EXPECT_GE(middle, 100);
    EXPECT_LT(middle - last, 100);
    // Every middle turn is a whole number of steps.
    for (const float turn : MiddleTurns()) EXPECT_NEAR(std::remainder(turn, 30.0f), 0, 1e-3f) << turn;

    // Compares pointers, so the anchors must be those of the placed copies, not the template's
    // own.
    EXPECT_EQ(sceneData->StartPosition.Get(), placed.front()->PlayerStart.Get());
    EXPECT_EQ(sceneData->FinishPosition.Get(), placed.back()->PlayerFinish.Get());
    EXPECT_EQ(gameData.FinalPoint.Get(), placed.back()->EndPoint.Get());
    EXPECT_FLOAT_EQ(gameData.Radius, 2.5f) << "the start anchor's distance from the axis";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GenerateLevelTest, AnchorsAndPiecesFollowTheAssetsSwitches) {
    struct Case {
        const char* Name;
        bool Generation = true;
        int Target = 100;
        float Step = 30, Change = 0.3f, DontRotate = 0.4f;
        int Pieces = -1;                // -1: not checked
        std::vector<float> Turns = {};  // middle turns, when checked
        bool AllUnturned = false;
    };
    // With a target of zero or less the middle run is empty, leaving start, second and end: 3
    // pieces. The last two rows stop the turning in different ways: a step of 0 makes any change
    // worth nothing, and a change increase of 0 keeps the pieces straight even though DontRotate
    // is 0 as well.
    const Case cases[] = {
        {"generation off", false, 100, 30, 0.3f, 0.4f, 0},
        {"no target", true, 0, 30, 0.3f, 0.4f, 3},
        {"a target below zero", true, -5, 30, 0.3f, 0.4f, 3},
        {"no angle step", true, 100, 0, 0.9f, 0.1f, -1, {}, true},
        {"no chance of a change", true, 100, 30, 0, 0, -1, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case needs an empty scene, or Placed would count the previous case's pieces too.
        TearDown();
        SetUp();
        sceneData->ProceduralGeneration = c.Generation;
        asset.TargetLogicalLength = c.Target;
        asset.AngleStep = c.Step;
        asset.ChangeDirectionProbabilityIncreaseOnFail = c.Change;
        asset.DontRotateProbability = c.DontRotate;
        engine::Transform* handStart = sceneData->StartPosition.Get();
        Generate();
        if (c.Pieces >= 0) {
            EXPECT_EQ(Placed().size(), static_cast<std::size_t>(c.Pieces));
        }
        if (c.AllUnturned) {
            for (const float turn : MiddleTurns()) EXPECT_EQ(turn, 0);
        }
        if (!c.Generation) {
            EXPECT_EQ(sceneData->StartPosition.Get(), handStart);
            EXPECT_EQ(sceneData->FinishPosition->GetSceneObject().Name, "HandFinish");
            EXPECT_EQ(gameData.FinalPoint->GetSceneObject().Name, "HandFinal");
            EXPECT_EQ(gameData.Radius, 3);
        }
    }
}

// An increase of 1.5 is more than certainty, so the direction changes at every piece: the turns
// read 30, 0, 30, 0 and so on, or the same with -30.
TEST_F(GenerateLevelTest, AChangeOnEveryPieceAlternatesBetweenAStepAndNoTurn) {
    asset.DontRotateProbability = 0;
    asset.ChangeDirectionProbabilityIncreaseOnFail = 1.5f;
    asset.Segments = {Piece("Only", 10)};
    asset.TargetLogicalLength = 60;
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        TearDown();
        SetUp();
        asset.DontRotateProbability = 0;
        asset.ChangeDirectionProbabilityIncreaseOnFail = 1.5f;
        asset.Segments = {Piece("Only", 10)};
        asset.TargetLogicalLength = 60;
        // Has to follow SetUp, which seeds with 7.
        engine::Random::Seed(seed);
        Generate();
        const std::vector<float> turns = MiddleTurns();
        // A target of 60 in pieces of 10 gives exactly six.
        ASSERT_EQ(turns.size(), 6u);
        // The seed decides the sign of the first turn, so only its size is fixed and the later
        // turns are compared with it.
        const float first = turns[0];
        EXPECT_NEAR(std::abs(first), 30, 1e-3f);
        for (std::size_t i = 0; i < turns.size(); ++i) EXPECT_NEAR(turns[i], i % 2 == 0 ? first : 0, 1e-3f) << i;
        for (std::size_t i = 2; i + 1 < Placed().size(); ++i) EXPECT_EQ(Placed()[i]->GetSceneObject().Name, "Only");
    }
}

// Pieces of length 0 could never bring the run to its target of 100, so the generator must stop
// after placing one instead of looping on.
TEST_F(GenerateLevelTest, AZeroLengthPieceEndsTheMiddleRunWithAnErrorAndTheEndJoinsBehindIt) {
    asset.Segments = {Piece("Flat", 0)};
    Generate();
    const auto placed = Placed();
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[2]->GetSceneObject().Name, "Flat");
    EXPECT_EQ(TurnOf(*placed[2]), 0);
    EXPECT_EQ(placed[3]->GetTransform().Position(), placed[2]->EndPoint->Position());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Segment has zero length: Flat"), std::string::npos) << Errors()[0];
}

TEST(SegmentAssetCheck, AnEmptyCandidateListIsRefusedWithItsField) {
    for (const char* field : {"StartSegments", "EndSegments", "PossibleSecondsSegments", "Segments"}) {
        SCOPED_TRACE(field);
        game::SegmentAsset asset;
        engine::Template piece;
        // All four lists start filled and exactly one is cleared below, so the single error
        // expected also shows that filled lists raise none.
        asset.StartSegments = asset.EndSegments = asset.PossibleSecondsSegments = asset.Segments = {&piece};
        nlohmann::json json = nlohmann::json::object();
        std::vector<std::string> errors;
        engine::ReflectContext ctx;
        ctx.Errors = &errors;
        ctx.File = "segments/Level9.json";
        engine::Reflector r(engine::Reflector::Mode::Load, json, ctx);
        if (std::string(field) == "StartSegments") asset.StartSegments.clear();
        if (std::string(field) == "EndSegments") asset.EndSegments.clear();
        if (std::string(field) == "PossibleSecondsSegments") asset.PossibleSecondsSegments.clear();
        if (std::string(field) == "Segments") asset.Segments.clear();
        // Called directly on lists filled in memory; the empty json only serves to construct the
        // reflector, which reports through ctx into `errors`.
        asset.AfterLoad(r);
        ASSERT_EQ(errors.size(), 1u);
        // The slash matters: "Segments" alone also ends the other three names, while "/Segments"
        // does not match "/StartSegments".
        EXPECT_NE(errors[0].find(std::string("/") + field), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("segments/Level9.json"), std::string::npos) << errors[0];
    }
}

}  // namespace
