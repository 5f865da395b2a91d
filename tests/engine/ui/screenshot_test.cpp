/*
 * Builds one whole UI screen in code, draws it through the renderer and checks both the input path
 * and the resulting pixels. The images made first are lent by address to the sprites, the object
 * tree is laid out in canvas units on a 1080 by 1920 basis, and a tap then steps the runtime so
 * that the input field takes focus. The screenshot and the pixel samples come after those frames,
 * because they read back what was drawn. If no renderer can be created, the test is skipped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/render/render_module.h"
#include "screenshot_dir.h"
#include "ui_fixture.h"

using namespace engine;

namespace {

// A gold coin drawn in code: rim, face, inner ring and a highlight.
Image MakeCoin(int n = 96) {
    Image im;
    im.Filter = TextureFilter::Linear;
    im.Resize(n, n);
    // With n = 96 the centre c is 48 and the radius r is 47; the spare pixel keeps the soft edge
    // from being cut off at the image border.
    const float c = n * 0.5f, r = n * 0.5f - 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = x + 0.5f - c, dy = y + 0.5f - c, d = std::hypot(dx, dy);
            // Alpha falls from 1 to 0 across one pixel at the radius: with r = 47, a distance of
            // 46.5 gives 1, 47 gives 0.5 and 47.5 gives 0.
            const float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            // Later colours paint over earlier ones, so the order matters. For n = 96 the rim lies
            // beyond 39.5 pixels from the centre and the ring covers about 26.7 to 31.5.
            glm::vec3 col = d > r * 0.84f ? glm::vec3(0.85f, 0.52f, 0.05f) : glm::vec3(1.0f, 0.80f, 0.16f);
            if (std::abs(d - r * 0.62f) < n * 0.025f) col = glm::vec3(0.93f, 0.62f, 0.08f);
            const float hl = std::hypot(dx + r * 0.32f, dy + r * 0.32f);
            if (hl < r * 0.2f && d < r * 0.84f) col = glm::mix(col, glm::vec3(1, 0.97f, 0.8f), 0.8f);
            im.Set(x, y, glm::u8vec4(glm::vec4(col, a) * 255.0f));
        }
    return im;
}

}  // namespace

// The fixture screen: a rounded panel with a title ribbon, a button whose label carries an inline
// coin, a slider and a focused input field, drawn by the renderer through the offscreen driver.
TEST_F(UiTest, FixtureScreenDrawsThroughTheRenderer) {
    RenderOptions options;
    options.Width = 540;
    options.Height = 960;
    options.Hidden = true;
    options.Vsync = false;
    std::string error;
    auto render = RenderModule::Create(options, error);
    if (!render) GTEST_SKIP() << "no GL here: " << error;
    Runtime::Get().AddModule(render.get());
    // Replaces the 1080 by 1920 size set by the fixture, so that layout and pointer positions work
    // in the pixels the renderer really has.
    Input::Current().SetScreenSize(render->DrawableSize());

    // The sprites keep plain pointers to these images and the labels one to the sprite set, so all
    // three must outlive every frame drawn below.
    Image coin = MakeCoin();
    SpriteSet icons;
    icons.Sprites.resize(1);
    icons.Sprites[0].Texture = &coin;
    Image sky = MakeVerticalGradient({0.36f, 0.62f, 1.0f, 1}, {0.62f, 0.90f, 1.0f, 1}, 64);

    SceneObject& canvas = MakeCanvas();
    auto stretch = [&](const char* name, SceneObject& parent, float inset = 0) -> SceneObject& {
        SceneObject& o = Obj(name, &parent);
        o.AddComponent<RectLayout>().Stretch(inset);
        return o;
    };
    // The pivot is the object's middle, so the offset runs from the anchor to its centre, with y
    // growing downwards. The panel is centred at 960 + 40 = 1000 and is 1180 high, so its top is
    // at 410.
    auto placed = [&](const char* name, SceneObject& parent, glm::vec2 anchor, glm::vec2 size,
                      glm::vec2 offset) -> SceneObject& {
        SceneObject& o = Obj(name, &parent);
        o.AddComponent<RectLayout>().Place(anchor, size, offset, {0.5f, 0.5f});
        return o;
    };
    // Returns the new Text so that a caller can override what is set here, as the button does with
    // its outline colour and the row labels with their alignment.
    auto label = [&](SceneObject& o, const char* text, float size, glm::vec4 color, float outline) -> Text& {
        Text& t = o.AddComponent<Text>();
        t.Content = text;
        t.FontSize = size;
        t.Color = color;
        t.OutlineWidth = outline;
        t.OutlineColor = {0.13f, 0.16f, 0.33f, 1};
        t.Sprites = &icons;
        return t;
    };
    const glm::vec4 ink{0.20f, 0.24f, 0.42f, 1};

    UiImage& backdrop = stretch("Sky", canvas).AddComponent<UiImage>();
    backdrop.Sprite.Texture = &sky;

    SceneObject& panel = placed("Panel", canvas, {0.5f, 0.5f}, {900, 1180}, {0, 40});
    UiImage& panelImage = panel.AddComponent<UiImage>();
    panelImage.Color = {1, 0.98f, 0.94f, 1};
    panelImage.CornerRadius = 60;
    panelImage.OutlineWidth = 8;
    panelImage.OutlineColor = {0.16f, 0.2f, 0.4f, 1};
    panelImage.ShadowColor = {0.05f, 0.1f, 0.3f, 0.35f};
    panelImage.ShadowOffset = {0, 22};

    // Centred on the panel's top edge, so half of its 150 units stand out above the panel.
    SceneObject& ribbon = placed("Ribbon", panel, {0.5f, 0}, {640, 150}, {0, 0});
    UiImage& ribbonImage = ribbon.AddComponent<UiImage>();
    ribbonImage.Color = {1.0f, 0.45f, 0.25f, 1};
    ribbonImage.CornerRadius = 44;
    ribbonImage.OutlineWidth = 8;
    ribbonImage.OutlineColor = {0.16f, 0.2f, 0.4f, 1};
    label(stretch("Title", ribbon), "LEVEL COMPLETE", 58, {1, 1, 1, 1}, 6);

    SceneObject& coins = placed("Coins", panel, {0.5f, 0}, {800, 120}, {0, 190});
    label(coins, "<sprite=0>1250  <color=#ff7a1a>x2</color>", 96, {1, 0.84f, 0.2f, 1}, 7);

    // The button: a green pill with a darker lip under it, label with the inline coin.
    SceneObject& buttonObj = placed("Collect", panel, {0.5f, 0}, {660, 190}, {0, 420});
    UiImage& buttonImage = buttonObj.AddComponent<UiImage>();
    buttonImage.Color = {0.30f, 0.82f, 0.30f, 1};
    // Half the height of 190, which rounds the ends fully; the opaque shadow 16 units lower forms
    // the lip.
    buttonImage.CornerRadius = 95;
    buttonImage.OutlineWidth = 8;
    buttonImage.OutlineColor = {0.10f, 0.35f, 0.15f, 1};
    buttonImage.ShadowColor = {0.10f, 0.42f, 0.16f, 1};
    buttonImage.ShadowOffset = {0, 16};
    Button& button = buttonObj.AddComponent<Button>();
    int clicks = 0;
    button.OnClick.AddListener([&] { ++clicks; });
    label(stretch("Label", buttonObj), "COLLECT <sprite=0>2500", 66, {1, 1, 1, 1}, 6).OutlineColor = {0.08f, 0.32f,
                                                                                                      0.12f, 1};

    // The slider row.
    label(placed("VolumeLabel", panel, {0.5f, 0}, {760, 70}, {0, 640}), "Music volume", 52, ink, 0).Horizontal =
        HAlign::Left;
    SceneObject& sliderObj = placed("Volume", panel, {0.5f, 0}, {740, 56}, {0, 730});
    UiImage& track = sliderObj.AddComponent<UiImage>();
    track.Color = {0.80f, 0.84f, 0.93f, 1};
    track.CornerRadius = 28;
    Slider& slider = sliderObj.AddComponent<Slider>();
    // Fill and handle are given no position here; the slider gets their layouts through FillRect
    // and HandleRect.
    SceneObject& fill = Obj("Fill", &sliderObj);
    slider.FillRect = &fill.AddComponent<RectLayout>();
    UiImage& fillImage = fill.AddComponent<UiImage>();
    fillImage.Color = {0.22f, 0.62f, 1.0f, 1};
    fillImage.CornerRadius = 28;
    SceneObject& handle = Obj("Handle", &sliderObj);
    RectLayout& handleLayout = handle.AddComponent<RectLayout>();
    handleLayout.Size = {92, 92};
    slider.HandleRect = &handleLayout;
    UiImage& knob = handle.AddComponent<UiImage>();
    knob.CornerRadius = 46;
    knob.OutlineWidth = 7;
    knob.OutlineColor = {0.16f, 0.2f, 0.4f, 1};
    knob.ShadowColor = {0.05f, 0.1f, 0.3f, 0.3f};
    knob.ShadowOffset = {0, 8};
    slider.SetValue(0.68f);

    // The input field, focused with a caret after the typed name.
    label(placed("NameLabel", panel, {0.5f, 0}, {760, 70}, {0, 850}), "Your name", 52, ink, 0).Horizontal =
        HAlign::Left;
    SceneObject& fieldObj = placed("Name", panel, {0.5f, 0}, {760, 120}, {0, 950});
    UiImage& fieldImage = fieldObj.AddComponent<UiImage>();
    fieldImage.CornerRadius = 30;
    fieldImage.OutlineWidth = 6;
    fieldImage.OutlineColor = {0.55f, 0.62f, 0.80f, 1};
    InputField& field = fieldObj.AddComponent<InputField>();
    // Starts empty because the content arrives through the field's SetText. It shares its inset
    // and alignment with the placeholder, so both begin at the same place.
    Text& typed = label(stretch("Text", fieldObj, 30), "", 56, ink, 0);
    typed.Horizontal = HAlign::Left;
    field.TextComponent = &typed;
    Text& hint = label(stretch("Placeholder", fieldObj, 30), "Tap to type", 56, {0.6f, 0.64f, 0.75f, 1}, 0);
    hint.Horizontal = HAlign::Left;
    field.Placeholder = &hint;
    field.SetText("Spinner_42");

    label(placed("Hint", canvas, {0.5f, 1}, {1000, 80}, {0, -120}), "Tap <color=#ffe14d>COLLECT</color> to go on", 54,
          {1, 1, 1, 1}, 5);

    // A real tap focuses the field, so the caret shows.
    const glm::vec2 fieldCentre =
        glm::vec2(render->DrawableSize()) * glm::vec2(0.5f, (40 + 960 - 590 + 950 + 0.0f) / 1920);
    // The field's centre is 950 below the panel's top at 410, so 1360 of 1920, or pixel row 680 on
    // a 960 high frame. The tap presses and releases within one frame, and it must miss the
    // button, which spans 735 to 925.
    Pointer("tap", fieldCentre);
    Frame(0.016f);
    ASSERT_TRUE(field.IsFocused());
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(ScreenDrawList().Quads.empty());

    const std::filesystem::path out = ScreenshotDir() / "ui_fixture.png";
    ASSERT_TRUE(render->Screenshot(out.string()));

    // The panel's cream colour is where the panel is, the sky where it is not.
    std::vector<uint8_t> rgba;
    glm::ivec2 size;
    ASSERT_TRUE(render->ReadFrame(rgba, size));
    // Takes fractions of the frame, which must stay below 1 to index inside the buffer: four bytes
    // a pixel, row after row, with alpha dropped.
    auto at = [&](float fx, float fy) {
        const int x = static_cast<int>(fx * size.x), y = static_cast<int>(fy * size.y);
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4;
        return glm::ivec3(rgba[i], rgba[i + 1], rgba[i + 2]);
    };
    // In canvas units the first point is about (130, 1190), between the panel's left edge at 90
    // and its rows, which start at 160. The second, about (22, 96), is outside the panel.
    const glm::ivec3 panelPixel = at(0.12f, 0.62f), skyPixel = at(0.02f, 0.05f);
    EXPECT_GT(panelPixel.r, 230);
    EXPECT_GT(panelPixel.g, 225);
    // The gradient's red runs from about 92 to 158, so this limit holds at either end, while the
    // panel's red is 255.
    EXPECT_LT(skyPixel.r, 160);
    EXPECT_GT(skyPixel.b, 220);
}
