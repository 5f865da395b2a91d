#include "engine/ui/font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"

namespace engine {

namespace {

// Font files by name, read once: every face of a file (each size, each outline) opens its handle
// on the same bytes in memory.
std::map<std::string, std::shared_ptr<const std::string>, std::less<>>& FileCache() {
    static std::map<std::string, std::shared_ptr<const std::string>, std::less<>> files;
    return files;
}

// The file's stream: the asset set's fonts/ folder first (the package, on a phone), then the copy
// the build made beside the repository's assets and the system's DejaVu folder, which sets made for
// tests without fonts of their own fall back to. A name with a folder of its own is read as it stands.
SDL_RWops* OpenFontFile(const std::string& file) {
    if (file.empty()) return nullptr;
    if (file.front() == '/') return SDL_RWFromFile(file.c_str(), "rb");
    std::string error;
    if (SDL_RWops* stream = Files::Open("fonts/" + file, error)) return stream;
#ifdef SPINSHOT_FONTS_DIR
    if (SDL_RWops* stream = SDL_RWFromFile((std::string(SPINSHOT_FONTS_DIR) + "/" + file).c_str(), "rb")) return stream;
#endif
    return SDL_RWFromFile(("/usr/share/fonts/truetype/dejavu/" + file).c_str(), "rb");
}

bool EnsureTtf() {
    static bool ok = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        Log::Error("fonts: SDL_ttf does not start: {}", TTF_GetError());
        return false;
    }();
    return ok;
}

// A face's atlas is this wide. It starts a few rows tall and grows downwards as it fills, so a face
// that draws a dozen glyphs (many do: a title's size) never clears a megabyte for them.
int AtlasWidth(int px) { return px <= 48 ? 256 : 512; }
constexpr int kAtlasStartHeight = 32;
constexpr int kPad = 1;  // transparent gap between glyphs, so linear filtering never bleeds

// Faces by font file and size. Looked up by a view of the name, so that finding a face (every
// label that lays itself out does) copies no string.
struct FaceKey {
    std::string File;
    int Px;
};
struct FaceKeyView {
    std::string_view File;
    int Px;
};
struct FaceOrder {
    using is_transparent = void;
    static FaceKeyView View(const FaceKey& k) { return {k.File, k.Px}; }
    static FaceKeyView View(const FaceKeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const FaceKeyView x = View(a), y = View(b);
        return x.File != y.File ? x.File < y.File : x.Px < y.Px;
    }
};

}  // namespace

void Font::Reflect(Reflector& r) {
    r("File", File);
    if (r.IsLoading() && !Bytes(File)) r.Error(r.Pointer() + "/File", "no font file \"" + File + "\"");
}

Font& Font::DefaultBold() {
    static Font f;
    return f;
}

Font& Font::DefaultRegular() {
    static Font f = [] {
        Font r;
        r.File = "DejaVuSans.ttf";
        return r;
    }();
    return f;
}

std::shared_ptr<const std::string> Font::Bytes(const std::string& file) {
    auto& cache = FileCache();
    if (auto it = cache.find(file); it != cache.end()) return it->second;
    auto bytes = std::make_shared<std::string>();
    if (!Files::ReadAll(OpenFontFile(file), *bytes) || bytes->empty()) return nullptr;
    return cache.emplace(file, std::move(bytes)).first->second;
}

FontFace* FontFace::Get(const Font& font, int pixelSize) {
    static std::map<FaceKey, std::unique_ptr<FontFace>, FaceOrder> faces;
    pixelSize = std::clamp(pixelSize, 4, 512);
    auto it = faces.find(FaceKeyView{font.File, pixelSize});
    if (it != faces.end()) return it->second.get();
    std::unique_ptr<FontFace> face(new FontFace());
    if (!EnsureTtf() || !face->Open(font.File, pixelSize)) face.reset();
    // A failure is remembered too.
    return faces.emplace(FaceKey{font.File, pixelSize}, std::move(face)).first->second.get();
}

