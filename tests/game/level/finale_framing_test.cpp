// The view the finish cameras settle on when the figure has landed, from the designers' camera rig
// and award: on a phone's screen (tall, very tall or short), the figure stands in the middle with
// its zone's multiplier whole below it, and the zones beyond the next one keep their labels out of
// the top of the screen, where the run's counters and the win screen's title are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/virtual_camera.h"
#include "engine/assets/asset_database.h"
#include "engine/core/object_tree.h"
#include "engine/core/runtime.h"
#include "engine/render/components.h"
#include "engine/ui/text_mesh.h"
#include "game/core/camera_staff.h"
#include "game/finale/final_award.h"
#include "shipped_game_fixture.h"

namespace game {
namespace {

// Where a label's mesh lies on the screen, in viewport units (0..1 from the bottom left).
struct Extent {
    glm::vec2 Min{1e9f}, Max{-1e9f};
    bool InFront = true;
};

class FinaleFraming : public testing::ShippedGame {};

TEST_F(FinaleFraming, TheLandingShowsTheFigureOnItsZoneAndNoFarLabelsAtTheTop) {
    InstallModules();
    engine::AssetDatabase& assets = engine::AssetDatabase::Get();
    const engine::Template* awardTemplate = assets.FindTemplate("templates/finale/FinalAward");
    const engine::Template* rigTemplate = assets.FindTemplate("templates/camera/CameraStaff");
    ASSERT_TRUE(awardTemplate && awardTemplate->Root && rigTemplate && rigTemplate->Root);
    FinalAward* award = engine::Instantiate(*awardTemplate->Root).GetComponent<FinalAward>();
    CameraStaff* rig = engine::Instantiate(*rigTemplate->Root).GetComponent<CameraStaff>();
    ASSERT_TRUE(award && rig && !rig->FinalCameras.empty());
    award->Repaint();
    Frames(2);  // the labels build their meshes
    // The camera the finale's timeline ends on: the one that outranks the others.
    engine::VirtualCamera* landing = nullptr;
    for (const auto& camera : rig->FinalCameras)
        if (camera && (!landing || camera->Priority > landing->Priority)) landing = camera.Get();
    ASSERT_NE(landing, nullptr);

    engine::SceneObject& figure = engine::Runtime::Get().ActiveScene().CreateObject("Figure");
    engine::SceneObject& eye = engine::Runtime::Get().ActiveScene().CreateObject("Eye");
    engine::Camera& camera = eye.AddComponent<engine::Camera>();
    camera.FieldOfView = landing->FieldOfView;
    landing->Follow = landing->LookAt = &figure.GetTransform();

    auto extentOf = [&](const Zone& zone) {
        Extent e;
        const engine::TextMesh* label = zone.Label.Get();
        if (!label || !label->GetMesh()) return e;
        for (const glm::vec3& p : label->GetMesh()->Positions) {
            const glm::vec3 v = camera.WorldToViewportPoint(label->GetTransform().TransformPoint(p));
            e.InFront = e.InFront && v.z > camera.NearClip;
            e.Min = glm::min(e.Min, glm::vec2(v));
            e.Max = glm::max(e.Max, glm::vec2(v));
        }
        return e;
    };

    // The counters and the win screen's title take the top eighth of the screen.
    constexpr float kTopBand = 0.875f;
    const int zones = award->ZoneCount();
    ASSERT_GE(zones, 3);
    for (const glm::vec2 screen : {glm::vec2(540, 960), glm::vec2(540, 1170), glm::vec2(720, 960)}) {
        camera.AspectOverride = screen.x / screen.y;
        for (int k = 0; k < zones; ++k) {
            SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y)) +
                         ", landed on zone " + std::to_string(k));
            const Zone& landed = *award->Zones[static_cast<size_t>(k)];
            figure.GetTransform().SetPositionAndRotation(landed.FinalPoint->Position(),
                                                         award->GetTransform().Rotation());
            glm::vec3 position;
            glm::quat rotation;
            landing->ComputePose(position, rotation);
            eye.GetTransform().SetPositionAndRotation(position, rotation);

            const glm::vec3 feet = camera.WorldToViewportPoint(figure.GetTransform().Position());
            const glm::vec3 head =
                camera.WorldToViewportPoint(figure.GetTransform().Position() + figure.GetTransform().Up() * 1.6f);
            EXPECT_TRUE(feet.x > 0.2f && feet.x < 0.8f && feet.y > 0.25f && head.y < 0.8f)
                << "the figure stands in the middle: feet " << feet.x << "," << feet.y << ", head " << head.y;

            const Extent own = extentOf(landed);
            EXPECT_TRUE(own.InFront && own.Min.x > 0 && own.Max.x < 1 && own.Min.y > 0 && own.Max.y < feet.y)
                << "its zone's label is whole, below it: x " << own.Min.x << ".." << own.Max.x << ", y " << own.Min.y
                << ".." << own.Max.y;

            for (int j = k + 1; j < zones; ++j) {
                const Extent far = extentOf(*award->Zones[static_cast<size_t>(j)]);
                const bool offTheTop = far.Min.y > 1 || !far.InFront;
                if (j == k + 1) {
                    EXPECT_TRUE(offTheTop || far.Max.y < kTopBand)
                        << "the next zone's label clears the counters: its top at " << far.Max.y;
                } else {
                    EXPECT_TRUE(offTheTop)
                        << "zone " << j << "'s label is on the screen, " << far.Min.y << ".." << far.Max.y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace game
