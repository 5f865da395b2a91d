#include "game/presentation/voxel_picture.h"

namespace game {

namespace {
// Looked up once for the whole class, as the built-in shaders fix its id.
const int kBaseColor = engine::Props::BaseColor;
}  // namespace

void Voxel::Reflect(engine::Reflector& r) {
    r("Color", Color);
    r("NormalRender", NormalRender);
    r("OutlineRenderer", OutlineRenderer);
}

void Voxel::Start() { ApplyColor(); }

void Voxel::ApplyColor() {
    engine::MeshRenderer* renderer = NormalRender.Get();
    if (!renderer) return;
    engine::MaterialPropertyBlock block;
    block.SetColor(kBaseColor, Color);
    renderer->SetPropertyBlock(block);
}

void CubeImage::Reflect(engine::Reflector& r) {
    r("Picture", Picture);
    r("Width", Width);
    r("Height", Height);
}

void CubeImage::Prepare(int startNumber) {
    for (size_t i = 0; i < Picture.size(); ++i) {
        Voxel* voxel = Picture[i].Get();
        if (!voxel) continue;
        // Compared in 64 bits: a negative number counts as 0 and never wraps.
        const bool coloured = static_cast<long long>(i) < static_cast<long long>(startNumber);
        if (engine::MeshRenderer* normal = voxel->NormalRender.Get()) normal->SetEnabled(coloured);
        if (engine::MeshRenderer* outline = voxel->OutlineRenderer.Get()) outline->SetEnabled(!coloured);
        voxel->GetSceneObject().SetActive(true);
    }
}

void CubeImage::UpdateRendering() {
    for (const auto& voxel : Picture)
        if (voxel) voxel->ApplyColor();
}

}  // namespace game
