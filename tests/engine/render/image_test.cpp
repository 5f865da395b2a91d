// The CPU's mip levels: sizes as GL's levels are, and every source pixel counted once in the level
// below, odd edges too.
#include "engine/render/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/common.hpp>
#include <vector>

namespace {

using engine::HalveForMip;

// One channel a pixel, repeated into all four, so a case reads as a small grid of numbers.
std::vector<uint8_t> Grey(const std::vector<int>& values) {
    std::vector<uint8_t> rgba;
    for (int v : values)
        for (int c = 0; c < 4; ++c) rgba.push_back(static_cast<uint8_t>(v));
    return rgba;
}

TEST(HalveForMip, EachPixelIsTheAverageOfThePixelsItCovers) {
    struct Case {
        const char* What;
        glm::ivec2 Size;
        std::vector<int> Pixels;  // rows from the top
        glm::ivec2 Half;
        std::vector<int> Expected;
    };
    const Case cases[] = {
        {"2x2: the four averaged, rounded to nearest", {2, 2}, {0, 255, 1, 2}, {1, 1}, {65}},
        {"4x2: two boxes side by side", {4, 2}, {10, 20, 100, 100, 30, 40, 200, 200}, {2, 1}, {25, 150}},
        {"3x3: one odd square, all nine in it", {3, 3}, {9, 0, 0, 0, 0, 0, 0, 0, 90}, {1, 1}, {11}},
        {"3x1: the last pixel of an odd row is not left out", {3, 1}, {0, 0, 255}, {1, 1}, {85}},
        {"5x2: the odd edge's box is three wide", {5, 2}, {0, 0, 60, 60, 60, 0, 0, 60, 60, 60}, {2, 1}, {0, 60}},
        {"1x4: a one-wide picture halves in height only", {1, 4}, {0, 100, 200, 250}, {1, 2}, {50, 225}},
        {"1x1 stays 1x1", {1, 1}, {77}, {1, 1}, {77}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> in = Grey(c.Pixels);
        std::vector<uint8_t> out{1, 2, 3};  // what was there is replaced
        const glm::ivec2 half = HalveForMip(in.data(), c.Size, out);
        EXPECT_EQ(half, c.Half) << c.What;
        EXPECT_EQ(out, Grey(c.Expected)) << c.What;
    }
}

TEST(HalveForMip, AChainEndsAtOnePixelWithTheLevelsGlCounts) {
    // The sizes of the glyph atlas, the round sprite and the sky gradient.
    for (const glm::ivec2 size : {glm::ivec2(512, 256), glm::ivec2(130, 130), glm::ivec2(1, 128)}) {
        std::vector<uint8_t> level(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4, 200), next;
        glm::ivec2 s = size;
        int levels = 1;
        while (s.x > 1 || s.y > 1) {
            const glm::ivec2 half = HalveForMip(level.data(), s, next);
            EXPECT_EQ(half, glm::max(s / 2, glm::ivec2(1)));
            ASSERT_EQ(next.size(), static_cast<size_t>(half.x) * static_cast<size_t>(half.y) * 4);
            level.swap(next);
            s = half;
            ++levels;
        }
        int expected = 1;
        for (int m = std::max(size.x, size.y); m > 1; m /= 2) ++expected;
        EXPECT_EQ(levels, expected) << size.x << "x" << size.y;
        EXPECT_EQ(level, std::vector<uint8_t>(4, 200)) << "one colour stays that colour";
    }
}

}  // namespace
