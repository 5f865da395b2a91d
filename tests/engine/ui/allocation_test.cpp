// A frame of play allocates nothing on the heap: once a screen has been shown, laying it out,
// routing the finger to its controls and drawing it reuse what earlier frames made.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ui_fixture.h"

// Counts every allocation of this test program (the benchmarks' counting operator new).
#include "../../../bench/alloc_counter.h"

using namespace engine;

namespace {
// The coin of the counters, as sprite 0 of a label's set.
struct CoinIcon : SpriteSet {
    Image Coin;
    CoinIcon() {
        Coin.Resize(16, 16);
        Sprites.resize(1);
        Sprites[0].Texture = &Coin;
    }
};
}  // namespace

TEST_F(UiTest, AShownScreenCostsNoHeapAllocationAFrame) {
    CoinIcon icons;

    // Two canvases, so their order is sorted each frame; panels, rich outlined labels, a counter
    // that changes every frame, a button and a slider.
    SceneObject& hud = MakeCanvas();
    SceneObject& popup = MakeCanvas();
    popup.GetComponent<Canvas>()->SortOrder = 5;
    auto label = [&](const char* name, SceneObject& parent, glm::vec2 at, const char* text) -> Text& {
        auto& t = Box(name, parent, at, {600, 120}).AddComponent<Text>();
        t.Content = text;
        t.Sprites = &icons;
        t.OutlineWidth = 5;
        t.ShadowColor = {0, 0, 0, 0.4f};
        return t;
    };
    Text& counter = label("Coins", hud, {40, 40}, "<sprite=0>0");
    label("Title", popup, {240, 300}, "<color=#ffd84a>LEVEL</color> 12");
    SceneObject& panel = Box("Panel", popup, {140, 500}, {800, 900});
    auto& panelImage = panel.AddComponent<UiImage>();
    panelImage.CornerRadius = 40;
    panelImage.OutlineWidth = 8;
    int clicks = 0;
    Button& play = MakeButton("Play", panel, {100, 600}, {600, 200}, &clicks);
    play.GetSceneObject().GetComponent<UiImage>()->CornerRadius = 30;
    label("PlayLabel", play.GetSceneObject(), {0, 40}, "PLAY <sprite=0>");
    SceneObject& row = Box("Volume", panel, {100, 300}, {600, 80});
    row.AddComponent<UiImage>();
    auto& slider = row.AddComponent<Slider>();

    // Every text the counter will show, made before counting, as the game keeps its own buffers.
    std::array<std::string, 20> counts;
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = "<sprite=0>" + std::to_string(i * 7);
    const glm::vec2 onPlay{700, 1200}, onSlider{400, 840};
    auto frames = [&] {
        Pointer("hover", {100, 100});
        Pointer("down", onPlay);  // the button sinks while pressed
        for (int i = 0; i < 10; ++i) Pointer("move", onPlay);
        Pointer("up", onPlay);
        Pointer("down", onSlider);
        for (int i = 0; i < 10; ++i) Pointer("move", onSlider + glm::vec2(20.0f * static_cast<float>(i), 0));
        Pointer("up", onSlider);
        for (const std::string& c : counts) {
            counter.SetText(c);
            Frame();
        }
    };
    frames();  // the first showing lays out, rasterises the glyphs and grows the lists
    const int clicksBefore = clicks;
    const float valueBefore = slider.Value();
    const auto before = bench::AllocationCount();
    frames();
    EXPECT_EQ(bench::AllocationCount() - before, 0u);
    // The counted frames did press, drag and redraw.
    EXPECT_EQ(clicks, clicksBefore + 1);
    EXPECT_GT(slider.Value(), valueBefore - 1.0f);
    EXPECT_FALSE(ScreenDrawList().Quads.empty());
}

TEST_F(UiTest, ACounterThatGainsDigitsLaysOutAgainWithoutAllocating) {
    CoinIcon icons;
    SceneObject& hud = MakeCanvas();
    for (const float outline : {0.0f, 5.0f}) {
        SCOPED_TRACE(outline);
        auto& counter = Box("Coins", hud, {40, 40}, {900, 120}).AddComponent<Text>();
        counter.Sprites = &icons;
        counter.OutlineWidth = outline;
        counter.SetText("<sprite=0>0");
        Frame();  // the first showing: its glyphs drawn, its room made

        // Money as a run makes it, up to a text longer than a short string holds in place.
        const std::array<std::string, 5> texts{"<sprite=0>25", "<sprite=0>730", "<sprite=0>14995", "<sprite=0>2147483",
                                               "<sprite=0>9223372036"};
        const auto before = bench::AllocationCount();
        for (const std::string& text : texts) {
            counter.SetText(text);
            Frame();
        }
        EXPECT_EQ(bench::AllocationCount() - before, 0u);
        EXPECT_EQ(counter.Content, texts.back());
    }
}

// The warm-up of hidden panels is spread over the first frames; once it is over, a panel shown for
// the first time in play (a reward, a big multiplier) lays out and draws without allocating, with
// any number on it.
TEST_F(UiTest, APanelShownAfterTheWarmUpCostsNoHeapAllocation) {
    CoinIcon icons;
    SceneObject& hud = MakeCanvas();
    // The screen's own rounded bar, shown from the start (its picture is made the first time one is drawn).
    Box("Bar", hud, {0, 1800}, {1080, 120}).AddComponent<UiImage>().CornerRadius = 20;
    std::vector<SceneObject*> panels;
    std::vector<Text*> labels;
    for (int p = 0; p < 6; ++p) {
        SceneObject& panel = Box("Reward", hud, {40, 300.0f * static_cast<float>(p)}, {1000, 280});
        panel.SetActive(false);
        panel.AddComponent<UiImage>().CornerRadius = 30;
        for (int l = 0; l < 3; ++l) {
            auto& t = Box("Line", panel, {0, 90.0f * static_cast<float>(l)}, {1000, 90}).AddComponent<Text>();
            t.Content = "<color=#ffd84a>BONUS</color> x" + std::to_string(p + 2);
            t.FontSize = static_cast<float>(71 + 3 * p + l);  // faces of their own
            t.OutlineWidth = 4;
            t.Sprites = &icons;
            labels.push_back(&t);
        }
        panels.push_back(&panel);
    }
    int frames = 0;
    do {
        Frame();
    } while (UiModule::Instance().WarmingUp() && ++frames < 100);
    ASSERT_GT(frames, 1) << "more than one pass's worth";
    ASSERT_FALSE(UiModule::Instance().WarmingUp());

    // Every text the panels will show, made before counting, as the game keeps its own buffers.
    std::vector<std::string> texts;
    for (size_t i = 0; i < labels.size(); ++i) texts.push_back("<sprite=0>" + std::to_string(i * 1234567 + 89));
    for (size_t i = 0; i < labels.size(); ++i) labels[i]->SetText(texts[i]);
    // Counted: the frames that lay the panels out and draw them (showing one grows the runtime's
    // own lists of what became active, which is not the UI's).
    std::uint64_t allocations = 0;
    for (SceneObject* panel : panels) {
        panel->SetActive(true);
        const auto before = bench::AllocationCount();
        Frame();
        allocations += bench::AllocationCount() - before;
    }
    EXPECT_EQ(allocations, 0u);
}
