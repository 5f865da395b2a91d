// The screen root as the designers laid it out (assets/templates/ui), loaded with its pictures,
// sprite sets and font from the real asset files: every field the game wires is set, the counters
// show their icon, the menu leaves the playing field free for the first tap, and the screens draw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_module.h"
#include "engine/core/object_tree.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/render_module.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_module.h"
#include "game/game_types.h"
#include "game/services/progress.h"
#include "game/ui/ui.h"
#include "game/ui/widgets.h"

namespace ui_test {
namespace {

namespace fs = std::filesystem;

// The UI's own designer files, copied apart from the rest of the game's assets so this test reads
// only what it checks.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterRenderTypes();
        engine::RegisterAudioTypes();
        engine::RegisterUiTypes();
        game::RegisterGameTypes();
        engine::Runtime::Get().Reset();
        engine::Services::Clear();
        engine::Time::Reset();
        engine::EventSystem::Reset();
        engine::KeyValueStore::Default().DeleteAll();
        engine::Canvas::SafeAreaInsets = glm::vec4(0);
        engine::Input::Current().Reset();
        engine::Input::Current().SetScreenSize({1080, 1920});
        engine::UiModule::Install();

        _root = fs::temp_directory_path() / ("spinshot_ui_layout_" + std::to_string(::getpid()));
        fs::remove_all(_root);
        const fs::path assets = SPINSHOT_ASSETS_DIR;
        for (const char* dir : {"templates/ui", "pictures/ui", "ui"}) {
            fs::create_directories(_root / dir);
            fs::copy(assets / dir, _root / dir, fs::copy_options::recursive);
        }
        engine::Font::SetDirectory((assets / "fonts").string());
        ASSERT_TRUE(engine::AssetDatabase::Get().LoadAll(_root))
            << ::testing::PrintToString(engine::AssetDatabase::Get().Errors());
        engine::Template* t = engine::AssetDatabase::Get().FindTemplate("templates/ui/UI");
        ASSERT_TRUE(t && t->Root);
        Root = engine::Instantiate(*t->Root).GetComponent<game::UI>();
        ASSERT_NE(Root, nullptr);
        engine::Services::Set<game::UI>(Root);
    }
    void TearDown() override {
        engine::EventSystem::Reset();
        engine::Runtime::Get().Reset();
        engine::Services::Clear();
        engine::AssetDatabase::Get().Clear();
        engine::KeyValueStore::Default().DeleteAll();
        engine::Input::Current().Reset();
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

// The inline icon 0 of a label's sprite set, if it has one.
const engine::Sprite* Icon(const engine::Ref<engine::Text>& label) {
    return label && label->Sprites ? label->Sprites->Get(0) : nullptr;
}

TEST_F(LayoutTest, EveryWiredFieldIsSet) {
    ASSERT_TRUE(Root->GameScreen && Root->MenuScreen && Root->WinScreen && Root->LoseScreen && Root->SettingsScreen);
    EXPECT_TRUE(Root->AudioSource);
    const game::MenuScreen& menu = *Root->MenuScreen;
    const game::GameScreen& run = *Root->GameScreen;
    const game::WinScreen& win = *Root->WinScreen;
    struct Case {
        const char* Field;
        bool Set;
    };
    const Case cases[] = {
        {"MenuScreen.MoneyAmount", menu.MoneyAmount.IsSet()},
        {"MenuScreen.SkinButton", menu.SkinButton.IsSet()},
        {"MenuScreen.DebugScreenButton", menu.DebugScreenButton.IsSet()},
        {"MenuScreen.SettingsButton", menu.SettingsButton.IsSet()},
        {"GameScreen.Amount", run.Amount.IsSet()},
        {"GameScreen.Multiplier", run.Multiplier.IsSet()},
        {"GameScreen.ProgressRoot", run.ProgressRoot.IsSet()},
        {"GameScreen.KilledCubes", run.KilledCubes.IsSet()},
        {"WinScreen.NormalRoot", win.NormalRoot.IsSet()},
        {"WinScreen.DoubleCoinsRoot", win.DoubleCoinsRoot.IsSet()},
        {"WinScreen.NextButton", win.NextButton.IsSet()},
        {"WinScreen.DoubleCoinRewardButton", win.DoubleCoinRewardButton.IsSet()},
        {"WinScreen.DoubleCoinLabel", win.DoubleCoinLabel.IsSet()},
        {"WinScreen.CoinLabel", win.CoinLabel.IsSet()},
        {"WinScreen.NoThanksButton", win.NoThanksButton.IsSet()},
        {"LoseScreen.RestartButton", Root->LoseScreen->RestartButton.IsSet()},
        {"SettingsScreen.InvertToggle", Root->SettingsScreen->InvertToggle.IsSet()},
        {"SettingsScreen.SoundsToggle", Root->SettingsScreen->SoundsToggle.IsSet()},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.Set) << c.Field;

    // The groups hold what the game expects of them; the plain amount shows in both.
    auto under = [](const engine::Component* c, const engine::SceneObject* group) {
        return c && group && c->GetTransform().IsChildOf(&group->GetTransform());
    };
    EXPECT_TRUE(under(win.NextButton.Get(), win.NormalRoot.Get()));
    EXPECT_TRUE(under(win.DoubleCoinRewardButton.Get(), win.DoubleCoinsRoot.Get()));
    EXPECT_TRUE(under(win.DoubleCoinLabel.Get(), win.DoubleCoinsRoot.Get()));
    EXPECT_TRUE(under(win.NoThanksButton.Get(), win.DoubleCoinsRoot.Get()));
    EXPECT_FALSE(under(win.CoinLabel.Get(), win.NormalRoot.Get()) || under(win.CoinLabel.Get(), win.DoubleCoinsRoot.Get()));

    // Every screen starts hidden; the state machine shows them.
    for (game::Screen* s : std::vector<game::Screen*>{Root->GameScreen.Get(), Root->MenuScreen.Get(), Root->WinScreen.Get(),
                                                      Root->LoseScreen.Get(), Root->SettingsScreen.Get()})
        EXPECT_FALSE(s->GetSceneObject().ActiveSelf()) << s->GetSceneObject().Name;
}

TEST_F(LayoutTest, CountersShowTheirIconAndSwitchesTheirPictures) {
    struct Case {
        const char* Label;
        const engine::Ref<engine::Text>* Text;
    };
    const Case cases[] = {
        {"menu coins", &Root->MenuScreen->MoneyAmount},    {"run coins", &Root->GameScreen->Amount},
        {"run cubes", &Root->GameScreen->KilledCubes},     {"win coins", &Root->WinScreen->CoinLabel},
        {"win double", &Root->WinScreen->DoubleCoinLabel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const engine::Sprite* icon = Icon(*c.Text);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->Valid());
        EXPECT_TRUE((*c.Text)->RichText);
    }
    EXPECT_EQ(Icon(Root->MenuScreen->MoneyAmount)->Texture, Icon(Root->WinScreen->CoinLabel)->Texture);
    EXPECT_NE(Icon(Root->GameScreen->KilledCubes)->Texture, Icon(Root->GameScreen->Amount)->Texture);

    for (game::SwitchToggle* toggle : {Root->SettingsScreen->InvertToggle.Get(), Root->SettingsScreen->SoundsToggle.Get()}) {
        SCOPED_TRACE(toggle->GetSceneObject().Name);
        ASSERT_TRUE(toggle->Icon);
        EXPECT_TRUE(toggle->Active.Valid());
        EXPECT_TRUE(toggle->Disabled.Valid());
        EXPECT_NE(toggle->Active.Texture, toggle->Disabled.Texture);
        toggle->isOn(true);
        EXPECT_EQ(toggle->Icon->Sprite.Texture, toggle->Active.Texture);
        toggle->isOn(false);
        EXPECT_EQ(toggle->Icon->Sprite.Texture, toggle->Disabled.Texture);
    }
}

TEST_F(LayoutTest, TheMenuLeavesThePlayingFieldToTheFirstTap) {
    Root->MenuScreen->Show(true);
    Frames(2);
    struct Case {
        const char* Where;
        glm::vec2 Point;  // reference canvas units
        bool Control;
    };
    const Case cases[] = {
        {"centre of the field", {540, 960}, false},
        {"the tap hint", {540, 1380}, false},
        {"the pulsing finger", {610, 1576}, false},
        {"the title", {540, 410}, false},
        {"the coin counter", {900, 88}, false},
        {"the settings gear", {98, 88}, true},
        {"the skin button", {145, 1515}, true},
        // The tuning button is hidden when the menu starts.
        {"where the tuning button was", {98, 232}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(OverControl(c.Point), c.Control) << c.Where;

    // The gear opens the settings panel over the menu, and its close control closes it.
    engine::Button* gear = Root->MenuScreen->SettingsButton.Get();
    gear->Click();
    EXPECT_TRUE(Root->SettingsScreen->GetSceneObject().ActiveSelf());
    Frames(1);
    std::vector<game::CloseScreenButton*> closers;
    Root->SettingsScreen->GetSceneObject().GetComponentsInChildren(closers);
    ASSERT_EQ(closers.size(), 1u);
    closers[0]->GetSceneObject().GetComponent<engine::Button>()->Click();
    EXPECT_FALSE(Root->SettingsScreen->GetSceneObject().ActiveSelf());
}

TEST_F(LayoutTest, TheLevelLabelCountsFromOne) {
    const int stored[] = {0, 4, 2147483647};
    const char* shown[] = {"LEVEL 1", "LEVEL 5", "LEVEL 2147483648"};
    std::vector<game::LevelLabel*> labels;
    Root->MenuScreen->GetSceneObject().GetComponentsInChildren(labels, true);
    ASSERT_EQ(labels.size(), 1u);
    for (size_t i = 0; i < std::size(stored); ++i) {
        game::Progress::SetCurrentLevel(stored[i]);
        Root->MenuScreen->Show(true);
        EXPECT_EQ(labels[0]->Label->Content, shown[i]);
        Root->MenuScreen->Show(false);
    }
}

}  // namespace
}  // namespace ui_test
