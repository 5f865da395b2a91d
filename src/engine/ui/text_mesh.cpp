/*
 * Draws a text label as a mesh in the world. Awake finds or adds a MeshRenderer and gives it a
 * mesh that this component keeps filling. Rebuild compares the fields with the values of the last
 * build and, on a difference, lays the text out in ems and writes scaled quads into that mesh.
 */
#include "engine/ui/text_mesh.h"

#include "engine/render/components.h"
#include "engine/render/material.h"

namespace engine {

TextMesh::~TextMesh() = default;

void TextMesh::Reflect(Reflector& r) {
    r("Content", Content);
    r("Font", FontAsset);
    r("Size", Size);
    r("Color", Color);
    r("Horizontal", Horizontal);
    r("Vertical", Vertical);
    r("RichText", RichText);
    r("OutlineWidth", OutlineWidth);
    r("OutlineColor", OutlineColor);
    // Written as a negated comparison so that NaN is refused too.
    if (r.IsLoading() && !(Size > 0)) r.Error(r.Pointer() + "/Size", "must be greater than 0");
}

void TextMesh::Awake() {
    MeshRenderer* mr = GetSceneObject().GetComponent<MeshRenderer>();
    if (!mr) mr = &GetSceneObject().AddComponent<MeshRenderer>();
    _renderer = mr;
    _mesh = std::make_shared<Mesh>();
    _mesh->Name = "text:" + GetSceneObject().Name;
    mr->SetMesh(_mesh);
    mr->Material().Shader = "transparent";
    // Builds at once, picking up any text set before Awake, when Rebuild could only return early.
    Rebuild();
}

void TextMesh::Rebuild() {
    MeshRenderer* mr = _renderer.Get();
    if (!mr || !_mesh) return;
    // The starting _builtSize of -1 matches no valid Size, so the first call builds. The atlas
    // height is compared because growth caused by other labels makes these UVs stale.
    const bool same = _builtContent == Content && _builtSize == Size && _builtOutline == OutlineWidth &&
                      _builtColor == Color && _builtOutlineColor == OutlineColor && _builtH == Horizontal &&
                      _builtV == Vertical && _builtFont == FontAsset && _builtRich == RichText &&
                      !(_layout.Atlas && _layout.Atlas->Height != _builtAtlasHeight);
    if (same) return;

    // Laid out in ems at a fixed raster size; a box of zero size centres the text on the origin.
    TextStyle style;
    style.FontFile = FontAsset;
    style.Size = 1;
    style.Color = Color;
    style.Horizontal = Horizontal;
    style.Vertical = Vertical;
    style.Rich = RichText;
    style.Outline = OutlineWidth;
    // At size 1 the glyphs are drawn at 64 pixels whatever the world size, which is applied per
    // vertex below. An outline of 0.06 becomes 3.84, rounded to 4 pixels.
    style.PixelsPerUnit = static_cast<float>(PixelsPerEm);
    _layout.Build(Content, style, {0, 0});

    Mesh& m = *_mesh;
    m.Clear();
    const glm::vec3 n(0, 0, -1);
    auto quad = [&](const LaidQuad& q, const glm::vec4& color, float z) {
        // Layout y runs down, the world's up.
        const glm::vec2 a = q.Min * Size, b = q.Max * Size;
        const uint32_t i0 = m.AddVertex({a.x, -a.y, z}, n, {q.UvMin.x, q.UvMin.y}, color);
        const uint32_t i1 = m.AddVertex({b.x, -a.y, z}, n, {q.UvMax.x, q.UvMin.y}, color);
        const uint32_t i2 = m.AddVertex({b.x, -b.y, z}, n, {q.UvMax.x, q.UvMax.y}, color);
        const uint32_t i3 = m.AddVertex({a.x, -b.y, z}, n, {q.UvMin.x, q.UvMax.y}, color);
        m.AddTriangle(i0, i1, i2);
        m.AddTriangle(i0, i2, i3);
    };
    // The outline sits a hair behind the letters, so depth never hides a letter behind its outline.
    const float behind = Size * 0.002f;
    // The layout's outline colour is white with the text's alpha, so the outline fades along with
    // its letters.
    if (OutlineWidth > 0)
        for (const LaidQuad& q : _layout.Outline) quad(q, OutlineColor * glm::vec4(1, 1, 1, q.Color.a), behind);
    // Skipped sprites leave a gap, since the layout has already advanced past them.
    for (const LaidQuad& q : _layout.Fill)
        if (!q.Sprite) quad(q, q.Color, 0);
    m.RecalculateBounds();
    ++m.Version;
    if (_layout.Atlas) mr->Material().SetTexture(Props::BaseMap, _layout.Atlas);

    _builtContent = Content;
    _builtSize = Size;
    _builtOutline = OutlineWidth;
    _builtColor = Color;
    _builtOutlineColor = OutlineColor;
    _builtH = Horizontal;
    _builtV = Vertical;
    _builtFont = FontAsset;
    _builtRich = RichText;
    // Read after Build, so glyphs this text added do not trigger another rebuild next frame.
    _builtAtlasHeight = _layout.Atlas ? _layout.Atlas->Height : 0;
}

}  // namespace engine
