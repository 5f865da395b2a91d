/*
 * Checks how marked-up text becomes drawable quads, one stage at a time. Source text is first
 * split into plain, coloured and sprite runs, then bytes are decoded to codepoints, and last a
 * layout is built from a string, a style and a box. The parser cases go through a small formatter
 * that turns runs into a compact string, so each table row compares as plain text. The layout test
 * keeps one style and one layout object and changes them step by step, so its later checks depend
 * on the settings left by earlier ones.
 */
#include "engine/ui/rich_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// "T(text)" for a plain run, "T#rrggbb(text)" for a coloured one, "S<n>" for a sprite.
std::string Describe(std::string_view src, const std::vector<RichRun>& runs) {
    std::string out;
    for (const RichRun& r : runs) {
        if (!out.empty()) out += ' ';
        if (r.What == RichRun::Kind::Sprite) {
            out += "S" + std::to_string(r.SpriteIndex);
            // A sprite run prints its index alone, so a colour around it does not show: a coloured
            // tag holding just sprite 1 gives "S1".
            continue;
        }
        out += "T";
        if (r.HasColor) {
            char buf[16];
            // Rounding rather than truncating matters: a channel stored as 136/255 may scale back
            // to just under 136 and would print as 87 instead of 88.
            std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(std::lround(r.Color.r * 255)),
                          static_cast<int>(std::lround(r.Color.g * 255)),
                          static_cast<int>(std::lround(r.Color.b * 255)));
            out += buf;
            if (r.Color.a < 1) out += "~";
        }
        // Begin and End are offsets into the source, so src must be the same string that was
        // parsed.
        out += "(" + std::string(src.substr(r.Begin, r.End - r.Begin)) + ")";
    }
    return out;
}

}  // namespace

TEST(RichText, ParsesSpriteAndColourTagsAndShowsEverythingElse) {
    struct Case {
        const char* Source;
        const char* Expected;
    };
    // Closing a colour returns to the enclosing one: after the blue b, c is green again and d has
    // no colour. A closing tag with nothing open stays text.
    const Case cases[] = {
        {"", ""},
        {"plain", "T(plain)"},
        {"<sprite=0>125", "S0 T(125)"},
        {"x<sprite=12>y<sprite=\"3\">", "T(x) S12 T(y) S3"},
        {"<color=#ff8800>hot</color> cold", "T#ff8800(hot) T( cold)"},
        {"<color=#FF880080>half</color>", "T#ff8800~(half)"},
        {"<color=#00ff00>a<color=#0000ff>b</color>c</color>d", "T#00ff00(a) T#0000ff(b) T#00ff00(c) T(d)"},
        {"<color=#00ff00>open to the end", "T#00ff00(open to the end)"},
        {"<color=#00ff00><sprite=1></color>", "S1"},
        // Malformed: shown as the text it is.
        {"<sprite=>", "T(<sprite=>)"},
        {"<sprite=-1>", "T(<sprite=-1>)"},
        {"<sprite=1x>", "T(<sprite=1x>)"},
        {"<sprite=99999999999999999999>", "T(<sprite=99999999999999999999>)"},
        {"<sprite=2", "T(<sprite=2)"},
        {"<color=#ff00>x", "T(<color=#ff00>x)"},
        {"<color=#gg0000>x", "T(<color=#gg0000>x)"},
        {"<color=red>x</color>", "T(<color=red>x</color>)"},
        {"</color>stray", "T(</color>stray)"},
        {"<b>bold</b>", "T(<b>bold</b>)"},
        {"a < b > c", "T(a < b > c)"},
        {"<<sprite=4>>", "T(<) S4 T(>)"},
        {"<", "T(<)"},
        {">", "T(>)"},
    };
    // Shared by all cases, so runs left over from one parse would show up in the next comparison.
    std::vector<RichRun> runs;
    for (const Case& c : cases) {
        ParseRichText(c.Source, true, runs);
        EXPECT_EQ(Describe(c.Source, runs), c.Expected) << c.Source;
    }
    ParseRichText("<sprite=0>5", false, runs);
    EXPECT_EQ(Describe("<sprite=0>5", runs), "T(<sprite=0>5)") << "rich text off";
}

