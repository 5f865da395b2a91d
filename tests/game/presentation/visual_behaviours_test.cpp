// The small visual behaviours designers put on scene objects: voxels and voxel pictures, the
// wobble, and the push given to a rigid body and taken back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/physics_module.h"
#include "engine/render/components.h"
#include "game/presentation/voxel_picture.h"
#include "game/presentation/wobble.h"

namespace game {
namespace {

void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(dt);
}

class VoxelPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        engine::Scene& scene = engine::Runtime::Get().ActiveScene();
        engine::SceneObject& root = scene.CreateObject("Picture");
        Image = &root.AddComponent<CubeImage>();
        Image->Width = 2;
        Image->Height = 2;
        const glm::vec4 colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
        for (const glm::vec4& colour : colours) {
            engine::SceneObject& voxel = scene.CreateObject("Voxel", &root.GetTransform());
            voxel.SetActive(false);  // pictures may be laid out hidden; Prepare shows them
            auto& v = voxel.AddComponent<Voxel>();
            v.Color = colour;
            engine::SceneObject& normal = scene.CreateObject("Normal", &voxel.GetTransform());
            engine::SceneObject& outline = scene.CreateObject("Outline", &voxel.GetTransform());
            v.NormalRender = &normal.AddComponent<engine::MeshRenderer>();
            v.OutlineRenderer = &outline.AddComponent<engine::MeshRenderer>();
            v.NormalRender->Mat = &Shared;
            v.OutlineRenderer->Mat = &Shared;
            Image->Picture.push_back(&v);
        }
        Frames(1, 0.02f);
    }
    void TearDown() override { engine::ProcessState::ResetAll(); }

    // Per voxel: 'c' coloured, 'o' outline, 'x' gone, '?' anything else.
    std::string Looks() const {
        std::string s;
        for (const auto& v : Image->Picture) {
            if (!v) {
                s += 'x';
                continue;
            }
            const bool normal = v->NormalRender->engine::Behaviour::Enabled(),
                       outline = v->OutlineRenderer->engine::Behaviour::Enabled();
            s += !v->GetSceneObject().ActiveSelf() ? '?' : normal && !outline ? 'c' : !normal && outline ? 'o' : '?';
        }
        return s;
    }

    engine::Material Shared{"lit"};
    CubeImage* Image = nullptr;
};

TEST_F(VoxelPictureTest, PrepareShowsTheFirstVoxelsInColourAndTheRestAsOutlines) {
    struct Case {
        int StartNumber;
        const char* Looks;
    };
    const Case cases[] = {{0, "oooo"}, {1, "cooo"}, {3, "ccco"}, {4, "cccc"}, {99, "cccc"}, {-5, "oooo"}};
    for (const Case& c : cases) {
        Image->Prepare(c.StartNumber);
        EXPECT_EQ(Looks(), c.Looks) << "Prepare(" << c.StartNumber << ")";
    }
}

TEST_F(VoxelPictureTest, EachVoxelShowsItsOwnColourWithoutTouchingTheSharedMaterial) {
    Image->Prepare(4);
    Frames(1, 0.02f);  // the voxels start once they are active
    for (const auto& v : Image->Picture) {
        EXPECT_EQ(v->NormalRender->ResolvedColor(engine::Props::BaseColor), v->Color);
        EXPECT_EQ(v->NormalRender->SharedMaterial(), &Shared);
        EXPECT_FALSE(v->NormalRender->HasOwnMaterial());
    }
    EXPECT_EQ(Shared.GetColor(engine::Props::BaseColor), glm::vec4(1));

    // A designer's recolouring shows after UpdateRendering.
    Image->Picture[2]->Color = {0.5f, 0.25f, 1, 1};
    EXPECT_NE(Image->Picture[2]->NormalRender->ResolvedColor(engine::Props::BaseColor), Image->Picture[2]->Color);
    Image->UpdateRendering();
    EXPECT_EQ(Image->Picture[2]->NormalRender->ResolvedColor(engine::Props::BaseColor), Image->Picture[2]->Color);
}

