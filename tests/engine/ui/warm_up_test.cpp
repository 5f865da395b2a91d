// The warm-up of hidden labels, spread over the first frames of a canvas: a budget of glyphs a
// layout pass, every label warm at the end, labels shown meanwhile drawn as they lay out, and
// canvases and labels that go away in the middle of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/ui/font.h"
#include "ui_fixture.h"

using namespace engine;

namespace {

constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

class WarmUpTest : public UiTest {
protected:
    // A hidden panel of `count` outlined labels, each at a size of its own from `firstSize` on (a
    // face of its own, with its ten digits) and four letters of its own.
    SceneObject& HiddenPanel(SceneObject& canvas, int count, int firstSize, std::vector<Text*>* labels = nullptr) {
        SceneObject& panel = Box("Panel", canvas, {0, 0}, {1080, 1920});
        panel.SetActive(false);
        for (int i = 0; i < count; ++i) {
            auto& t = Box("Label", panel, {0, 100.0f * static_cast<float>(i)}, {1080, 100}).AddComponent<Text>();
            t.Content = std::string(kLetters + (4 * i) % 52, 4);
            t.FontSize = static_cast<float>(firstSize + i);
            t.OutlineWidth = 3;
            if (labels) labels->push_back(&t);
        }
        return panel;
    }
    // Frames until the warm-up is over; the number of frames it took (0: not over after many).
    int FramesUntilWarm() {
        for (int frames = 1; frames <= 200; ++frames) {
            Frame();
            if (!UiModule::Instance().WarmingUp()) return frames;
        }
        return 0;
    }
    static std::vector<uint32_t> AtlasVersions(const std::vector<Text*>& labels, float scale) {
        std::vector<uint32_t> versions;
        for (const Text* t : labels)
            versions.push_back(
                FontFace::Get(Font::DefaultBold(), static_cast<int>(t->FontSize * scale + 0.5f))->Atlas().Version);
        return versions;
    }
};

}  // namespace

TEST_F(WarmUpTest, IsSpreadOverFramesWithinItsBudgetAndLeavesEveryHiddenLabelDrawn) {
    SceneObject& canvas = MakeCanvas();
    std::vector<Text*> labels;
    SceneObject& panel = HiddenPanel(canvas, 13, 161, &labels);
    const uint64_t before = FontFace::GlyphsDrawn();
    Frame();
    // A label is never cut in two: one of these (four letters and ten digits, plain and outlined)
    // is at most 28 glyphs past the budget.
    EXPECT_LE(FontFace::GlyphsDrawn() - before, static_cast<uint64_t>(UiModule::WarmUpGlyphsPerPass + 28));
    EXPECT_TRUE(UiModule::Instance().WarmingUp()) << "13 faces of 28 glyphs are more than one pass's budget";
    uint64_t last = FontFace::GlyphsDrawn();
    int frames = 1;
    while (UiModule::Instance().WarmingUp() && frames < 200) {
        Frame();
        ++frames;
        EXPECT_LE(FontFace::GlyphsDrawn() - last, static_cast<uint64_t>(UiModule::WarmUpGlyphsPerPass + 28));
        last = FontFace::GlyphsDrawn();
    }
    EXPECT_FALSE(UiModule::Instance().WarmingUp());
    EXPECT_GT(frames, 2);
    EXPECT_LT(frames, 10);

    // Shown in play with other words of the same letters and any number: nothing new is drawn.
    const std::vector<uint32_t> versions = AtlasVersions(labels, 1);
    for (Text* t : labels) t->Content = t->Content.substr(2) + std::to_string(static_cast<int>(t->FontSize) * 37);
    panel.SetActive(true);
    Frame();
    EXPECT_EQ(AtlasVersions(labels, 1), versions);
    for (Text* t : labels) EXPECT_EQ(t->WarmedScale(), 1.0f);
}

