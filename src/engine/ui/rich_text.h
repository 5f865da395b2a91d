#pragma once
// Label text: rich-text parsing, sprites for inline icons, and our own layout on top of FontFace.
//
// Rich text knows two tags: <sprite=N> draws sprite N of the label's sprite set inline (counters
// show "<sprite=0>{0}": the coin, then the number) and <color=#rrggbb> (or #rrggbbaa) ... </color>
// colours a run; colour tags nest. Anything else that looks like a tag — unknown names, bad numbers,
// a missing '>', a </color> with nothing open, a sprite the set does not have — is shown as the
// text it is, so a typo is visible on screen and never a crash.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/render/image.h"
#include "engine/ui/font.h"

namespace engine {

// A picture or a part of one. Designer data names the picture asset ("Picture"); code may set
// Texture directly.
struct Sprite {
    std::string Picture;
    glm::vec4 Rect{0};  // x, y, width, height in pixels of the picture; zero size: all of it
    const Image* Texture = nullptr;
    // The asset Picture named, once resolved. Copies of a template carry it through their own asset
    // table, where names mean nothing, so a copied sprite keeps its picture.
    const Asset* Source = nullptr;
    void Reflect(Reflector& r);
    bool Valid() const { return Texture && Texture->Width > 0 && Texture->Height > 0; }
    // The whole of `picture` as a sprite, when it is a picture asset (an ImageSource); else a sprite
    // that shows nothing. Game code that swaps an icon at run time builds it here.
    static Sprite Of(const Asset* picture);
    glm::vec2 PixelSize() const;
    void Uv(glm::vec2& uvMin, glm::vec2& uvMax) const;
};

// Asset type "SpriteSet": the inline icons a label can show with <sprite=N>.
class SpriteSet : public Asset {
public:
    std::vector<Sprite> Sprites;
    void Reflect(Reflector& r) override { r("Sprites", Sprites); }
    const Sprite* Get(int index) const {
        return index >= 0 && static_cast<size_t>(index) < Sprites.size() && Sprites[static_cast<size_t>(index)].Valid()
                   ? &Sprites[static_cast<size_t>(index)]
                   : nullptr;
    }
};

struct RichRun {
    enum class Kind { Text, Sprite };
    Kind What = Kind::Text;
    size_t Begin = 0, End = 0;  // bytes of the source: the text, or the whole sprite tag
    int SpriteIndex = -1;
    bool HasColor = false;
    glm::vec4 Color{1};
};

// Splits `text` into text and sprite runs with the colour in force; `out` is cleared first and its
// capacity reused. Without rich text the whole string is one plain run.
void ParseRichText(std::string_view text, bool rich, std::vector<RichRun>& out);

// Decodes one UTF-8 code point at `i` and advances it; malformed bytes read as U+FFFD, one byte each.
uint32_t NextCodepoint(std::string_view s, size_t& i);

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
template <>
struct EnumNames<HAlign> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"Left", "Center", "Right"};
        return n;
    }
};
template <>
struct EnumNames<VAlign> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"Top", "Middle", "Bottom"};
        return n;
    }
};

struct TextStyle {
    const Font* FontFile = nullptr;  // nullptr: the default bold
    float Size = 48;                 // line height of an em in layout units
    glm::vec4 Color{1};
    HAlign Horizontal = HAlign::Left;
    VAlign Vertical = VAlign::Top;
    bool Wrap = false;
    bool Rich = true;
    float LineSpacing = 1;
    const SpriteSet* Sprites = nullptr;
    float Outline = 0;        // layout units; 0: none
    float PixelsPerUnit = 1;  // raster pixels per layout unit (the canvas scale)
};

struct LaidQuad {
    glm::vec2 Min{0}, Max{0};  // layout units, relative to the box's top-left, y down
    glm::vec2 UvMin{0}, UvMax{0};
    glm::vec4 Color{1};
    const Image* Texture = nullptr;
    bool Sprite = false;  // sprites are not outlined nor tinted by the label colour
};

// The laid-out form of one label; rebuild only when text, style or box change (Text does so).
// The first build makes room for ReservedLength bytes of text (or the text's own length, when longer):
// a counter that gains digits, or money that grows, lays out again without allocating.
class TextLayout {
public:
    static constexpr size_t ReservedLength = 24;
    void Build(std::string_view text, const TextStyle& style, glm::vec2 box);
    // Opens the face a text of this style needs and draws its code points (and the ten digits, as
    // counters change) into the atlas, without laying it out: a label warmed while its screen loads
    // shows later without a first-use stall in play.
    static void Prewarm(std::string_view text, const TextStyle& style);
    std::vector<LaidQuad> Outline;  // drawn first
    std::vector<LaidQuad> Fill;
    glm::vec2 Extent{0};  // width of the longest line, height of all lines
    int Lines = 0;
    float LastLineWidth = 0;  // layout units; against Extent.x, how well a wrapped text's lines balance
    glm::vec2 Caret{0};       // top of the pen after the last character, and LineHeight below it
    float LineHeight = 0;
    const Image* Atlas = nullptr;
    int AtlasHeight = 0;  // the atlas grows downwards; UVs made before that are stale

    bool Stale() const { return Atlas && Atlas->Height != AtlasHeight; }
    // Room for a text of `length` bytes (at least ReservedLength), so that building it allocates
    // nothing; `outlined`: the outline's quads too.
    void Reserve(size_t length, bool outlined);

private:
    struct Item {
        uint32_t Codepoint;
        int SpriteIndex;  // >= 0: an inline sprite
        glm::vec4 Color;
        float Advance;  // raster pixels, kerning included
    };
    std::vector<RichRun> _runs;
    std::vector<Item> _items;
    struct Line {
        size_t Begin, End;
        float Width;
    };
    std::vector<Line> _lines;
};

}  // namespace engine
