// The words the designer wrote on the first level's track (its hints, not the gates' and award zones'
// figures), seen as a new player sees them: from the menu, and then running with the finger held,
// each hint ahead of the camera is seen whole, with nothing solid of the track in front of it (a
// cube row standing before a hint would cut its words), and keeps a place of its own on the screen,
// however small the distance makes it, until the runner has reached it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/ui/text_mesh.h"
#include "shipped_game_fixture.h"

namespace game {
namespace {

// Where a label lies on the screen, in viewport units (0..1 from the bottom left).
struct ScreenRect {
    std::string Name;
    glm::vec2 Min{1e9f}, Max{-1e9f};
    int Points = 0, Hidden = 0;  // of its mesh's corners, those something solid stands in front of
    bool Overlaps(const ScreenRect& o) const {
        return Min.x < o.Max.x && o.Min.x < Max.x && Min.y < o.Max.y && o.Min.y < Max.y;
    }
};

// The names of the labels Level1's file places as objects of their own (a template's labels come
// with the template, and are not the designer's words for this level).
std::set<std::string> HintsOfTheFirstLevel() {
    std::set<std::string> names;
    std::ifstream in(std::string(SPINSHOT_ASSETS_DIR) + "/scenes/Level1.json");
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    const std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& objects) {
        if (!objects.is_array()) return;
        for (const auto& o : objects) {
            if (!o.contains("template"))
                for (const auto& c : o.value("components", nlohmann::json::array()))
                    if (c.value("type", "") == "TextMesh") names.insert(o.value("name", ""));
            walk(o.value("children", nlohmann::json::array()));
        }
    };
    walk(scene.value("objects", nlohmann::json::array()));
    return names;
}

class TrackLabels : public testing::ShippedGame {
protected:
    // The hints wholly ahead of the main camera, where it shows them.
    std::vector<ScreenRect> LabelsAhead() const {
        std::vector<ScreenRect> rects;
        const engine::Camera* camera = engine::Camera::Main();
        if (!camera) return rects;
        const glm::vec3 eye = camera->GetTransform().Position();
        const uint32_t solid = engine::Physics::LayerMask("Obstacle", "Cube", "Enemy", "Gate");
        for (const auto& object : engine::Runtime::Get().ActiveScene().Objects()) {
            const auto* label = object->GetComponent<engine::TextMesh>();
            if (!label || !_hints.count(object->Name) || !object->ActiveInHierarchy() || !label->GetMesh()) continue;
            ScreenRect rect{object->Name};
            bool ahead = true;
            for (const glm::vec3& p : label->GetMesh()->Positions) {
                const glm::vec3 world = object->GetTransform().TransformPoint(p);
                const glm::vec3 v = camera->WorldToViewportPoint(world);
                const float distance = glm::length(world - eye);
                ++rect.Points;
                if (engine::Physics::Raycast(eye, (world - eye) / distance, distance, solid)) ++rect.Hidden;
                ahead = ahead && v.z > camera->NearClip;
                rect.Min = glm::min(rect.Min, glm::vec2(v));
                rect.Max = glm::max(rect.Max, glm::vec2(v));
            }
            if (ahead && !label->GetMesh()->Positions.empty()) rects.push_back(rect);
        }
        return rects;
    }

    // Fails for every hint that something solid on the track hides in part, and for every pair of
    // hints that share a piece of the screen.
    void ExpectSeenWholeAndApart(const char* when) const {
        const std::vector<ScreenRect> rects = LabelsAhead();
        for (const ScreenRect& r : rects)
            EXPECT_EQ(r.Hidden, 0) << when << ": " << r.Hidden << " of " << r.Points << " corners of " << r.Name
                                   << " are behind something on the track";
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].Overlaps(rects[j]))
                    << when << ": " << rects[i].Name << " (" << rects[i].Min.y << ".." << rects[i].Max.y << ") and "
                    << rects[j].Name << " (" << rects[j].Min.y << ".." << rects[j].Max.y << ") overlap";
    }

    const std::set<std::string> _hints = HintsOfTheFirstLevel();
};

TEST_F(TrackLabels, TheFirstLevelsHintsAreSeenWholeAndApartOnTheWayToThem) {
    Boot(0);
    Frames(3);  // the labels have built their meshes
    ASSERT_GE(LabelsAhead().size(), 2u) << "the first level shows its hints from the menu: " << _hints.size();
    ExpectSeenWholeAndApart("at the menu");

    // A tap on the track starts the run; the finger then stays down, firing, and never steers.
    TapTheTrack();
    auto& in = engine::Input::Current();
    in.NextFrame();
    in.ContactDown(engine::InputState::MouseContact, TheTrack());
    ASSERT_EQ(Data()->State, States::Playing);
    int frames = 0;
    while (!LabelsAhead().empty() && Data()->State == States::Playing && frames < 60 * 20) {
        Frames(1);
        ++frames;
        ExpectSeenWholeAndApart(("running, frame " + std::to_string(frames)).c_str());
        if (HasFailure()) break;
    }
    EXPECT_GT(frames, 60) << "the run went on towards the hints";
    EXPECT_TRUE(LabelsAhead().empty()) << "the runner reached every hint";
}

}  // namespace
}  // namespace game
