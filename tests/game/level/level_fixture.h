#pragma once
// A boot scene and level scenes built in code, over the real Boot, Game, services and runtime: the
// templates carry only the components the spine needs, so a test sees exactly what level loading
// creates, keeps and throws away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecs/world.h"
#include "engine/core/object_tree.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/store/key_value_store.h"
#include "game/core/configuration.h"
#include "game/core/scene_data.h"
#include "game/core/test_helpers.h"
#include "game/level/boot.h"
#include "game/level/game.h"
#include "game/level/game_types.h"
#include "game/services/loading_screen.h"
#include "game/ui/ui.h"
#include "sdk/play_analytics.h"
#include "sdk/service_settings.h"

namespace game::testing {

using game_test::MakeTemplate;

class LevelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        RegisterGameTypes();
        // As a build supplied with its keys; the ad network stays the null one.
        sdk::ServiceSettings settings;
        settings.AttributionApiKey = "Q7ZK2M9X4TBV8RWC3NHJ6LPD5FGY1SAE";
        settings.AdsAppKey = "1a2b3c4d";
        sdk::ServiceSettings::Install(&settings);

        _cover.Root->AddComponent<LoadingScreen>();
        _ui.Root->AddComponent<UI>();
        _analytics.Root->AddComponent<sdk::AnalyticsSettings>();
        Config.LoadingScreen = &_cover;
        Config.UI = &_ui;
        Config.AnalyticsTemplate = &_analytics;
        Config.Levels = {"LevelA", "LevelB", "LevelC"};

        engine::Runtime::Get().SetSceneLoader([this](const std::string& name, engine::Scene& scene) {
            Loaded.push_back(name);
            if (name == "Boot") {
                scene.CreateObject("Boot").AddComponent<Boot>().Configuration = &Config;
                return true;
            }
            engine::SceneObject& level = scene.CreateObject("Level");
            auto& sceneData = level.AddComponent<SceneData>();
            sceneData.StartPosition = &scene.CreateObject("Start", &level.GetTransform()).GetTransform();
            auto& game = scene.CreateObject("Game").AddComponent<Game>();
            game.SceneData = &sceneData;
            game.Configuration = &Config;
            return true;
        });
    }

    void TearDown() override { engine::ProcessState::ResetAll(); }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(1.0f / 60.0f);
    }

    // Boot scene loaded and run until the first level has started and hidden the cover.
    void BootToFirstLevel() {
        engine::Runtime::Get().LoadSceneNow("Boot");
        Frames(4);
    }

    static Game* CurrentGame() {
        for (auto& o : engine::Runtime::Get().ActiveScene().Objects())
            if (auto* g = o->GetComponent<Game>()) return g;
        return nullptr;
    }

    template <class T>
    static int CountInScenes() {
        int n = 0;
        for (engine::Scene* s : {&engine::Runtime::Get().ActiveScene(), &engine::Runtime::Get().PersistentScene()})
            for (auto& o : s->Objects())
                if (o->GetComponent<T>()) ++n;
        return n;
    }

    static bool CoverShown() {
        LoadingScreen* cover = engine::Services::Get<LoadingScreen>();
        return cover && cover->GetSceneObject().ActiveSelf();
    }

    Configuration Config;
    std::vector<std::string> Loaded;

private:
    engine::Template _cover = MakeTemplate("Cover");
    engine::Template _ui = MakeTemplate("UI");
    engine::Template _analytics = MakeTemplate("Analytics");
};

}  // namespace game::testing
