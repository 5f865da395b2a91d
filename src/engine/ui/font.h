#pragma once
// Fonts: SDL2_ttf rasterises glyphs into one atlas Image per font file and pixel size, each glyph
// once, the first time it is needed (plain and outlined variants share the atlas, so a label with an
// outline is still one texture). Layout is ours (rich_text.h); SDL2_ttf only supplies bitmaps and
// metrics. Works without a window: headless layout uses the same metrics as the screen.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/render/image.h"

struct _TTF_Font;

namespace engine {

// Asset type "Font": a TrueType file in the fonts folder.
class Font : public Asset {
public:
    std::string File = "DejaVuSans-Bold.ttf";
    void Reflect(Reflector& r) override;

    // The bold face labels use when they name no font.
    static Font& DefaultBold();
    static Font& DefaultRegular();
    // The font file's bytes, read once through the asset set's fonts/ folder (then the build's copy
    // and the system's DejaVu folder); nullptr when none has it.
    static std::shared_ptr<const std::string> Bytes(const std::string& file);
};

struct Glyph {
    bool Present = false;  // false: the font has no such glyph (drawn as nothing)
    float Advance = 0;     // pixels
    // Cell relative to the pen at the top of the line (y down), in pixels; empty glyphs have Size 0.
    int X = 0, Y = 0, W = 0, H = 0;
    int AtlasX = 0, AtlasY = 0;  // top-left in the atlas
};

class FontFace {
public:
    // One face per file and pixel size, kept for the life of the process. nullptr when the file
    // cannot be opened (logged once).
    static FontFace* Get(const Font& font, int pixelSize);

    int PixelSize() const { return _px; }
    float Ascent() const { return _ascent; }
    float LineHeight() const { return _lineHeight; }
    // `outline` pixels of outline around the glyph (0: the glyph itself). The first digit asked
    // for draws all ten.
    const Glyph& GetGlyph(uint32_t codepoint, int outline = 0);
    float Kerning(uint32_t previous, uint32_t codepoint);
    const Image& Atlas() const { return _atlas; }
    // Atlas UVs of a glyph's cell.
    void Uv(const Glyph& g, float& u0, float& v0, float& u1, float& v1) const;
    // Glyphs made so far by every face of the process, each once (drawn into its atlas, or found to
    // have no ink): what a piece of work cost in glyphs, for budgets that come out the same on every
    // machine.
    static uint64_t GlyphsDrawn() { return _glyphsDrawn; }

    ~FontFace();

private:
    FontFace() = default;
    bool Open(const std::string& file, int px);
    _TTF_Font* OpenHandle() const;
    _TTF_Font* FontFor(int outline);
    // Draws one glyph into the atlas, once (the next call finds it).
    const Glyph& Render(uint32_t codepoint, int outline);
    bool Pack(int w, int h, int& x, int& y);

    std::shared_ptr<const std::string> _bytes;
    int _px = 0;
    float _ascent = 0, _lineHeight = 0;
    static inline uint64_t _glyphsDrawn = 0;
    std::vector<std::pair<int, _TTF_Font*>> _fonts;  // by outline width
    std::unordered_map<uint64_t, Glyph> _glyphs;
    Image _atlas;
    int _shelfX = 1, _shelfY = 1, _shelfH = 0;
};

}  // namespace engine
