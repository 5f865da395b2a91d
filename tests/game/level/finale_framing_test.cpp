// The finale's views, from the designers' camera rig, camera settings and award, on a phone's screen
// (tall, very tall or short). Landed, the finish cameras show the figure in the middle with its
// zone's multiplier whole below it; at the top of the staircase, the run camera shows the figure on
// its last stair with the zone it will land on readable ahead. Either way the zones beyond the next
// one keep their labels out of the top of the screen, where the run's counters and the win screen's
// title are; landed, the next one's too.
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
#include "game/core/configuration.h"
#include "game/finale/final_award.h"
#include "game/finale/final_stairs.h"
#include "game/motion/camera_rig.h"
#include "shipped_game_fixture.h"

namespace game {
namespace {

// Where a label's mesh lies on the screen, in viewport units (0..1 from the bottom left).
struct Extent {
    glm::vec2 Min{1e9f}, Max{-1e9f};
    bool InFront = true;
};

Extent ExtentOf(const engine::Camera& camera, const Zone& zone) {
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
}

// The counters and the win screen's title take the top eighth of the screen.
constexpr float kTopBand = 0.875f;

// The labels of the zones from `first` on are off the top of the screen (or behind the camera).
void ExpectLabelsOffTheTop(const engine::Camera& camera, const FinalAward& award, int first) {
    for (int j = first; j < award.ZoneCount(); ++j) {
        const Extent far = ExtentOf(camera, *award.Zones[static_cast<size_t>(j)]);
        EXPECT_TRUE(far.Min.y > 1 || !far.InFront)
            << "zone " << j << "'s label is on the screen, " << far.Min.y << ".." << far.Max.y;
    }
}

const glm::vec2 kScreens[] = {{540, 960}, {540, 1170}, {720, 960}};

std::string ScreenName(glm::vec2 screen) {
    return std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
}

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

    const int zones = award->ZoneCount();
    ASSERT_GE(zones, 3);
    for (const glm::vec2 screen : kScreens) {
        camera.AspectOverride = screen.x / screen.y;
        for (int k = 0; k < zones; ++k) {
            SCOPED_TRACE(ScreenName(screen) + ", landed on zone " + std::to_string(k));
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

            const Extent own = ExtentOf(camera, landed);
            EXPECT_TRUE(own.InFront && own.Min.x > 0 && own.Max.x < 1 && own.Min.y > 0 && own.Max.y < feet.y)
                << "its zone's label is whole, below it: x " << own.Min.x << ".." << own.Max.x << ", y " << own.Min.y
                << ".." << own.Max.y;

            if (k + 1 < zones) {
                const Extent next = ExtentOf(camera, *award->Zones[static_cast<size_t>(k + 1)]);
                EXPECT_TRUE(next.Min.y > 1 || !next.InFront || next.Max.y < kTopBand)
                    << "the next zone's label clears the counters: its top at " << next.Max.y;
            }
            ExpectLabelsOffTheTop(camera, *award, k + 2);
        }
    }
}

// Where the character stands as it leaves the staircase built for `kills`: on the top of the last
// stair (the stairs rise from two units over the final point at the origin, the cube's top 1.24 over
// its root), as it passes the stair's middle and the jump begins.
glm::vec3 TopOfTheStairs(int kills, float rise) {
    const int last = Helper::FinalStairCount(kills) - 1;
    if (last < 0) return {0, 0, 0};
    return {0, rise * static_cast<float>(last) + 2 + 1.24f, static_cast<float>(last) + 0.5f};
}

TEST_F(FinaleFraming, TheClimbShowsTheFigureOnItsStairsAndTheZoneAheadAndNoFarLabelsAtTheTop) {
    InstallModules();
    engine::AssetDatabase& assets = engine::AssetDatabase::Get();
    const auto* configuration = assets.Find<Configuration>("configuration");
    ASSERT_NE(configuration, nullptr);
    const auto* settings = dynamic_cast<const CameraSettings*>(configuration->CameraSettings);
    const engine::Template* awardTemplate = assets.FindTemplate("templates/finale/FinalAward");
    const engine::Template* rigTemplate = assets.FindTemplate("templates/camera/CameraStaff");
    ASSERT_TRUE(settings && awardTemplate && awardTemplate->Root && rigTemplate && rigTemplate->Root);
    const CameraDesc* climb = settings->Climb();
    ASSERT_NE(climb, nullptr) << "the camera settings name a preset for the climb";
    // The award stands five units past the final point, as the finale places it.
    FinalAward* award =
        engine::Instantiate(*awardTemplate->Root, glm::vec3(0, 0, 5), glm::quat(1, 0, 0, 0)).GetComponent<FinalAward>();
    CameraStaff* rig = engine::Instantiate(*rigTemplate->Root).GetComponent<CameraStaff>();
    ASSERT_TRUE(award && rig && rig->Camera);
    award->Repaint();
    Frames(2);  // the labels build their meshes

    engine::SceneObject& eye = engine::Runtime::Get().ActiveScene().CreateObject("Eye");
    engine::Camera& camera = eye.AddComponent<engine::Camera>();
    camera.FieldOfView = rig->Camera->FieldOfView;
    camera.NearClip = rig->Camera->NearClip;
    camera.FarClip = rig->Camera->FarClip;

    const int zones = award->ZoneCount();
    ASSERT_GE(zones, 3);
    // From one stair to the longest staircase, landing on the first zone, the middle ones and the last.
    const int kKills[] = {2, 9, 10, 19, 20, 29, 35, 50, 70, 94};
    for (const glm::vec2 screen : kScreens) {
        camera.AspectOverride = screen.x / screen.y;
        for (const int kills : kKills) {
            const int landing = Helper::FinalAwardIndex(kills, zones);
            SCOPED_TRACE(ScreenName(screen) + ", " + std::to_string(kills) + " kills, landing on zone " +
                         std::to_string(landing));
            // The camera has settled on the climb preset, relative to the character on the stair.
            const glm::vec3 feetAt = TopOfTheStairs(kills, configuration->FinalStairYOffset);
            eye.GetTransform().SetPositionAndRotation(feetAt + climb->Offset, glm::quat(glm::radians(climb->Rotation)));

            const glm::vec3 feet = camera.WorldToViewportPoint(feetAt);
            const glm::vec3 head = camera.WorldToViewportPoint(feetAt + glm::vec3(0, 1.6f, 0));
            EXPECT_TRUE(feet.x > 0.3f && feet.x < 0.7f && feet.y > 0.2f && head.y < 0.7f)
                << "the figure runs in the lower middle, its stairs under it: feet " << feet.x << "," << feet.y
                << ", head " << head.y;

            const Extent ahead = ExtentOf(camera, *award->Zones[static_cast<size_t>(landing)]);
            EXPECT_TRUE(ahead.InFront && ahead.Min.x > 0 && ahead.Max.x < 1 && ahead.Min.y > 0 &&
                        ahead.Max.y < kTopBand)
                << "the label of the zone it will land on reads whole, under the counters: x " << ahead.Min.x << ".."
                << ahead.Max.x << ", y " << ahead.Min.y << ".." << ahead.Max.y;

            // The zone after it may show at the top as the stairs end short of it; the ones beyond stay off.
            ExpectLabelsOffTheTop(camera, *award, landing + 2);
        }
    }
}

}  // namespace
}  // namespace game