// A label on screen before the warm-up reaches it lays out with its own glyphs; the warm-up then
// grows the atlas it uses, and it must draw from where its glyphs are now, as a label shown after
// the warm-up does.
TEST_F(WarmUpTest, ALabelShownBeforeItsTurnDrawsAsOneShownAfter) {
    SceneObject& canvas = MakeCanvas();
    constexpr int kSize = 64;
    // Hidden labels of one face holding every printable ASCII and Latin-1 letter between them: more
    // than a pass's budget, and enough to grow the face's atlas again after the first pass.
    std::vector<uint32_t> codepoints;
    for (uint32_t cp = '!'; cp <= '~'; ++cp) codepoints.push_back(cp);
    for (uint32_t cp = 0xC0; cp <= 0xFF; ++cp) codepoints.push_back(cp);
    SceneObject& panel = Box("Panel", canvas, {0, 0}, {1080, 1920});
    panel.SetActive(false);
    for (size_t i = 0; i < codepoints.size(); i += 6) {
        auto& t = Box("Label", panel, {0, 0}, {1080, 100}).AddComponent<Text>();
        for (size_t k = i; k < std::min(i + 6, codepoints.size()); ++k) {
            const uint32_t cp = codepoints[k];
            if (cp < 0x80) {
                t.Content += static_cast<char>(cp);
            } else {  // two bytes of UTF-8
                t.Content += static_cast<char>(0xC0 | (cp >> 6));
                t.Content += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        t.FontSize = kSize;
        t.OutlineWidth = 4;
        t.RichText = false;
    }
    auto label = [&](const char* name, float y) -> Text& {
        auto& t = Box(name, canvas, {40, y}, {1000, 120}).AddComponent<Text>();
        t.Content = "Wavy Quiz 42";
        t.FontSize = kSize;
        t.OutlineWidth = 4;
        t.OutlineColor = {0.2f, 0.1f, 0.4f, 1};
        return t;
    };
    Text& early = label("Early", 1500);  // last in the tree: the warm-up comes to it last
    Text& late = label("Late", 1700);
    late.GetSceneObject().SetActive(false);

    Frame();
    FontFace* face = FontFace::Get(Font::DefaultBold(), kSize);
    const int heightWhenShown = face->Atlas().Height;
    ASSERT_TRUE(UiModule::Instance().WarmingUp());
    ASSERT_GT(FramesUntilWarm(), 0);
    ASSERT_GT(face->Atlas().Height, heightWhenShown) << "the atlas grew after the early label laid out";
    late.GetSceneObject().SetActive(true);
    Frame();

    // Both labels' quads from this frame's draw list, in the order they were written.
    std::vector<Quad2D> earlyQuads, lateQuads;
    for (const Quad2D& q : ScreenDrawList().Quads) {
        if (q.Texture != &face->Atlas()) continue;
        (q.Min.y < 1650 ? earlyQuads : lateQuads).push_back(q);
    }
    ASSERT_EQ(earlyQuads.size(), 2u * 10u) << "ten glyphs, each filled and outlined";
    ASSERT_EQ(earlyQuads.size(), lateQuads.size());
    for (size_t i = 0; i < earlyQuads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(earlyQuads[i].UvMin, lateQuads[i].UvMin);
        EXPECT_EQ(earlyQuads[i].UvMax, lateQuads[i].UvMax);
        EXPECT_EQ(earlyQuads[i].Min + glm::vec2(0, 200), lateQuads[i].Min);
        EXPECT_EQ(earlyQuads[i].Color, lateQuads[i].Color);
    }
    EXPECT_EQ(early.WarmedScale(), 1.0f);
}

// Nothing of a canvas is kept between passes: a canvas destroyed or switched off, a label destroyed
// and a new screen size in the middle of the warm-up are no fault, and what is left is warmed at
// the size the screen has now.
TEST_F(WarmUpTest, CanvasesAndLabelsGoneOrResizedMidWayAreNoFault) {
    SceneObject& first = MakeCanvas();
    SceneObject& second = MakeCanvas();
    SceneObject& third = MakeCanvas();
    std::vector<Text*> kept;
    HiddenPanel(first, 13, 181, &kept);
    HiddenPanel(second, 13, 201);
    HiddenPanel(third, 13, 221);
    Frame();
    ASSERT_TRUE(UiModule::Instance().WarmingUp());
    Destroy(second);
    third.SetActive(false);
    Destroy(kept.back()->GetSceneObject());  // not reached yet: last in the first canvas
    kept.pop_back();
    Frame();
    Input::Current().SetScreenSize({540, 960});  // half the scale: other faces
    ASSERT_GT(FramesUntilWarm(), 0);
    for (Text* t : kept) EXPECT_EQ(t->WarmedScale(), 0.5f);

    // The switched-off canvas comes back and finishes its own warm-up.
    third.SetActive(true);
    ASSERT_GT(FramesUntilWarm(), 0);
    const std::vector<uint32_t> versions = AtlasVersions(kept, 0.5f);
    kept.front()->GetSceneObject().GetTransform().Parent()->GetSceneObject().SetActive(true);
    Frame();
    EXPECT_EQ(AtlasVersions(kept, 0.5f), versions) << "the first canvas's labels are warm at the new size";
}
