#pragma once
// The UI's own designer files (templates/ui, pictures/ui, ui, and the sounds it plays), copied apart from the rest of
// the game's assets (with what else a test asks for) and loaded, and the screen root made from its template as the game
// makes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_module.h"
#include "engine/core/object_tree.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/render_module.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_module.h"
#include "fresh_screen_state.h"
#include "game/level/game_types.h"
#include "game/ui/ui.h"

namespace ui_test {

namespace fs = std::filesystem;

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterRenderTypes();
        engine::RegisterAudioTypes();
        engine::RegisterUiTypes();
        ResetScreenState();

        _root = fs::temp_directory_path() / ("spinshot_ui_layout_" + std::to_string(::getpid()));
        fs::remove_all(_root);
        const fs::path assets = SPINSHOT_ASSETS_DIR;
        for (const char* dir : {"templates/ui", "pictures/ui", "ui", "sounds"}) {
            fs::create_directories(_root / dir);
            fs::copy(assets / dir, _root / dir, fs::copy_options::recursive);
        }
        for (const std::string& extra : ExtraAssets()) {
            fs::create_directories((_root / extra).parent_path());
            fs::copy(assets / extra, _root / extra, fs::copy_options::recursive);
        }
        ASSERT_TRUE(engine::AssetDatabase::Get().LoadAll(_root))
            << ::testing::PrintToString(engine::AssetDatabase::Get().Errors());
        engine::Template* t = engine::AssetDatabase::Get().FindTemplate("templates/ui/UI");
        ASSERT_TRUE(t && t->Root);
        Root = engine::Instantiate(*t->Root).GetComponent<game::UI>();
        ASSERT_NE(Root, nullptr);
        engine::Services::Set<game::UI>(Root);
    }
    // Designer files or folders beyond the UI's (paths under assets/) for a test that draws them too.
    virtual std::vector<std::string> ExtraAssets() const { return {}; }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        fs::remove_all(_root);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::Input::Current().NextFrame();
            engine::Runtime::Get().Frame(1.0f / 60);
        }
    }
    // Hovers the mouse at a point of the reference canvas and answers whether a control is under it.
    static bool OverControl(glm::vec2 canvasPoint) {
        engine::Input::Current().NextFrame();
        engine::Input::Current().Hover(canvasPoint);
        engine::Runtime::Get().Frame(1.0f / 60);
        return engine::EventSystem::IsPointerOverControl();
    }

    game::UI* Root = nullptr;

private:
    fs::path _root;
};

}  // namespace ui_test