TEST(RichText, DecodesUtf8AndSurvivesBrokenBytes) {
    struct Case {
        std::string Bytes;
        std::vector<uint32_t> Codepoints;
    };
    // The last literal is split in two because a hex escape takes every hex digit after it, and
    // the letter a would be read as part of it.
    const Case cases[] = {
        {"aé€😀", {'a', 0xE9, 0x20AC, 0x1F600}},
        {"\xC3", {0xFFFD}},                          // cut short
        {"\xE2\x82", {0xFFFD, 0xFFFD}},              // cut short, each byte on its own
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
        {"\xFF"
         "a",
         {0xFFFD, 'a'}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        // The loop has no increment: the call itself moves i forward, even on a broken byte. The
        // two bytes E2 82 take two calls and give two replacement characters.
        for (size_t i = 0; i < c.Bytes.size();) got.push_back(NextCodepoint(c.Bytes, i));
        EXPECT_EQ(got, c.Codepoints);
    }
}

TEST(TextLayout, WrapsAlignsAndPlacesInlineSprites) {
    Image coin = MakeSolidImage({1, 0.8f, 0, 1}, 32, 32);
    SpriteSet set;
    set.Sprites.resize(1);
    // The set points at the local image, which therefore has to outlive every layout built here.
    set.Sprites[0].Texture = &coin;

    TextStyle style;
    style.Size = 40;
    style.Sprites = &set;
    TextLayout l;
    l.Build("<sprite=0>125", style, {600, 100});
    ASSERT_NE(l.Atlas, nullptr) << "the bundled font must open";
    EXPECT_EQ(l.Lines, 1);
    ASSERT_EQ(l.Fill.size(), 4u);  // the coin and three digits
    EXPECT_TRUE(l.Fill[0].Sprite);
    EXPECT_EQ(l.Fill[0].Texture, &coin);
    EXPECT_LT(l.Fill[0].Max.x, l.Fill[1].Min.x + 1) << "digits follow the coin";

    // A sprite the set lacks, or no set at all, shows the tag as text.
    l.Build("<sprite=3>7", style, {600, 100});
    // The set holds index 0 alone, so index 3 falls back to one quad per character, 11 in all.
    EXPECT_EQ(l.Fill.size(), std::string("<sprite=3>7").size() - 0);
    style.Sprites = nullptr;
    l.Build("<sprite=0>", style, {600, 100});
    EXPECT_EQ(l.Fill.size(), std::string("<sprite=0>").size());

    // Wrapping at spaces; a word longer than the box breaks inside.
    style.Wrap = true;
    l.Build("one two three four five six", style, {200, 400});
    EXPECT_GT(l.Lines, 2);
    EXPECT_LE(l.Extent.x, 200 + 1e-3f);
    l.Build("abcdefghijklmnopqrstuvwxyz", style, {100, 400});
    EXPECT_GT(l.Lines, 2);
    for (const LaidQuad& q : l.Fill) EXPECT_LE(q.Max.x, 100 + 4);

    // Alignment moves the line inside the box.
    style.Wrap = false;
    style.Horizontal = HAlign::Right;
    l.Build("x2", style, {500, 100});
    // The tolerance leaves room for the gap between a glyph's ink and its advance.
    EXPECT_NEAR(l.Fill.back().Max.x, 500, 6);
    style.Horizontal = HAlign::Center;
    style.Vertical = VAlign::Middle;
    l.Build("x2", style, {500, 100});
    // Halfway between the first quad's left edge and the last one's right edge, which should be
    // half of the 500 wide box.
    const float mid = (l.Fill.front().Min.x + l.Fill.back().Max.x) * 0.5f;
    EXPECT_NEAR(mid, 250, 6);

    // Outlines come from the same atlas, each quad (fill and outline alike) showing exactly its own
    // glyph's pixels: a rectangle of the atlas as large as the quad, with ink in it.
    style.Outline = 3;
    l.Build("Go", style, {500, 100});
    ASSERT_EQ(l.Outline.size(), l.Fill.size());
    EXPECT_EQ(l.Outline[0].Texture, l.Fill[0].Texture);
    EXPECT_LT(l.Outline[0].Min.x, l.Fill[0].Min.x);
    const Image& atlas = *l.Atlas;
    for (const auto* quads : {&l.Fill, &l.Outline})
        for (const LaidQuad& q : *quads) {
            SCOPED_TRACE(quads == &l.Fill ? "fill" : "outline");
            const glm::vec2 size(static_cast<float>(atlas.Width), static_cast<float>(atlas.Height));
            const glm::vec2 lo = q.UvMin * size, hi = q.UvMax * size;
            EXPECT_NEAR(hi.x - lo.x, q.Max.x - q.Min.x, 1e-3f);  // one raster pixel a layout unit here
            EXPECT_NEAR(hi.y - lo.y, q.Max.y - q.Min.y, 1e-3f);
            // Stops the test before the pixel loop below can read outside the atlas.
            ASSERT_TRUE(lo.x >= 0 && lo.y >= 0 && hi.x <= size.x && hi.y <= size.y);
            int ink = 0;
            for (int y = static_cast<int>(lo.y); y < static_cast<int>(hi.y); ++y)
                for (int x = static_cast<int>(lo.x); x < static_cast<int>(hi.x); ++x) ink += atlas.Get(x, y).a > 0;
            EXPECT_GT(ink, 0);
        }
    EXPECT_NE(l.Outline[0].UvMin, l.Fill[0].UvMin) << "the outline is a glyph of its own";
}
