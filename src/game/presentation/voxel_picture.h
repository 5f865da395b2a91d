#pragma once
// Pictures made of voxels: every Voxel is a small cube of one colour, and a CubeImage lists the
// voxels of one picture in picture order (row by row from the top left).
//
// All the voxels of a picture share one material and one mesh; each shows its own colour through a
// property block ("_BaseColor"), so a whole picture still draws in one instanced batch. A voxel has
// two looks: its colour (NormalRender) and an outline-only shell (OutlineRenderer). CubeImage.Prepare
// shows the first voxels in colour and the rest as outlines: a picture that fills in as the player
// earns it. Nothing here touches the world of entities; the scene binds Prepare where it needs it.
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/render/components.h"

namespace game {

class Voxel final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(Voxel)

    glm::vec4 Color{1, 1, 1, 1};
    engine::Ref<engine::MeshRenderer> NormalRender;     // the coloured cube
    engine::Ref<engine::MeshRenderer> OutlineRenderer;  // the outline-only look

    void Reflect(engine::Reflector& r) override;
    // Puts Color on NormalRender.
    void Start() override;
    // Puts Color on NormalRender through a property block ("_BaseColor"); the shared material stays
    // untouched.
    void ApplyColor();
};

class CubeImage final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(CubeImage)

    std::vector<engine::Ref<Voxel>> Picture;  // in picture order
    int Width = 0;                            // voxels across; informative only
    int Height = 0;                           // voxels down; informative only

    void Reflect(engine::Reflector& r) override;
    // The first `startNumber` voxels in colour, the rest as outlines; every voxel's object active.
    // 0 (or less) shows the whole picture as outlines, the voxel count or more all of it in colour.
    void Prepare(int startNumber);
    // Puts each voxel's colour on it again, in picture order (after a designer edited the colours).
    void UpdateRendering();
};

}  // namespace game
