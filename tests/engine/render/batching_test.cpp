// Which renderers share a draw call: the frame plan, built without GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/render/frame_plan.h"

namespace {

using namespace engine;

// Each test starts from a reset runtime holding one camera at z = -20. The cubes are judged from
// there along +Z, so one at z = 10 is 30 units ahead.
class BatchingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting both here and in TearDown keeps objects and settings from passing between
        // these tests and others in the same process.
        engine::ProcessState::ResetAll();
        auto& o = Runtime::Get().ActiveScene().CreateObject("cam");
        o.GetTransform().SetPosition({0, 0, -20});
        cam = &o.AddComponent<Camera>();
        cam->FarClip = 500;
    }
    void TearDown() override { engine::ProcessState::ResetAll(); }
    MeshRenderer& Cube(Material* m, glm::vec3 p, const char* mesh = "box") {
        auto& o = Runtime::Get().ActiveScene().CreateObject("cube");
        o.GetTransform().SetPosition(p);
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(std::string(mesh));
        r.SetSharedMaterial(m);
        return r;
    }
    Camera* cam = nullptr;
    // WhatSplitsABatch builds this same plan once per case, so Build must drop the earlier result
    // for the counts there to hold.
    FramePlan plan;
};

TEST_F(BatchingTest, IdenticalCubesMakeOneDrawWhateverTheirColour) {
    Material m("lit");
    for (int i = 0; i < 500; ++i) {
        // A grid of 25 columns and 20 rows at half-unit spacing: x runs from 0 * 0.5 - 6 = -6 to
        // 24 * 0.5 - 6 = 6, and y from -5 to 4.5.
        MeshRenderer& r = Cube(&m, {static_cast<float>(i % 25) * 0.5f - 6, static_cast<float>(i / 25) * 0.5f - 5, 10});
        // Voxel pictures: one shared material, a colour each through a property block.
        MaterialPropertyBlock b;
        // Green and blue stay at 0.5, so no block colour can equal the white that the tint count
        // below compares against.
        b.SetColor(Props::BaseColor, {static_cast<float>(i % 7) / 7.0f, 0.5f, 0.5f, 1});
        if (i % 2) r.SetPropertyBlock(b);
    }
    plan.Build(*cam);
    ASSERT_EQ(plan.Batches.size(), 1u);
    EXPECT_EQ(plan.Batches[0].InstanceCount, 500u);
    EXPECT_EQ(plan.Instances.size(), 500u);
    EXPECT_EQ(plan.Triangles, 500u * 12u);
    // Each instance carries its own colour: the blocked half is tinted, the rest shows the material's.
    int tinted = 0;
    // The comparison adds 0 or 1. Only odd i got a block, which makes 250 of the 500.
    for (const auto& inst : plan.Instances) tinted += inst.Color != glm::vec4(1);
    EXPECT_EQ(tinted, 250);
    // Each carries its own place too.
    EXPECT_EQ(plan.Instances[0].Position().z, 10.0f);
    // Sorting makes the check independent of the order in which the plan stores instances.
    // Multiples of 0.5 are exact in a float, so plain equality is enough.
    std::vector<float> xs;
    for (const auto& inst : plan.Instances) xs.push_back(inst.Position().x);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs.front(), -6.0f);
    EXPECT_EQ(xs.back(), 6.0f);
}

TEST_F(BatchingTest, InstanceRowsTransformLikeTheModelMatrix) {
    Material m("lit");
    MeshRenderer& r = Cube(&m, {1, 2, 3});
    r.GetTransform().SetRotation(glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3))));
    // Unequal scales on top of a tilted rotation make swapped rows and columns, or a wrong
    // multiplication order, show up in the results.
    r.GetTransform().SetLocalScale({0.5f, 2, 3});
    plan.Build(*cam);
    ASSERT_EQ(plan.Instances.size(), 1u);
    const glm::mat4& model = r.GetTransform().LocalToWorld();
    const InstanceData& inst = plan.Instances[0];
    // With w = 1 the translation takes part as well. Three rows are enough because the fourth row
    // of an affine matrix is always 0, 0, 0, 1.
    for (const glm::vec4 p : {glm::vec4(0, 0, 0, 1), glm::vec4(0.5f, -0.5f, 0.5f, 1), glm::vec4(-1, 3, 2, 1)}) {
        const glm::vec4 want = model * p;
        const glm::vec3 got(glm::dot(inst.ModelRows[0], p), glm::dot(inst.ModelRows[1], p),
                            glm::dot(inst.ModelRows[2], p));
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_NEAR(got.z, want.z, 1e-5f);
    }
}

