/*
 * Turns a label's string into textured quads. ParseRichText splits the bytes into text and sprite
 * runs; TextLayout::Build decodes them with NextCodepoint into items with advances, breaks the
 * items into lines and places quads for glyphs, outlines and inline sprites. Measuring is done in
 * raster pixels and the results are scaled to layout units. Glyphs are requested before any UV is
 * read, because the atlas can grow while they are drawn. The Sprite methods resolve a picture and
 * give its size and UVs.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace engine {

void Sprite::Reflect(Reflector& r) {
    r("Picture", Picture);
    r("Rect", Rect);
    r("Source", Source);
    // Saving ends here; the rest turns the loaded fields into a Texture. A Source that is already
    // a picture wins, and the name is then not looked up.
    if (!r.IsLoading()) return;
    if (const auto* copied = dynamic_cast<const ImageSource*>(Source)) {
        Texture = copied->GetImage();
        return;
    }
    Source = nullptr;
    // With no name given, Texture stays as it was, so one set from code survives a load.
    if (!Picture.empty()) {
        // Cleared before the checks below, so a failed lookup cannot leave the previous picture
        // showing.
        Texture = nullptr;
        if (!r.Context().Assets) return r.Error(r.Pointer() + "/Picture", "asset references are not allowed here");
        std::string error;
        Asset* a = r.Context().Assets->Find(typeid(ImageSource), Picture, error);
        // The cast yields null both for an asset not found and for one that is no picture, so one
        // test covers the two.
        auto* source = dynamic_cast<ImageSource*>(a);
        if (!source) return r.Error(r.Pointer() + "/Picture", error.empty() ? "no picture \"" + Picture + "\"" : error);
        Texture = source->GetImage();
        Source = a;
    }
}

// Picture stays empty here; Source alone identifies the asset, which is what Reflect looks at
// first when loading. A null or non-picture argument leaves Texture null.
Sprite Sprite::Of(const Asset* picture) {
    Sprite sprite;
    if (const auto* source = dynamic_cast<const ImageSource*>(picture)) {
        sprite.Texture = source->GetImage();
        sprite.Source = picture;
    }
    return sprite;
}

glm::vec2 Sprite::PixelSize() const {
    if (!Texture) return {0, 0};
    // Rect counts only when both width and height are positive; otherwise the whole picture is
    // meant. Uv applies the same test, so size and UVs agree.
    if (Rect.z > 0 && Rect.w > 0) return {Rect.z, Rect.w};
    return {static_cast<float>(Texture->Width), static_cast<float>(Texture->Height)};
}

void Sprite::Uv(glm::vec2& uvMin, glm::vec2& uvMax) const {
    uvMin = {0, 0};
    uvMax = {1, 1};
    if (!Texture || !(Rect.z > 0 && Rect.w > 0)) return;
    const glm::vec2 size(static_cast<float>(Texture->Width), static_cast<float>(Texture->Height));
    // A Rect of (32, 0, 32, 64) in a 128 by 64 picture gives UVs from (0.25, 0) to (0.5, 1).
    uvMin = glm::vec2(Rect.x, Rect.y) / size;
    uvMax = glm::vec2(Rect.x + Rect.z, Rect.y + Rect.w) / size;
}

// The caller must ensure i < s.size(). Each call moves i forward by at least one byte, so loops
// over malformed text still end. Bytes C3 A9 give 3 from the lead byte, then (3 << 6) | 0x29 =
// 0xE9.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = b(i);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }  // cut short
    for (int k = 1; k <= extra; ++k) {
        const uint8_t cc = b(i + static_cast<size_t>(k));
        // Only the lead byte is skipped, so the byte that broke the sequence, perhaps a '<' or a
        // letter, is read afresh by the next call.
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    // The table is indexed by the number of continuation bytes: C0 AF decodes to 0x2F, below the
    // 0x80 that a two-byte form must reach, and is refused.
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes #rrggbb or #rrggbbaa; without the last pair alpha stays 1. "#ff8000" gives 1, 128/255 and
// 0. On failure out is left untouched.
bool ParseHexColor(std::string_view v, glm::vec4& out) {
    if (v.size() != 7 && v.size() != 9) return false;
    if (v[0] != '#') return false;
    float ch[4] = {1, 1, 1, 1};
    for (size_t k = 0; k * 2 + 1 < v.size(); ++k) {
        const int hi = HexDigit(v[1 + k * 2]), lo = HexDigit(v[2 + k * 2]);
        if (hi < 0 || lo < 0) return false;
        ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

// Bounds the fixed stack in ParseRichText; an opening tag beyond this depth stays visible as text.
constexpr int kMaxColorDepth = 16;

}  // namespace

// Scans once, with textBegin marking the first byte not yet covered by a run. "<sprite=0>25" gives
// a sprite run over bytes 0 to 10 and a text run over 10 to 12.
void ParseRichText(std::string_view text, bool rich, std::vector<RichRun>& out) {
    out.clear();
    glm::vec4 stack[kMaxColorDepth];
    int depth = 0;
    size_t textBegin = 0;
    auto flush = [&](size_t end) {
        if (end > textBegin) {
            RichRun r;
            r.Begin = textBegin;
            r.End = end;
            r.HasColor = depth > 0;
            if (depth > 0) r.Color = stack[depth - 1];
            // Neighbouring literal pieces with the same colour are one run.
            if (!out.empty() && out.back().What == RichRun::Kind::Text && out.back().End == r.Begin &&
                out.back().HasColor == r.HasColor && out.back().Color == r.Color)
                out.back().End = r.End;
            else
                out.push_back(r);
        }
    };
    if (!rich) {
        flush(text.size());
        return;
    }
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const size_t close = text.find('>', i + 1);
        const size_t nextOpen = text.find('<', i + 1);
        // Another '<' before the '>' means this one opens nothing: in "a < b <color=#ffffff>" the
        // first is passed over and the second is tried on its own.
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            ++i;  // no tag here: a lone '<' is text
            continue;
        }
        const std::string_view body = text.substr(i + 1, close - i - 1);
        bool handled = false;
        if (body.rfind("sprite=", 0) == 0) {
            std::string_view num = body.substr(7);
            if (num.size() >= 2 && num.front() == '"' && num.back() == '"') num = num.substr(1, num.size() - 2);
            int n = -1;
            auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), n);
            // The whole value must be a non-negative number that fits an int: "3x" stops short of
            // the end, "-1" fails the sign test and an overflow sets ec.
            if (ec == std::errc() && end == num.data() + num.size() && !num.empty() && n >= 0) {
                flush(i);
                RichRun r;
                r.What = RichRun::Kind::Sprite;
                r.Begin = i;
                r.End = close + 1;
                r.SpriteIndex = n;
                out.push_back(r);
                handled = true;
            }
        } else if (body.rfind("color=", 0) == 0) {
            std::string_view v = body.substr(6);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            glm::vec4 c;
            if (depth < kMaxColorDepth && ParseHexColor(v, c)) {
                // Flush before the push, so the text ahead of the tag keeps the colour it was
                // written under. The closing tag below flushes before its pop for the same reason.
                flush(i);
                stack[depth++] = c;
                handled = true;
            }
        } else if (body == "/color" && depth > 0) {
            flush(i);
            --depth;
            handled = true;
        }
        if (handled) {
            // Moving textBegin past the '>' is what hides the tag. When a tag is refused textBegin
            // stays put, so its bytes join the surrounding text.
            i = close + 1;
            textBegin = i;
        } else {
            ++i;  // shown as text
        }
    }
    // Emits the tail. A colour still open simply lasts to the end of the text.
    flush(text.size());
}

namespace {

// The size in whole pixels at which glyphs are drawn: 48 units at 1.5 pixels per unit give 72. A
// scale of zero or less counts as 1.
int RasterSize(const TextStyle& style) {
    const float ppu = style.PixelsPerUnit > 0 ? style.PixelsPerUnit : 1.0f;
    return std::clamp(static_cast<int>(std::lround(style.Size * ppu)), 4, 512);
}

int OutlinePixels(const TextStyle& style) {
    const float ppu = style.PixelsPerUnit > 0 ? style.PixelsPerUnit : 1.0f;
    // A requested outline never rounds away: 0.3 pixels becomes 1.
    return style.Outline > 0 ? std::max(1, static_cast<int>(std::lround(style.Outline * ppu))) : 0;
}

FontFace* FaceOf(const TextStyle& style) {
    return FontFace::Get(style.FontFile ? *style.FontFile : Font::DefaultBold(), RasterSize(style));
}

}  // namespace

// Uses the same face and outline width as Build would for this style, so the glyphs warmed are
// those Build asks for. The pixel scale must therefore match the one used later.
void TextLayout::Prewarm(std::string_view text, const TextStyle& style) {
    FontFace* face = FaceOf(style);
    if (!face) return;
    const int outlinePx = OutlinePixels(style);
    auto warm = [&](uint32_t cp) {
        if (cp == '\n') return;
        if (outlinePx > 0) face->GetGlyph(cp, outlinePx);
        face->GetGlyph(cp);
    };
    warm('0');  // and so every digit
    // Tags too are warmed as text: a few glyphs more, never fewer.
    for (std::size_t i = 0; i < text.size();) warm(NextCodepoint(text, i));
}

void TextLayout::Reserve(size_t length, bool outlined) {
    // A byte of text is at most one glyph; the few runs and lines of a label's texts fit in four.
    length = std::max(length, ReservedLength);
    // Build clears these vectors before calling, and clear keeps capacity, so the buffers only
    // grow.
    if (Fill.capacity() < length) Fill.reserve(length);
    if (outlined && Outline.capacity() < length) Outline.reserve(length);
    if (_items.capacity() < length) _items.reserve(length);
    if (_runs.capacity() < 4) _runs.reserve(4);
    if (_lines.capacity() < 4) _lines.reserve(4);
}

// Works in three passes: runs to items, items to lines, lines to quads. Outputs are reset first
// because the object is reused between builds.
void TextLayout::Build(std::string_view text, const TextStyle& style, glm::vec2 box) {
    Outline.clear();
    Fill.clear();
    _items.clear();
    _lines.clear();
    Extent = {0, 0};
    Lines = 0;
    LastLineWidth = 0;
    Caret = {0, 0};
    Atlas = nullptr;
    const int px = RasterSize(style);
    FontFace* face = FaceOf(style);
    // Without a face the layout stays empty, and the null Atlas makes Stale return false.
    if (!face) return;
    Atlas = &face->Atlas();
    // Divides by the clamped raster size, so text keeps its requested size even when the clamp
    // applies: size 1 drawn at 4 pixels gives 0.25 units per pixel.
    const float unit = style.Size / static_cast<float>(px);  // layout units per raster pixel
    const int outlinePx = OutlinePixels(style);
    Reserve(text.size(), outlinePx > 0);
    const float lineH = face->LineHeight() * style.LineSpacing;
    LineHeight = lineH * unit;

    // Items: code points and sprites with their colours and advances.
    ParseRichText(text, style.Rich, _runs);
    const float spriteH = face->Ascent() * 0.95f;
    uint32_t prev = 0;
    auto addText = [&](size_t b, size_t e, const glm::vec4& color) {
        size_t i = b;
        while (i < e) {
            // Decodes from the full text by absolute offset, yet stays within the run: a run ends
            // at a '<', after a '>' or at the end of the text, and a sequence cut off by '<' falls
            // back to one byte.
            const uint32_t cp = NextCodepoint(text, i);
            float adv = 0;
            if (cp != '\n') {
                // Outlined variants are rasterised now too, so the atlas is final before any UV is taken.
                if (outlinePx > 0) face->GetGlyph(cp, outlinePx);
                const Glyph& g = face->GetGlyph(cp);
                adv = g.Present ? g.Advance + face->Kerning(prev, cp) : 0;
            }
            _items.push_back({cp, -1, color, adv});
            prev = cp;
        }
    };
    for (const RichRun& r : _runs) {
        // A colour tag replaces the label's red, green and blue but multiplies its alpha, so a
        // fading label fades its coloured parts too: 0.5 under 0.5 gives 0.25.
        const glm::vec4 color = r.HasColor ? glm::vec4(glm::vec3(r.Color), r.Color.a * style.Color.a) : style.Color;
        if (r.What == RichRun::Kind::Sprite) {
            const Sprite* s = style.Sprites ? style.Sprites->Get(r.SpriteIndex) : nullptr;
            if (!s) {
                addText(r.Begin, r.End, color);  // a sprite the set lacks shows as its tag
                continue;
            }
            const glm::vec2 size = s->PixelSize();
            const float w = spriteH * (size.y > 0 ? size.x / size.y : 1.0f);
            // The extra 0.12 is a margin of 0.06 of the height on each side; the quad is shifted
            // by the left half when placed. Only the label's alpha reaches the sprite.
            _items.push_back({0, r.SpriteIndex, glm::vec4(1, 1, 1, style.Color.a), w + spriteH * 0.12f});
            // Stops the next letter from being kerned against the one before the icon.
            prev = 0;
        } else {
            addText(r.Begin, r.End, color);
        }
    }

    // Lines: greedy, breaking at the last space that fits, or inside a word longer than the box.
    const float maxW = style.Wrap && box.x > 0 ? box.x / unit : INFINITY;
    size_t lineBegin = 0;
    float x = 0;
    size_t lastSpace = SIZE_MAX;
    auto widthOf = [&](size_t b, size_t e) {
        float w = 0;
        for (size_t k = b; k < e; ++k) w += _items[k].Advance;
        // Trailing spaces do not count for alignment.
        for (size_t k = e; k > b && _items[k - 1].Codepoint == ' '; --k) w -= _items[k - 1].Advance;
        return w;
    };
    for (size_t i = 0; i < _items.size(); ++i) {
        const Item& it = _items[i];
        // The newline belongs to neither line. Two in a row give an empty line that still takes up
        // height.
        if (it.Codepoint == '\n' && it.SpriteIndex < 0) {
            _lines.push_back({lineBegin, i, widthOf(lineBegin, i)});
            lineBegin = i + 1;
            x = 0;
            lastSpace = SIZE_MAX;
            continue;
        }
        // With advances of 10 and a limit of 50, "ab cdef" overflows at 'e': the line ends at the
        // space with width 20, and "cde" carries over with x at 30. A space may hang past the
        // edge. Requiring i > lineBegin keeps an item wider than the box from pushing an empty
        // line before it.
        if (x + it.Advance > maxW && i > lineBegin && it.Codepoint != ' ') {
            if (lastSpace != SIZE_MAX && lastSpace > lineBegin) {
                _lines.push_back({lineBegin, lastSpace, widthOf(lineBegin, lastSpace)});
                lineBegin = lastSpace + 1;
            } else {
                _lines.push_back({lineBegin, i, widthOf(lineBegin, i)});
                lineBegin = i;
            }
            x = 0;
            // Counts the items carried over, including the current one, which is why the loop
            // continues without adding it again.
            for (size_t k = lineBegin; k <= i; ++k) x += _items[k].Advance;
            lastSpace = SIZE_MAX;
            for (size_t k = lineBegin; k <= i; ++k)
                if (_items[k].Codepoint == ' ') lastSpace = k;
            continue;
        }
        if (it.Codepoint == ' ') lastSpace = i;
        x += it.Advance;
    }
    // Pushed even for empty text, so there is at least one line and _lines.back() below is valid.
    _lines.push_back({lineBegin, _items.size(), widthOf(lineBegin, _items.size())});

    Lines = static_cast<int>(_lines.size());
    float longest = 0;
    for (const Line& l : _lines) longest = std::max(longest, l.Width);
    const float totalH = lineH * static_cast<float>(Lines);
    Extent = {longest * unit, totalH * unit};
    LastLineWidth = _lines.back().Width * unit;
    const float boxW = box.x / unit, boxH = box.y / unit;
    float y = style.Vertical == VAlign::Top      ? 0
              : style.Vertical == VAlign::Middle ? (boxH - totalH) * 0.5f
                                                 : boxH - totalH;

    for (const Line& l : _lines) {
        float pen = style.Horizontal == HAlign::Left     ? 0
                    : style.Horizontal == HAlign::Center ? (boxW - l.Width) * 0.5f
                                                         : boxW - l.Width;
        // Whole pixels keep glyph edges crisp.
        pen = std::round(pen);
        // Only the drawn position is rounded; y keeps its fraction so errors do not add up. A line
        // height of 10.4 puts tops at 0, 10 and 21.
        const float top = std::round(y);
        for (size_t k = l.Begin; k < l.End; ++k) {
            const Item& it = _items[k];
            if (it.SpriteIndex >= 0) {
                // Not null: the item exists only because the same lookup succeeded earlier in this
                // call.
                const Sprite* s = style.Sprites->Get(it.SpriteIndex);
                const glm::vec2 size = s->PixelSize();
                const float w = spriteH * (size.y > 0 ? size.x / size.y : 1.0f);
                const float sy = top + face->Ascent() - spriteH * 0.92f;
                LaidQuad q;
                q.Min = glm::vec2(pen + spriteH * 0.06f, sy) * unit;
                q.Max = glm::vec2(pen + spriteH * 0.06f + w, sy + spriteH) * unit;
                s->Uv(q.UvMin, q.UvMax);
                q.Color = it.Color;
                q.Texture = s->Texture;
                q.Sprite = true;
                Fill.push_back(q);
            } else if (it.Codepoint != ' ' && it.Codepoint != '\n') {
                const Glyph& g = face->GetGlyph(it.Codepoint);
                // A glyph without width, such as a blank, gets no quad but still moves the pen.
                if (g.W > 0) {
                    LaidQuad q;
                    q.Min = glm::vec2(pen + static_cast<float>(g.X), top + static_cast<float>(g.Y)) * unit;
                    q.Max = q.Min + glm::vec2(static_cast<float>(g.W), static_cast<float>(g.H)) * unit;
                    face->Uv(g, q.UvMin.x, q.UvMin.y, q.UvMax.x, q.UvMax.y);
                    q.Color = it.Color;
                    q.Texture = &face->Atlas();
                    q.Sprite = false;
                    Fill.push_back(q);
                }
                if (outlinePx > 0) {
                    // The outlined variant has its own offsets and size, so its quad is placed
                    // separately rather than grown from the fill's.
                    const Glyph& o = face->GetGlyph(it.Codepoint, outlinePx);
                    if (o.W > 0) {
                        LaidQuad q;
                        q.Min = glm::vec2(pen + static_cast<float>(o.X), top + static_cast<float>(o.Y)) * unit;
                        q.Max = q.Min + glm::vec2(static_cast<float>(o.W), static_cast<float>(o.H)) * unit;
                        face->Uv(o, q.UvMin.x, q.UvMin.y, q.UvMax.x, q.UvMax.y);
                        q.Color = glm::vec4(1, 1, 1, it.Color.a);  // the label sets the outline colour
                        q.Texture = &face->Atlas();
                        q.Sprite = false;
                        Outline.push_back(q);
                    }
                }
            }
            pen += it.Advance;
        }
        // Each line overwrites this and the last one stands. The pen includes trailing spaces,
        // unlike Width, so a typed space moves the caret.
        Caret = glm::vec2(pen, top) * unit;
        y += lineH;
    }
    // Taken after the last glyph request, so growth caused by this build does not make it stale.
    AtlasHeight = face->Atlas().Height;
}

}  // namespace engine
