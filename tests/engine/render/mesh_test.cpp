// The built-in meshes: well formed, faces wound outward, sized as documented; merging and editing.
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace {

using engine::Mesh;

// Every triangle's winding agrees with its vertex normals (outward), and the mesh is closed enough
// that no triangle is degenerate.
void ExpectOutward(const Mesh& m, const std::string& name) {
    int bad = 0;
    // Written as i + 2 < size because size - 2 would wrap round to a huge number for an empty
    // mesh.
    for (size_t i = 0; i + 2 < m.Indices.size(); i += 3) {
        const uint32_t a = m.Indices[i], b = m.Indices[i + 1], c = m.Indices[i + 2];
        // The cross product points to the side from which the triangle counts as its front. With a
        // = (0,0,0), b = (0,1,0) and c = (1,0,0) it is (0,0,-1), which agrees with a normal facing
        // -Z.
        const glm::vec3 n = glm::cross(m.Positions[b] - m.Positions[a], m.Positions[c] - m.Positions[a]);
        const glm::vec3 avg = m.Normals[a] + m.Normals[b] + m.Normals[c];
        // Zero counts as bad too: a triangle without area has a zero cross product, so this one
        // test finds both wrong winding and degenerate triangles.
        if (glm::dot(n, avg) <= 0) ++bad;
    }
    EXPECT_EQ(bad, 0) << name << ": triangles wound against their normals";
}

TEST(MeshTest, BuiltInMeshesAreWellFormedAndSized) {
    struct Case {
        const char* Name;
        // The corners of the tightest box round the mesh's vertices.
        glm::vec3 Min, Max;
    };
    const Case cases[] = {
        {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"bevel_box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"cylinder_open", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"tube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
        {"backdrop", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
        {"plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
        {"coin", {-0.5f, -0.5f, -0.06f}, {0.5f, 0.5f, 0.06f}},
        {"ring", {-0.58f, -0.58f, -0.08f}, {0.58f, 0.58f, 0.08f}},
        {"gate", {-1, 0, -0.08f}, {1, 2, 0.08f}},
    };
    for (const Case& c : cases) {
        const Mesh* m = engine::Meshes::Get(c.Name);
        ASSERT_NE(m, nullptr) << c.Name;
        EXPECT_EQ(m->Validate(), "") << c.Name;
        EXPECT_GT(m->TriangleCount(), 0u) << c.Name;
        // Starts inside out, so the first vertex sets both corners.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const auto& p : m->Positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        for (int k = 0; k < 3; ++k) {
            // The tolerance leaves room for round meshes, whose vertices need not land exactly on
            // the outermost point of the curve.
            EXPECT_NEAR(lo[k], c.Min[k], 0.01f) << c.Name << " axis " << k;
            EXPECT_NEAR(hi[k], c.Max[k], 0.01f) << c.Name << " axis " << k;
        }
        for (const auto& p : m->Positions)
            EXPECT_LE(glm::length(p - m->BoundsCenter()), m->BoundsRadius() + 1e-4f) << c.Name;
        for (const auto& n : m->Normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-3f) << c.Name;
        ExpectOutward(*m, c.Name);
    }
    // An unknown name gives null and is not treated as a failure, so callers have to check.
    EXPECT_EQ(engine::Meshes::Get("no such mesh"), nullptr);
    EXPECT_EQ(engine::Meshes::Get("box"), engine::Meshes::Get("box")) << "built once, shared";
}

// The sky reads its gradient at the backdrop's vertices, so the backdrop must map the picture as the
// plain quad does (u across, v from 0 at the top) and have rows enough to follow a three-colour sky.
TEST(MeshTest, BackdropMapsThePictureLikeTheQuadInManyRows) {
    const Mesh& backdrop = *engine::Meshes::Get("backdrop");
    std::vector<float> rows;
    for (size_t i = 0; i < backdrop.VertexCount(); ++i) {
        const glm::vec3& p = backdrop.Positions[i];
        EXPECT_NEAR(backdrop.Uvs[i].x, p.x + 0.5f, 1e-5f) << i;
        EXPECT_NEAR(backdrop.Uvs[i].y, 0.5f - p.y, 1e-5f) << i;
        // Collects each height once, so `rows` ends up holding the distinct rows of vertices
        // however many columns there are.
        if (std::find(rows.begin(), rows.end(), p.y) == rows.end()) rows.push_back(p.y);
    }
    // Seventeen rows of vertices make sixteen bands, between which the colours read at the
    // vertices are blended.
    EXPECT_GE(rows.size(), 17u);
    const Mesh& quad = *engine::Meshes::Get("quad");
    for (size_t i = 0; i < quad.VertexCount(); ++i) {
        EXPECT_NEAR(quad.Uvs[i].x, quad.Positions[i].x + 0.5f, 1e-5f);
        EXPECT_NEAR(quad.Uvs[i].y, 0.5f - quad.Positions[i].y, 1e-5f);
    }
}

TEST(MeshTest, BoxFacesEachShowTheWholePictureUpright) {
    const Mesh& box = *engine::Meshes::Get("box");
    // Four vertices for each of six faces: corners are not shared, as each face needs its own
    // normal and its own picture coordinates. The loops below rely on the faces lying one after
    // another in groups of four.
    ASSERT_EQ(box.VertexCount(), 24u);
    for (size_t face = 0; face < 6; ++face) {
        // Starts at the opposite ends of the 0 to 1 range, so `lo` reaches 0 and `hi` reaches 1
        // only if the face's vertices really get there.
        glm::vec2 lo(1), hi(0);
        float topV = 1, topY = -1;
        for (size_t i = face * 4; i < face * 4 + 4; ++i) {
            lo = glm::min(lo, box.Uvs[i]);
            hi = glm::max(hi, box.Uvs[i]);
            // On the side faces the picture's top row (v = 0) is at the top (+Y).
            if (box.Normals[i].y == 0 && box.Positions[i].y > topY) {
                topY = box.Positions[i].y;
                topV = box.Uvs[i].y;
            }
        }
        EXPECT_EQ(lo, glm::vec2(0)) << "face " << face;
        EXPECT_EQ(hi, glm::vec2(1)) << "face " << face;
        // The top and bottom faces have no upright direction, so only the four sides are checked.
        if (box.Normals[face * 4].y == 0) {
            EXPECT_EQ(topV, 0.0f) << "face " << face;
        }
    }
    // The face towards a camera looking along +Z: u grows to the right (+X).
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(box.Normals[i], glm::vec3(0, 0, -1));
        EXPECT_EQ(box.Uvs[i].x, box.Positions[i].x > 0 ? 1.0f : 0.0f);
    }
}

TEST(MeshTest, MergePlacesPartsAndKeepsFacesOutward) {
    const Mesh& box = *engine::Meshes::Get("box");
    const Mesh::Part parts[] = {
        {&box, glm::translate(glm::mat4(1), glm::vec3(10, 0, 0))},
        {&box, glm::scale(glm::mat4(1), glm::vec3(-2, 1, 1))},  // mirrored
        {&box, glm::scale(glm::mat4(1), glm::vec3(1, 1, 0))},   // flattened
        {nullptr, glm::mat4(1)},
    };
    // The null part is skipped, while the flattened one keeps all its vertices and triangles,
    // which makes three boxes. The mirrored part needs its triangles turned round, since a
    // negative scale on one axis reverses their winding.
    Mesh merged = Mesh::Merge(parts);
    EXPECT_EQ(merged.Validate(), "");
    EXPECT_EQ(merged.VertexCount(), 3 * box.VertexCount());
    EXPECT_EQ(merged.TriangleCount(), 3 * box.TriangleCount());
    // The first vertex of the box is at x = -0.5, and the first part moves it by 10.
    EXPECT_NEAR(merged.Positions[0].x, 9.5f, 1e-5f);
    // Scaling an axis to 0 leaves a matrix without an inverse, yet the normals of the flattened
    // part must still have length 1.
    for (const auto& n : merged.Normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    // Leaves out the flattened part, whose side faces have shrunk to triangles without area and
    // would be counted as bad.
    Mesh firstTwo = Mesh::Merge(std::span(parts, 2));
    ExpectOutward(firstTwo, "merged");
    for (const auto& p : merged.Positions)
        EXPECT_LE(glm::length(p - merged.BoundsCenter()), merged.BoundsRadius() + 1e-4f);
}

TEST(MeshTest, EditsAndCopiesAreNewVersionsForTheGpu) {
    Mesh m;
    const uint32_t v0 = m.Version;
    m.AddVertex({0, 0, 0}, {0, 0, -1}, {0, 0});
    m.AddVertex({1, 0, 0}, {0, 0, -1}, {1, 0});
    m.AddVertex({0, 1, 0}, {0, 0, -1}, {0, 1});
    m.AddTriangle(0, 1, 2);
    m.Clear();
    // The mesh is as empty as it was at the start, but the version must still differ, because it
    // counts edits and does not compare contents.
    EXPECT_NE(m.Version, v0);
    Mesh copy(*engine::Meshes::Get("quad"));
    // A copy is a mesh of its own, so it needs its own identity even while its contents are equal.
    EXPECT_NE(copy.Uid(), engine::Meshes::Get("quad")->Uid());
    // Three indices are added so that the list still makes whole triangles, and index 99, beyond
    // the quad's vertices, is the only mistake to find.
    copy.Indices.push_back(99);
    copy.Indices.push_back(0);
    copy.Indices.push_back(1);
    EXPECT_NE(copy.Validate().find("out of range"), std::string::npos);
}

}  // namespace