TEST_F(VoxelPictureTest, AVoxelThatWentIsSkipped) {
    engine::Destroy(Image->Picture[1]->GetSceneObject());
    Frames(1, 0.02f);
    Image->Prepare(2);
    Image->UpdateRendering();
    EXPECT_EQ(Looks(), "cxoo");
}

TEST(WobbleTest, TiltsWithinItsAmplitudeAboutXAndZAndNeverDrifts) {
    engine::ProcessState::ResetAll();
    engine::SceneObject& o = engine::Runtime::Get().ActiveScene().CreateObject("Sign");
    auto& wobble = o.AddComponent<Wobble>();  // the defaults: 0.01 and 3 rad/s
    float minX = 1, maxX = -1, minZ = 1, maxZ = -1;
    // Ten minutes of play at 60 frames a second: a whole number of swings lands on every phase.
    for (int i = 0; i < 36000; ++i) {
        engine::Runtime::Get().Frame(1.0f / 60);
        const glm::quat q = o.GetTransform().LocalRotation();
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minZ = std::min(minZ, q.z);
        maxZ = std::max(maxZ, q.z);
        ASSERT_FLOAT_EQ(q.y, 0.0f);
    }
    EXPECT_NEAR(minX, -0.01005f, 2e-6f);
    EXPECT_NEAR(maxX, 0.00995f, 2e-6f);
    EXPECT_NEAR(minZ, -0.0202f, 2e-6f);
    EXPECT_NEAR(maxZ, 0.0198f, 2e-6f);
    // Still a small tilt after all that time, and a unit rotation.
    const glm::quat q = o.GetTransform().LocalRotation();
    EXPECT_GT(q.w, 0.999f);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);

    // The formula at one moment: t = 0.5 s with a = 0.1 and 2 rad/s.
    engine::Time::Reset();
    wobble.wobble = 0.1f;
    wobble.wobbleSpeed = 2;
    Frames(2, 0.25f);
    EXPECT_NEAR(o.GetTransform().LocalRotation().x, 0.1f * (std::sin(1.0f) - 0.05f), 1e-6f);
    EXPECT_NEAR(o.GetTransform().LocalRotation().z, 0.2f * (std::cos(1.0f) - 0.1f), 1e-6f);
    engine::ProcessState::ResetAll();
}

TEST(AddForceTest, ApplyPushesTheBodyForOneStepAndCancelTakesItBack) {
    engine::ProcessState::ResetAll();
    auto physics = std::make_unique<engine::PhysicsModule>();
    engine::Runtime::Get().AddModule(physics.get());
    engine::SceneObject& o = engine::Runtime::Get().ActiveScene().CreateObject("Crate");
    auto& body = o.AddComponent<engine::Rigidbody>();
    body.Mass = 2;
    body.UseGravity = false;
    o.AddComponent<engine::SphereCollider>();
    auto& push = o.AddComponent<AddForce>();
    push.Force = {10, 0, 4};
    Frames(1, 0.02f);

    push.Apply();
    Frames(1, 0.02f);  // one 0.02 s step of 10 N on 2 kg
    const glm::vec3 pushed = body.Velocity();
    EXPECT_NEAR(glm::distance(pushed, glm::vec3(0.1f, 0, 0.04f)), 0.0f, 1e-4f);
    Frames(3, 0.02f);
    EXPECT_NEAR(glm::distance(body.Velocity(), pushed), 0.0f, 1e-5f);  // once only
    push.Cancel();
    Frames(1, 0.02f);
    EXPECT_NEAR(glm::length(body.Velocity()), 0.0f, 1e-4f);

    // Without a rigid body on its object the push does nothing.
    engine::SceneObject& bare = engine::Runtime::Get().ActiveScene().CreateObject("Bare");
    auto& nothing = bare.AddComponent<AddForce>();
    nothing.Force = {1, 1, 1};
    Frames(1, 0.02f);
    nothing.Apply();
    nothing.Cancel();
    engine::ProcessState::ResetAll();
}

}  // namespace
}  // namespace game
