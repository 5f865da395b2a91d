// The words the designer wrote on the first level's track (its hints, not the gates' and award zones'
// figures), seen as a new player sees them: from the menu, and then running with the finger held,
// each hint ahead of the camera is seen whole, with nothing solid of the track in front of it (a
// cube row standing before a hint would cut its words), and keeps a place of its own on the screen,
// however small the distance makes it, until the runner has reached it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/anim_module.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_module.h"
#include "engine/core/process_state.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/render/components.h"
#include "engine/rx/dispatch.h"
#include "engine/ui/text_mesh.h"
#include "engine/ui/ui_module.h"
#include "game/core/game_data.h"
#include "game/level/game_types.h"
#include "game/services/progress.h"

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

class TrackLabels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterAllTypes(); }
    void SetUp() override {
        engine::ProcessState::ResetAll();
        engine::Random::Seed(1);
        engine::Input::Current().SetScreenSize({540, 960});
        _physics = std::make_unique<engine::PhysicsModule>();
        _audio = engine::AudioModule::Create(true);
        ASSERT_TRUE(engine::AssetDatabase::Get().LoadAll(SPINSHOT_ASSETS_DIR))
            << ::testing::PrintToString(engine::AssetDatabase::Get().Errors());
        engine::AssetDatabase::Get().InstallAsSceneLoader();
        // The designers' layers, which the game's own rays and these ones ask for by name.
        const auto* layers = engine::AssetDatabase::Get().Find<engine::PhysicsLayers>("physics/layers");
        ASSERT_NE(layers, nullptr);
        engine::Physics::SetLayers(*layers);
        engine::Runtime& runtime = engine::Runtime::Get();
        runtime.AddModule(_physics.get());
        runtime.AddModule(&engine::AnimModule::Instance());
        runtime.AddModule(&engine::RxModule::Instance());
        runtime.AddModule(_audio.get());
        runtime.AddModule(&engine::UiModule::Instance());
    }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        engine::AssetDatabase::Get().Clear();
        _audio.reset();
        _physics.reset();
    }

    static void Frame() { engine::Runtime::Get().Frame(1.0f / 60); }
    static GameData* Data() { return engine::Services::Get<GameData>(); }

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

private:
    std::unique_ptr<engine::PhysicsModule> _physics;
    std::unique_ptr<engine::AudioModule> _audio;
};

TEST_F(TrackLabels, TheFirstLevelsHintsAreSeenWholeAndApartOnTheWayToThem) {
    Progress::SetCurrentLevel(0);
    ASSERT_TRUE(engine::Runtime::Get().LoadSceneNow("Boot"));
    for (int i = 0; i < 10 && !(Data() && Data()->State == States::BeforeStart); ++i) Frame();
    ASSERT_TRUE(Data() && Data()->State == States::BeforeStart);
    for (int i = 0; i < 3; ++i) Frame();  // the labels have built their meshes
    ASSERT_GE(LabelsAhead().size(), 2u) << "the first level shows its hints from the menu: " << _hints.size();
    ExpectSeenWholeAndApart("at the menu");

    // A tap on the track starts the run; the finger then stays down, firing, and never steers.
    auto& in = engine::Input::Current();
    const glm::vec2 track = glm::vec2(540, 960) * glm::vec2(0.5f, 0.73f);
    in.NextFrame();
    in.ContactDown(engine::InputState::MouseContact, track);
    Frame();
    in.NextFrame();
    in.ContactUp(engine::InputState::MouseContact, track);
    Frame();
    in.NextFrame();
    in.ContactDown(engine::InputState::MouseContact, track);
    ASSERT_EQ(Data()->State, States::Playing);
    int frames = 0;
    while (!LabelsAhead().empty() && Data()->State == States::Playing && frames < 60 * 20) {
        in.NextFrame();
        Frame();
        ++frames;
        ExpectSeenWholeAndApart(("running, frame " + std::to_string(frames)).c_str());
        if (HasFailure()) break;
    }
    EXPECT_GT(frames, 60) << "the run went on towards the hints";
    EXPECT_TRUE(LabelsAhead().empty()) << "the runner reached every hint";
}

}  // namespace
}  // namespace game
