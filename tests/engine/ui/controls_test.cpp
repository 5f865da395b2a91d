#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/font.h"
#include "ui_fixture.h"

using namespace engine;

TEST_F(UiTest, LayoutKeepsTheReferenceOnEveryScreenShape) {
    struct Case {
        const char* Name;
        glm::ivec2 Screen;
        glm::vec4 Insets;  // safe area, screen pixels
        float Scale;
        glm::vec2 Canvas;
        glm::vec2 BottomButtonMin;  // a 600x200 button pinned 100 above the bottom centre
        float TopBarY;              // a bar stretched along the top of the safe area
    };
    const Case cases[] = {
        {"reference phone", {1080, 1920}, {0, 0, 0, 0}, 1, {1080, 1920}, {240, 1620}, 0},
        {"tall phone with a notch", {1080, 2400}, {0, 90, 0, 60}, 1, {1080, 2400}, {240, 2100}, 90},
        {"half-size window", {540, 960}, {0, 0, 0, 0}, 0.5f, {1080, 1920}, {240, 1620}, 0},
        {"tablet", {1536, 2048}, {0, 0, 0, 0}, 2048.0f / 1920, {1440, 1920}, {420, 1620}, 0},
    };
    SceneObject& canvas = MakeCanvas();
    SceneObject& button = Obj("Play", &canvas);
    button.AddComponent<RectLayout>().Place({0.5f, 1}, {600, 200}, {0, -100});
    auto& buttonImage = button.AddComponent<UiImage>();
    SceneObject& bar = Obj("TopBar", &canvas);
    auto& barLayout = bar.AddComponent<RectLayout>();
    barLayout.AnchorMin = {0, 0};
    barLayout.AnchorMax = {1, 0};
    barLayout.Pivot = {0.5f, 0};
    barLayout.Size = {-40, 150};  // 20 in from each side
    auto& barImage = bar.AddComponent<UiImage>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Input::Current().SetScreenSize(c.Screen);
        Canvas::SafeAreaInsets = c.Insets;
        UiModule::Instance().Layout();
        const Canvas& cv = *canvas.GetComponent<Canvas>();
        EXPECT_NEAR(cv.Scale(), c.Scale, 1e-5f);
        EXPECT_NEAR(cv.Size().x, c.Canvas.x, 1e-2f);
        EXPECT_NEAR(cv.Size().y, c.Canvas.y, 1e-2f);
        const glm::vec2 reference(1080, 1920);
        EXPECT_GE(cv.Size().x + 1e-3f, reference.x);  // the whole reference is always on screen
        EXPECT_GE(cv.Size().y + 1e-3f, reference.y);
        const float bottomInset = c.Insets.w / cv.Scale();
        EXPECT_NEAR(buttonImage.Node().CanvasMin().x, c.BottomButtonMin.x, 1e-2f);
        EXPECT_NEAR(buttonImage.Node().CanvasMin().y, c.BottomButtonMin.y - bottomInset, 1e-2f);
        EXPECT_NEAR(buttonImage.Node().CanvasMax().x - buttonImage.Node().CanvasMin().x, 600, 1e-2f);
        EXPECT_NEAR(barImage.Node().CanvasMin().y, c.TopBarY / cv.Scale(), 1e-2f);
        EXPECT_NEAR(barImage.Node().CanvasMin().x, 20, 1e-2f);
        EXPECT_NEAR(barImage.Node().CanvasMax().x, cv.Size().x - 20, 1e-2f);
    }
}

TEST_F(UiTest, AGroupFadesEverythingUnderItAndGroupsInsideItFadeFurther) {
    SceneObject& canvas = MakeCanvas();
    SceneObject& outer = Box("Outer", canvas, {0, 0}, {500, 500});
    outer.AddComponent<UiGroup>().Alpha = 0.5f;
    auto& frame = outer.AddComponent<UiImage>();
    SceneObject& inner = Box("Inner", outer, {10, 10}, {200, 200});
    inner.AddComponent<UiGroup>().Alpha = 0.4f;
    auto& word = Box("Word", inner, {0, 0}, {100, 100}).AddComponent<Text>();
    auto& beside = Box("Beside", canvas, {600, 0}, {100, 100}).AddComponent<UiImage>();
    UiModule::Instance().Layout();
    // The tint carries it to every part a graphic draws: fill, outline, shadow, glyphs.
    EXPECT_FLOAT_EQ(frame.Node().Tint.a, 0.5f);
    EXPECT_FLOAT_EQ(word.Node().Tint.a, 0.2f);
    EXPECT_FLOAT_EQ(beside.Node().Tint.a, 1.0f);
}