bool FontFace::Open(const std::string& file, int px) {
    _px = px;
    _bytes = Font::Bytes(file);
    TTF_Font* f = OpenHandle();
    if (!f) {
        Log::Error("fonts: cannot open \"{}\": {}", file, _bytes ? TTF_GetError() : "no such font file");
        return false;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    _fonts.emplace_back(0, f);
    _ascent = static_cast<float>(TTF_FontAscent(f));
    _lineHeight = static_cast<float>(std::max(TTF_FontLineSkip(f), TTF_FontHeight(f)));
    _atlas.Filter = TextureFilter::Linear;
    _atlas.Resize(AtlasWidth(px), kAtlasStartHeight);
    return true;
}

FontFace::~FontFace() {
    if (!TTF_WasInit()) return;
    for (auto& [o, f] : _fonts) TTF_CloseFont(f);
}

_TTF_Font* FontFace::FontFor(int outline) {
    for (auto& [o, f] : _fonts)
        if (o == outline) return f;
    // An outlined glyph comes from its own handle: switching one handle's outline flushes its cache.
    TTF_Font* f = OpenHandle();
    if (!f) return nullptr;
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    TTF_SetFontOutline(f, outline);
    _fonts.emplace_back(outline, f);
    return f;
}

_TTF_Font* FontFace::OpenHandle() const {
    if (!_bytes) return nullptr;
    // The handle reads the bytes in place; they live as long as the face (and the file cache).
    SDL_RWops* stream = SDL_RWFromConstMem(_bytes->data(), static_cast<int>(_bytes->size()));
    return stream ? TTF_OpenFontRW(stream, 1, _px) : nullptr;
}

bool FontFace::Pack(int w, int h, int& x, int& y) {
    if (w + 2 * kPad > 4096 || h + 2 * kPad > 4096) return false;
    for (;;) {
        if (_shelfX + w + kPad > _atlas.Width) {  // next shelf
            _shelfX = kPad;
            _shelfY += _shelfH + kPad;
            _shelfH = 0;
        }
        if (_shelfX + w + kPad <= _atlas.Width && _shelfY + h + kPad <= _atlas.Height) break;
        if (_atlas.Height >= 4096) return false;
        // Grow downwards, keeping what is packed: rows are added below the others, so glyph positions
        // (in pixels) hold and only the UVs follow the size.
        _atlas.Height *= 2;
        _atlas.Pixels.resize(static_cast<size_t>(_atlas.Width) * static_cast<size_t>(_atlas.Height) * 4, 0);
        ++_atlas.Version;
    }
    x = _shelfX;
    y = _shelfY;
    _shelfX += w + kPad;
    _shelfH = std::max(_shelfH, h);
    return true;
}

const Glyph& FontFace::GetGlyph(uint32_t cp, int outline) {
    outline = std::clamp(outline, 0, 32);
    const uint64_t key = (static_cast<uint64_t>(outline) << 32) | cp;
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;
    // Digits come together: a counter showing its first number soon shows all ten, and each new one
    // would otherwise be drawn into the atlas (and allocate) in the middle of play.
    if (cp >= '0' && cp <= '9')
        for (uint32_t digit = '0'; digit <= '9'; ++digit)
            if (digit != cp) Render(digit, outline);
    return Render(cp, outline);
}

const Glyph& FontFace::Render(uint32_t cp, int outline) {
    const uint64_t key = (static_cast<uint64_t>(outline) << 32) | cp;
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;
    Glyph& g = _glyphs[key];
    ++_glyphsDrawn;
    TTF_Font* plain = _fonts.empty() ? nullptr : _fonts.front().second;
    TTF_Font* f = FontFor(outline);
    if (!plain || !f || !TTF_GlyphIsProvided32(plain, cp)) return g;
    int minx, maxx, miny, maxy, advance;
    if (TTF_GlyphMetrics32(plain, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return g;
    g.Present = true;
    g.Advance = static_cast<float>(advance);
    if (cp == ' ' || cp == '\t') return g;

    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, white);
    if (!s) return g;
    // The blended glyph is white with its coverage in alpha; only the alpha is kept, read where the
    // surface's format puts it (no converted copy of the surface).
    SDL_Surface* cell = s->format->BytesPerPixel == 4 && s->format->Amask
                            ? s
                            : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (cell != s) SDL_FreeSurface(s);
    if (!cell) return g;
    const auto* rows = static_cast<const uint8_t*>(cell->pixels);
    const uint32_t amask = cell->format->Amask;
    const int ashift = cell->format->Ashift;
    const auto alpha = [&](int x, int y) {
        uint32_t pixel;
        std::memcpy(&pixel, rows + y * cell->pitch + x * 4, sizeof pixel);
        return static_cast<uint8_t>((pixel & amask) >> ashift);
    };
    // Crop to the inked box: SDL_ttf renders a whole line-height cell.
    int x0 = cell->w, y0 = cell->h, x1 = -1, y1 = -1;
    for (int y = 0; y < cell->h; ++y)
        for (int x = 0; x < cell->w; ++x)
            if (alpha(x, y) > 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 >= x0 && y1 >= y0) {
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        int ax, ay;
        if (Pack(w, h, ax, ay)) {
            for (int y = 0; y < h; ++y) {
                uint8_t* out = &_atlas.Pixels[(static_cast<size_t>(ay + y) * static_cast<size_t>(_atlas.Width) +
                                               static_cast<size_t>(ax)) *
                                              4];
                for (int x = 0; x < w; ++x, out += 4) {
                    out[0] = out[1] = out[2] = 255;
                    out[3] = alpha(x + x0, y + y0);
                }
            }
            ++_atlas.Version;
            // The outlined cell is the plain one grown by the outline on every side.
            g.X = x0 - outline;
            g.Y = y0 - outline;
            g.W = w;
            g.H = h;
            g.AtlasX = ax;
            g.AtlasY = ay;
        }
    }
    SDL_FreeSurface(cell);
    return g;
}

float FontFace::Kerning(uint32_t previous, uint32_t cp) {
    if (_fonts.empty() || !previous) return 0;
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(_fonts.front().second, previous, cp));
}

void FontFace::Uv(const Glyph& g, float& u0, float& v0, float& u1, float& v1) const {
    const float w = static_cast<float>(std::max(1, _atlas.Width)), h = static_cast<float>(std::max(1, _atlas.Height));
    u0 = static_cast<float>(g.AtlasX) / w;
    v0 = static_cast<float>(g.AtlasY) / h;
    u1 = static_cast<float>(g.AtlasX + g.W) / w;
    v1 = static_cast<float>(g.AtlasY + g.H) / h;
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("font files", [] { FileCache().clear(); });
}  // namespace

}  // namespace engine
