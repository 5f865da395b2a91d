#pragma once
// A picture in memory (RGBA, 8 bits a channel, rows top to bottom). The renderer uploads it to the
// GPU when first drawn and again whenever Version changes, so code that fills or edits pixels (the
// font atlas, pixel-art pictures) never touches GL.
#include <cstdint>
#include <glm/vec4.hpp>
#include <vector>

namespace engine {

enum class TextureFilter { Nearest, Linear };  // pixel art uses Nearest

struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // Width * Height * 4
    TextureFilter Filter = TextureFilter::Nearest;
    bool Repeat = false;
    uint32_t Version = 1;  // bump after editing Pixels

    void Resize(int w, int h) {
        Width = w;
        Height = h;
        Pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        ++Version;
    }
    void Set(int x, int y, glm::u8vec4 c) {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return;
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 4;
        Pixels[i] = c.r; Pixels[i + 1] = c.g; Pixels[i + 2] = c.b; Pixels[i + 3] = c.a;
    }
};

}  // namespace engine
