/*
 * Computes RGBA pixels on the CPU: the next smaller level of a mip chain, and gradients and plain
 * fills made from float colours. The makers share one path: give the picture a size with a lower
 * bound, work out colours as floats, and round them to bytes on the way in. HalveForMip works on
 * raw bytes instead and makes one level a call, so its output can serve as the input of the next
 * call.
 */
#include "engine/render/image.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

namespace engine {

namespace {
// The cast cuts off the fraction, so adding 0.5 first rounds to nearest: 0.5 becomes 127.5 + 0.5 =
// 128, and 1 becomes 255.5, cut to 255. The clamp keeps colours beyond 0..1 from overflowing a
// byte.
glm::u8vec4 ToBytes(const glm::vec4& c) {
    glm::vec4 v = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
    return {static_cast<uint8_t>(v.r), static_cast<uint8_t>(v.g), static_cast<uint8_t>(v.b), static_cast<uint8_t>(v.a)};
}
}  // namespace

// `pixels` must not point into `out`: the resize may move that memory, and rows are written while
// the source is still being read. A 1 x 1 input gives 1 x 1 again, so the caller has to end the
// chain itself.
glm::ivec2 HalveForMip(const uint8_t* pixels, glm::ivec2 size, std::vector<uint8_t>& out) {
    const glm::ivec2 half = glm::max(size / 2, glm::ivec2(1));
    out.resize(static_cast<size_t>(half.x) * static_cast<size_t>(half.y) * 4);
    const size_t rowBytes = static_cast<size_t>(size.x) * 4;
    uint8_t* to = out.data();
    for (int y = 0; y < half.y; ++y) {
        // Integer division shares the source rows out without gaps or overlap: 5 rows into 2 gives
        // rows 0-1, then rows 2-4. Columns are shared out the same way.
        const int y0 = y * size.y / half.y, y1 = std::max((y + 1) * size.y / half.y, y0 + 1);
        for (int x = 0; x < half.x; ++x) {
            const int x0 = x * size.x / half.x, x1 = std::max((x + 1) * size.x / half.x, x0 + 1);
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* from = pixels + static_cast<size_t>(sy) * rowBytes + static_cast<size_t>(x0) * 4;
                for (int sx = x0; sx < x1; ++sx, from += 4)
                    for (int c = 0; c < 4; ++c) sum[c] += from[c];
            }
            const auto count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) /
            // 4 = 3.
            for (int c = 0; c < 4; ++c) *to++ = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return half;
}

Image MakeVerticalGradient(const glm::vec4& top, const glm::vec4& bottom, int height, const glm::vec4* middle) {
    Image img;
    img.Resize(1, std::max(height, 2));
    img.Filter = TextureFilter::Linear;
    for (int y = 0; y < img.Height; ++y) {
        // Runs from exactly 0 on the first row to exactly 1 on the last; the minimum height of 2
        // keeps the divisor above zero.
        const float t = static_cast<float>(y) / static_cast<float>(img.Height - 1);
        glm::vec4 c;
        if (middle) {
            // Smooth in and out of the middle colour, which sits a little below the centre like a horizon.
            const float m = 0.6f;
            if (t < m) {
                // The easing curve is flat at both ends, so the two halves meet at the middle
                // colour without a crease. At t = 0.3, k is 0.5 and the mix is half and half.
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

Image MakeRadialGradient(const glm::vec4& inner, const glm::vec4& outer, float fade, int size) {
    Image img;
    img.Resize(std::max(size, 4), std::max(size, 4));
    img.Filter = TextureFilter::Linear;
    // Radius 1 falls on the centres of the rim pixels: the picture's edge is all `outer`, and clamped
    // sampling carries it beyond.
    const float half = static_cast<float>(img.Width) * 0.5f, rim = half - 0.5f;
    // The share of the radius that stays pure `inner`. The lower limit on `fade` keeps 1 - start,
    // a divisor below, from reaching zero.
    const float start = 1 - std::clamp(fade, 0.001f, 1.0f);
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            // Measured between pixel centres: at size 64, half is 32 and rim 31.5, so column 0 is
            // at least 31.5 / 31.5 = 1 away. With a fade of 0.25, start is 0.75, and r = 0.875
            // gives k = 0.5, an even mix.
            const float r = std::hypot(static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half) / rim;
            const float k = std::clamp((r - start) / (1 - start), 0.0f, 1.0f);
            img.Set(x, y, ToBytes(glm::mix(inner, outer, k * k * (3 - 2 * k))));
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