TEST_F(BatchingTest, WhatSplitsABatch) {
    engine::Image faceA, faceB;
    Material lit("lit"), unlit("unlit");
    lit.SetTexture(Props::BaseMap, &faceA);
    struct Case {
        const char* What;
        // A plain function pointer accepts only lambdas without captures, so the second material
        // and picture are handed in as arguments.
        void (*Change)(MeshRenderer& second, Material& unlit, engine::Image& faceB);
        size_t Batches;
    };
    const Case cases[] = {
        {"same mesh and material", [](MeshRenderer&, Material&, engine::Image&) {}, 1},
        {"own copy with equal values still batches", [](MeshRenderer& r, Material&, engine::Image&) { r.Material(); },
         1},
        {"own copy with another colour still batches",
         [](MeshRenderer& r, Material&, engine::Image&) {
             r.Material().SetColor(Props::BaseColor, {1, 0, 0, 1});
         },
         1},
        {"another picture",
         [](MeshRenderer& r, Material&, engine::Image& b) { r.Material().SetTexture(Props::BaseMap, &b); }, 2},
        {"a block with another picture",
         [](MeshRenderer& r, Material&, engine::Image& b) {
             MaterialPropertyBlock k;
             k.SetTexture(Props::BaseMap, &b);
             r.SetPropertyBlock(k);
         },
         2},
        {"another shader", [](MeshRenderer& r, Material& u, engine::Image&) { r.SetSharedMaterial(&u); }, 2},
        {"another mesh", [](MeshRenderer& r, Material&, engine::Image&) { r.SetMesh(std::string("sphere")); }, 2},
        {"a disabled renderer is not drawn", [](MeshRenderer& r, Material&, engine::Image&) { r.SetEnabled(false); },
         1},
        {"an inactive object is not drawn",
         [](MeshRenderer& r, Material&, engine::Image&) { r.GetSceneObject().SetActive(false); }, 1},
    };
    for (const Case& c : cases) {
        // Runs again for each case, so the previous case's cubes are gone and cam points at a new
        // camera. The materials and pictures live outside the loop and carry over.
        SetUp();
        std::vector<MeshRenderer*> rs;
        for (int i = 0; i < 6; ++i) rs.push_back(&Cube(&lit, {static_cast<float>(i) * 2 - 5, 0, 0}));
        // The changed cube is the second of six, so the other five must still join across it: a
        // split gives 2 batches, not 3.
        c.Change(*rs[1], unlit, faceB);
        plan.Build(*cam);
        EXPECT_EQ(plan.Batches.size(), c.Batches) << c.What;
        size_t instances = 0;
        for (const auto& b : plan.Batches) instances += b.InstanceCount;
        EXPECT_EQ(instances, plan.Instances.size()) << c.What;
    }
}

TEST_F(BatchingTest, OpaqueBeforeTransparentAndTransparentFarToNear) {
    Material lit("lit"), glass("transparent");
    // The three glass cubes use different meshes, so each keeps its own batch and can be
    // recognised by it. They are created near, far, middle, so creation order cannot pass for the
    // sorted one.
    MeshRenderer& nearGlass = Cube(&glass, {0, 0, 0});
    MeshRenderer& farGlass = Cube(&glass, {0, 0, 30}, "sphere");
    MeshRenderer& midGlass = Cube(&glass, {0, 0, 10}, "quad");
    // At 25 units from the camera this lies between the glass cubes at 20 and 30, yet it must come
    // before all of them.
    Cube(&lit, {2, 0, 5});
    plan.Build(*cam);
    ASSERT_EQ(plan.Batches.size(), 4u);
    EXPECT_EQ(plan.Batches[0].Shader, ShaderKind::Lit);
    EXPECT_EQ(plan.Batches[1].MeshData, farGlass.GetMesh());
    EXPECT_EQ(plan.Batches[2].MeshData, midGlass.GetMesh());
    EXPECT_EQ(plan.Batches[3].MeshData, nearGlass.GetMesh());
}

