/*
 * Checks that a world-space label builds its mesh and material, and rebuilds the mesh only when
 * its text changes. The mesh pointer is fetched once and read again after each change, so the
 * label must keep the same Mesh object.
 */
#include "engine/ui/text_mesh.h"

#include <gtest/gtest.h>

#include "engine/render/components.h"
#include "engine/render/material.h"
#include "ui_fixture.h"

using namespace engine;

TEST_F(UiTest, WorldLabelsBuildACentredMeshOnlyWhenChanged) {
    SceneObject& zone = Obj("ZoneLabel");
    TextMesh& label = zone.AddComponent<TextMesh>();
    label.Size = 2;
    label.SetText("x1.5");
    const Mesh* mesh = label.GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->VertexCount(), 0u);
    // Each glyph quad has four vertices of its own.
    EXPECT_EQ(mesh->VertexCount() % 4, 0u);
    EXPECT_NEAR(mesh->BoundsCenter().x, 0, 0.2f) << "centred on its object";
    EXPECT_NEAR(mesh->BoundsCenter().y, 0, 0.4f);
    float zMax = -1;
    for (const glm::vec3& p : mesh->Positions) zMax = std::max(zMax, p.z);
    EXPECT_GT(zMax, 0.0f) << "the outline sits behind the letters";

    // The test adds no renderer itself, so the label has to bring one.
    auto* renderer = zone.GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->DrawMaterial()->Shader, "transparent");
    EXPECT_NE(renderer->DrawMaterial()->GetTexture(Props::BaseMap), nullptr);

    const uint32_t version = mesh->Version;
    Frame();
    Frame();
    EXPECT_EQ(mesh->Version, version) << "unchanged text is not rebuilt";
    // Writes the field directly, without SetText, so the next frame has to notice the difference.
    label.Content = "x2";
    Frame();
    EXPECT_NE(mesh->Version, version);
    label.SetText("<color=#ff0000>x3</color> <sprite=0> <bogus>");  // no crash; the sprite is text here
    EXPECT_GT(mesh->VertexCount(), 0u);
}
