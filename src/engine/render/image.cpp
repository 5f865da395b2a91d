#include "engine/render/image.h"

#include <algorithm>
#include <glm/common.hpp>

namespace engine {

namespace {
glm::u8vec4 ToBytes(const glm::vec4& c) {
    glm::vec4 v = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
    return {static_cast<uint8_t>(v.r), static_cast<uint8_t>(v.g), static_cast<uint8_t>(v.b), static_cast<uint8_t>(v.a)};
}
}  // namespace

Image MakeVerticalGradient(const glm::vec4& top, const glm::vec4& bottom, int height, const glm::vec4* middle) {
    Image img;
    img.Resize(1, std::max(height, 2));
    img.Filter = TextureFilter::Linear;
    for (int y = 0; y < img.Height; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(img.Height - 1);
        glm::vec4 c;
        if (middle) {
            // Smooth in and out of the middle colour, which sits a little below the centre like a horizon.
            const float m = 0.6f;
            if (t < m) {
                float k = t / m;
                c = glm::mix(top, *middle, k * k * (3 - 2 * k));
            } else {
                float k = (t - m) / (1 - m);
                c = glm::mix(*middle, bottom, k * k * (3 - 2 * k));
            }
        } else {
            c = glm::mix(top, bottom, t);
        }
        img.Set(0, y, ToBytes(c));
    }
    return img;
}

Image MakeSolidImage(const glm::vec4& color, int width, int height) {
    Image img;
    img.Resize(std::max(width, 1), std::max(height, 1));
    const glm::u8vec4 c = ToBytes(color);
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) img.Set(x, y, c);
    return img;
}

}  // namespace engine