TEST_F(BatchingTest, OpaqueDrawsNearToFarWithTheSkyLast) {
    engine::Image faceA, faceB;
    // Two pictures keep a and b in separate batches although they share a shader and a mesh.
    Material sky("sky"), a("lit"), b("lit");
    a.SetTexture(Props::BaseMap, &faceA);
    b.SetTexture(Props::BaseMap, &faceB);
    Cube(&sky, {0, 0, 2}, "quad");  // nearer than everything, still drawn after it
    // Gathered far to near: the plan turns each batch around and puts the batch with the nearest
    // cube first.
    for (int i = 0; i < 4; ++i) Cube(&a, {0, 0, 40.0f - static_cast<float>(i) * 5});
    // The nearest b stands at z = 15 and the nearest a at z = 25, so b's batch leads although its
    // cubes were created later.
    for (int i = 0; i < 4; ++i) Cube(&b, {1, 0, 30.0f - static_cast<float>(i) * 5});
    plan.Build(*cam);
    ASSERT_EQ(plan.Batches.size(), 3u);
    EXPECT_EQ(plan.Batches[0].Mat, &b);
    EXPECT_EQ(plan.Batches[1].Mat, &a);
    EXPECT_EQ(plan.Batches[2].Shader, ShaderKind::Sky);
    for (const DrawBatch& batch : plan.Batches) {
        // FirstInstance is the batch's offset into the shared Instances list. Starting at 1
        // compares neighbours within one batch only, and skips the sky's single instance.
        for (uint32_t k = 1; k < batch.InstanceCount; ++k) {
            const float before = plan.Instances[batch.FirstInstance + k - 1].Position().z;
            const float after = plan.Instances[batch.FirstInstance + k].Position().z;
            EXPECT_LT(before, after) << "instance " << k << " of a batch is nearer than the one before it";
        }
    }
}

TEST_F(BatchingTest, ObjectsOutsideTheViewOrOnHiddenLayersAreLeftOut) {
    Material lit("lit");
    Cube(&lit, {0, 0, 10});
    Cube(&lit, {0, 0, -40});   // behind the camera
    Cube(&lit, {0, 0, 600});   // past the far clip
    Cube(&lit, {300, 0, 10});  // far to the side
    MeshRenderer& ui = Cube(&lit, {1, 0, 10});
    ui.GetSceneObject().Layer = 5;
    // Clears bit 5 and leaves the other layers visible. The cube on that layer is well inside the
    // view, so only the mask can remove it.
    cam->CullingMask = ~(1u << 5);
    plan.Build(*cam);
    ASSERT_EQ(plan.Batches.size(), 1u);
    EXPECT_EQ(plan.Batches[0].InstanceCount, 1u);
    // Counts the three cubes outside the view; the one hidden by its layer is not included.
    EXPECT_EQ(plan.Culled, 3u);
}

TEST_F(BatchingTest, SparklesOfOneMaterialShareADraw) {
    Material sparkle("particle"), smoke("particle");
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 3; ++i) {
        auto& o = Runtime::Get().ActiveScene().CreateObject("fx");
        o.GetTransform().SetPosition({static_cast<float>(i), 0, 5});
        auto& ps = o.AddComponent<ParticleSystem>();
        // Both materials have the same shader and untouched values, yet two batches are expected:
        // particles are grouped by material object, unlike meshes, where an equal copy still
        // batches.
        ps.Mat = i < 2 ? &sparkle : &smoke;
        ps.Count = 10;
        ps.Play();
        systems.push_back(&ps);
    }
    plan.Build(*cam);
    ASSERT_EQ(plan.ParticleBatches.size(), 2u);
    // Six vertices per particle: two systems of 10 give 120, and the smoke system alone gives 60.
    // No time passes between Play and Build, so the full Count must be there at once.
    EXPECT_EQ(plan.ParticleBatches[0].VertexCount, 2u * 10u * 6u);
    EXPECT_EQ(plan.ParticleBatches[1].VertexCount, 10u * 6u);
}

}  // namespace