TEST_F(UiTest, AGridPlacesItsShownChildrenInCentredRowsAndTakesTaps) {
    SceneObject& canvas = MakeCanvas();
    SceneObject& grid = Box("Grid", canvas, {40, 100}, {1000, 900});
    auto& layout = grid.AddComponent<GridLayout>();
    layout.CellSize = {300, 200};
    layout.Spacing = {20, 40};
    layout.Columns = 3;
    std::vector<int> clicks(5, 0);
    std::vector<Button*> cells;
    for (int i = 0; i < 5; ++i) {
        // Each child's own layout would put it elsewhere; the grid decides.
        cells.push_back(&MakeButton("Cell", grid, {900, 900}, {10, 10}, &clicks[static_cast<size_t>(i)]));
    }
    struct Case {
        int Hidden;                      // a child left out of the grid, or -1
        std::vector<glm::vec2> TopLeft;  // of the shown cells, in order
    };
    const Case cases[] = {
        // Three to a row; the block of 3 x 300 + 2 x 20 is centred in the 1000 wide grid.
        {-1, {{70, 100}, {390, 100}, {710, 100}, {70, 340}, {390, 340}}},
        // A hidden child takes no cell: the others close up.
        {1, {{70, 100}, {390, 100}, {710, 100}, {70, 340}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hidden);
        for (int i = 0; i < 5; ++i) cells[static_cast<size_t>(i)]->GetSceneObject().SetActive(i != c.Hidden);
        UiModule::Instance().Layout();
        size_t shown = 0;
        for (int i = 0; i < 5; ++i) {
            if (i == c.Hidden) continue;
            const UiNode* node = cells[static_cast<size_t>(i)]->Node();
            ASSERT_LT(shown, c.TopLeft.size());
            EXPECT_NEAR(node->CanvasMin().x, c.TopLeft[shown].x, 1e-3f) << i;
            EXPECT_NEAR(node->CanvasMin().y, c.TopLeft[shown].y, 1e-3f) << i;
            EXPECT_NEAR(node->CanvasMax().x - node->CanvasMin().x, 300, 1e-3f) << i;
            ++shown;
        }
        EXPECT_EQ(shown, c.TopLeft.size());
    }
    // A tap lands on the cell the grid put there.
    Pointer("tap", {70 + 150, 340 + 100});
    EXPECT_EQ(clicks, (std::vector<int>{0, 0, 0, 0, 1}));
}

TEST_F(UiTest, SliderEventsFollowValueChangesOnly) {
    SceneObject& canvas = MakeCanvas();
    SceneObject& row = Box("Speed", canvas, {40, 500}, {1000, 80});
    row.AddComponent<UiImage>();
    auto& slider = row.AddComponent<Slider>();
    SceneObject& fill = Obj("Fill", &row);
    slider.FillRect = &fill.AddComponent<RectLayout>();
    fill.AddComponent<UiImage>();
    std::vector<float> seen;
    slider.OnValueChanged.AddListener([&](float v) { seen.push_back(v); });

    slider.SetRange(1, 30);  // the value (0) is pulled into the range: that is a change
    EXPECT_EQ(seen, std::vector<float>{1});
    slider.SetValue(12.5f);
    slider.SetValue(12.5f);  // unchanged: no event
    slider.SetValue(99);     // clamped to the top
    slider.SetValueWithoutNotify(5);
    EXPECT_EQ(seen, (std::vector<float>{1, 12.5f, 30}));
    EXPECT_EQ(slider.Value(), 5);

    // Dragging: the pointer's x along the slider picks the value.
    seen.clear();
    Pointer("down", {40 + 500, 540});   // the middle
    Pointer("move", {40 + 1000, 540});  // the right end
    Pointer("move", {2000, 540});       // beyond it: stays at the end, no event
    Pointer("move", {40, 540});         // the left end
    Pointer("up", {40, 540});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 15.5f, 1e-4f);
    EXPECT_EQ(seen[1], 30);
    EXPECT_EQ(seen[2], 1);
    Frame();
    EXPECT_NEAR(fill.GetComponent<UiImage>()->Node().CanvasMax().x, 40, 1e-3f) << "the fill follows the value";

    slider.WholeNumbers = true;
    slider.SetValue(7.6f);
    EXPECT_EQ(slider.Value(), 8);
    slider.SetValue(std::nanf(""));
    EXPECT_EQ(slider.Value(), 1);
}

