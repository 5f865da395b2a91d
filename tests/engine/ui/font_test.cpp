#include "engine/ui/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace engine;

namespace {

std::vector<uint8_t> CellAlpha(const FontFace& face, const Glyph& g) {
    std::vector<uint8_t> alpha;
    for (int y = 0; y < g.H; ++y)
        for (int x = 0; x < g.W; ++x) alpha.push_back(face.Atlas().Get(g.AtlasX + x, g.AtlasY + y).a);
    return alpha;
}

}  // namespace

// A face's atlas starts small and grows as glyphs come: what was packed before a growth keeps its
// place and its pixels, plain and outlined alike, and the atlas says it changed.
TEST(FontFace, AGrowingAtlasKeepsTheGlyphsPackedBeforeIt) {
    FontFace* face = FontFace::Get(Font::DefaultBold(), 151);  // a size no other test uses
    ASSERT_NE(face, nullptr) << "the bundled font must open";
    const Glyph first = face->GetGlyph('W');
    const Glyph outlined = face->GetGlyph('W', 7);
    ASSERT_GT(first.W, 0);
    ASSERT_GT(outlined.W, first.W) << "the outline grows the cell";
    const std::vector<uint8_t> plainPixels = CellAlpha(*face, first), outlinedPixels = CellAlpha(*face, outlined);
    const int height = face->Atlas().Height;
    const auto version = face->Atlas().Version;

    for (uint32_t cp = 'A'; cp <= 'Z'; ++cp) face->GetGlyph(cp, 7);
    ASSERT_GT(face->Atlas().Height, height) << "the atlas grew";
    EXPECT_GT(face->Atlas().Version, version);
    EXPECT_EQ(face->Atlas().Pixels.size(), static_cast<size_t>(face->Atlas().Width * face->Atlas().Height) * 4);

    const Glyph& again = face->GetGlyph('W');
    EXPECT_EQ(again.AtlasX, first.AtlasX);
    EXPECT_EQ(again.AtlasY, first.AtlasY);
    EXPECT_EQ(CellAlpha(*face, again), plainPixels);
    EXPECT_EQ(CellAlpha(*face, face->GetGlyph('W', 7)), outlinedPixels);
    // A clear gap around every cell, so linear filtering never bleeds a neighbour in.
    EXPECT_EQ(face->Atlas().Get(first.AtlasX - 1, first.AtlasY).a, 0);
    EXPECT_EQ(face->Atlas().Get(first.AtlasX + first.W, first.AtlasY).a, 0);
}
