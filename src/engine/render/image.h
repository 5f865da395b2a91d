#pragma once
// A picture in memory (RGBA, 8 bits a channel, rows top to bottom). The renderer uploads it to the
// GPU when first drawn and again whenever Version changes, so code that fills or edits pixels (the
// font atlas, pixel-art pictures) never touches GL.
#include <atomic>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace engine {

enum class TextureFilter { Nearest, Linear };  // pixel art uses Nearest; Linear also builds mipmaps

struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // Width * Height * 4
    TextureFilter Filter = TextureFilter::Nearest;
    bool Repeat = false;
    uint32_t Version = 1;  // bump after editing Pixels

    Image() = default;
    // A copy is a different picture to the GPU cache, even when it lands on a freed address.
    Image(const Image& o)
        : Width(o.Width), Height(o.Height), Pixels(o.Pixels), Filter(o.Filter), Repeat(o.Repeat), Version(o.Version) {}
    Image& operator=(const Image& o) {
        if (this != &o) {
            Width = o.Width;
            Height = o.Height;
            Pixels = o.Pixels;
            Filter = o.Filter;
            Repeat = o.Repeat;
            ++Version;
            _uid = NextUid();
        }
        return *this;
    }

    Image(Image&&) noexcept = default;
    Image& operator=(Image&&) noexcept = default;

    void Resize(int w, int h) {
        Width = w;
        Height = h;
        Pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        ++Version;
    }
    void Set(int x, int y, glm::u8vec4 c) {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return;
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 4;
        Pixels[i] = c.r;
        Pixels[i + 1] = c.g;
        Pixels[i + 2] = c.b;
        Pixels[i + 3] = c.a;
    }
    glm::u8vec4 Get(int x, int y) const {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return {0, 0, 0, 0};
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 4;
        return {Pixels[i], Pixels[i + 1], Pixels[i + 2], Pixels[i + 3]};
    }
    bool Valid() const {
        return Width > 0 && Height > 0 && Pixels.size() == static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4;
    }

    // Identity for caches keyed by address: unique per Image object for the life of the process.
    uint64_t Uid() const { return _uid; }

private:
    static uint64_t NextUid() {
        static std::atomic<uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    uint64_t _uid = NextUid();
};

// Anything a material can take its "_BaseMap" from by asset name: pixel-art pictures, generated sky
// gradients. Asset types implement it beside engine::Asset; the asset resolver is asked for
// typeid(ImageSource) and should answer with any asset that implements it.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual const Image* GetImage() const = 0;
};

// The next level of a mip chain below `pixels` (RGBA, `size` pixels): half the size each way, rounded
// down and never below 1 as GL's levels are; each pixel the average of the two or three pixels each way
// it covers (three along an odd edge, so no source pixel is left out). Straight averages, as the
// driver's own generation makes them. Returns the new size; `out` is resized to fit.
glm::ivec2 HalveForMip(const uint8_t* pixels, glm::ivec2 size, std::vector<uint8_t>& out);

// A vertical gradient from `top` to `bottom` (colours in 0..1), linear filtered: skies and backdrops.
Image MakeVerticalGradient(const glm::vec4& top, const glm::vec4& bottom, int height = 64,
                           const glm::vec4* middle = nullptr);
// A size x size round spot, linear filtered: `inner` at the centre easing into `outer` over the outer
// `fade` share of the radius (1: from the very centre), and `outer` on the rim pixels and in the
// corners, so a quad drawn with it shows no edge. Soft shadows, glows and light pools.
Image MakeRadialGradient(const glm::vec4& inner, const glm::vec4& outer, float fade = 1, int size = 64);
// A width x height picture of one colour.
Image MakeSolidImage(const glm::vec4& color, int width = 1, int height = 1);

}  // namespace engine