TEST_F(UiTest, InputFieldTakesTypedTextAndSubmits) {
    SceneObject& canvas = MakeCanvas();
    SceneObject& fieldObj = Box("Money", canvas, {40, 300}, {600, 120});
    fieldObj.AddComponent<UiImage>();
    auto& field = fieldObj.AddComponent<InputField>();
    SceneObject& label = Obj("Text", &fieldObj);
    field.TextComponent = &label.AddComponent<Text>();
    SceneObject& hint = Obj("Placeholder", &fieldObj);
    field.Placeholder = &hint.AddComponent<Text>();
    field.Content = ContentType::Decimal;
    field.CharacterLimit = 6;
    field.SetTextWithoutNotify("12");
    std::vector<std::string> changes, submits, ends;
    field.OnValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
    field.OnSubmit.AddListener([&](const std::string& s) { submits.push_back(s); });
    field.OnEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
    EXPECT_FALSE(hint.ActiveSelf());

    auto type = [&](const char* text, Key key = Key::Unknown) {
        auto& in = Input::Current();
        in.NextFrame();
        in.AppendText(text);
        if (key != Key::Unknown) in.KeyPressed(key);
        Runtime::Get().Frame(1.0f / 60);
        if (key != Key::Unknown) in.KeyReleased(key);
    };
    type("99");  // not focused: ignored
    EXPECT_TRUE(changes.empty());
    Pointer("tap", {100, 350});
    EXPECT_TRUE(field.IsFocused());
    EXPECT_EQ(EventSystem::Focused(), &field);

    struct Step {
        const char* Typed;
        Key K;
        const char* Text;
    };
    const Step steps[] = {
        {".5", Key::Unknown, "12.5"},
        {"x.,-7", Key::Unknown, "12.57"},  // letters, a second separator and a late minus are refused
        {"", Key::Backspace, "12.5"},
        {"0000", Key::Unknown, "12.500"},  // the limit of six characters
    };
    for (const Step& s : steps) {
        type(s.Typed, s.K);
        EXPECT_EQ(field.GetText(), s.Text) << s.Typed;
        EXPECT_EQ(label.GetComponent<Text>()->Content, s.Text);
    }
    type("", Key::Return);
    EXPECT_EQ(submits, std::vector<std::string>{"12.500"});
    EXPECT_EQ(ends, std::vector<std::string>{"12.500"});
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(changes.size(), 4u);  // every step above changed the text

    // Typed tags stay plain text; pressing elsewhere ends the edit without a submit.
    field.Content = ContentType::Standard;
    field.CharacterLimit = 0;
    field.SetText("");
    EXPECT_TRUE(hint.ActiveSelf());
    Pointer("tap", {100, 350});
    type("<color=#ff0000>é");
    type("", Key::Backspace);  // removes the whole two-byte é
    EXPECT_EQ(field.GetText(), "<color=#ff0000>");
    EXPECT_FALSE(label.GetComponent<Text>()->RichText);
    Pointer("tap", {900, 1800});
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(submits.size(), 1u);
    EXPECT_EQ(ends.size(), 2u);
}

// A label on a hidden panel (a gate's big multiplier, a reward) is drawn into its font's atlas when
// its canvas is first laid out, so showing it in play, with any number, draws no glyph anew.
TEST_F(UiTest, HiddenLabelsAreWarmedWhenTheirCanvasIsFirstLaidOut) {
    SceneObject& canvas = MakeCanvas();
    SceneObject& panel = Box("GateIcon", canvas, {100, 100}, {600, 300});
    panel.SetActive(false);
    auto& label = Box("Multiplier", panel, {0, 0}, {600, 300}).AddComponent<Text>();
    label.Content = "x2";
    label.FontSize = 137;  // a size no other test uses: its face is new here
    label.OutlineWidth = 6;
    Frame();
    FontFace* face = FontFace::Get(Font::DefaultBold(), 137);
    ASSERT_NE(face, nullptr);
    const auto version = face->Atlas().Version;
    label.Content = "x5";
    panel.SetActive(true);
    Frame();
    ASSERT_EQ(label.Layout(1).Fill.size(), 2u) << "shown";
    EXPECT_EQ(face->Atlas().Version, version) << "nothing drawn into the atlas when it showed";
}
