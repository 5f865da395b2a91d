// The screen root as the designers laid it out (assets/templates/ui), loaded with its pictures,
// sprite sets and font from the real asset files: every field the game wires is set, the counters
// show their icon, the menu leaves the playing field free for the first tap, and the screens draw.
#include <fstream>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "game/core/configuration.h"
#include "game/services/progress.h"
#include "game/ui/switch_toggle.h"
#include "game/ui/widgets.h"
#include "layout_fixture.h"
#include "sdk/ad_mediation.h"
#include "sdk/house_ad_overlay.h"

namespace ui_test {
namespace {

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
        {"GameScreen.CoinFlights", run.CoinFlights.IsSet()},
        {"GameScreen.MultiplierBanner", run.MultiplierBanner.IsSet()},
        {"GameScreen.LevelProgress", run.LevelProgress.IsSet()},
        {"WinScreen.NormalRoot", win.NormalRoot.IsSet()},
        {"WinScreen.DoubleCoinsRoot", win.DoubleCoinsRoot.IsSet()},
        {"WinScreen.NextButton", win.NextButton.IsSet()},
        {"WinScreen.DoubleCoinRewardButton", win.DoubleCoinRewardButton.IsSet()},
        {"WinScreen.DoubleCoinLabel", win.DoubleCoinLabel.IsSet()},
        {"WinScreen.CoinLabel", win.CoinLabel.IsSet()},
        {"WinScreen.NoThanksButton", win.NoThanksButton.IsSet()},
        {"LoseScreen.RestartButton", Root->LoseScreen->RestartButton.IsSet()},
        {"LoseScreen.ProgressBar", Root->LoseScreen->ProgressBar.IsSet()},
        {"LoseScreen.ProgressLabel", Root->LoseScreen->ProgressLabel.IsSet()},
        {"LoseScreen.Message", Root->LoseScreen->Message.IsSet()},
        {"LoseScreen.Encouragements", !Root->LoseScreen->Encouragements.empty()},
        {"LoseScreen's HitMoment", Root->LoseScreen->GetSceneObject().GetComponent<game::HitMoment>() != nullptr},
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
    EXPECT_FALSE(under(win.CoinLabel.Get(), win.NormalRoot.Get()) ||
                 under(win.CoinLabel.Get(), win.DoubleCoinsRoot.Get()));

    // Every screen starts hidden; the state machine shows them.
    for (game::Screen* s :
         std::vector<game::Screen*>{Root->GameScreen.Get(), Root->MenuScreen.Get(), Root->WinScreen.Get(),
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

    for (game::SwitchToggle* toggle :
         {Root->SettingsScreen->InvertToggle.Get(), Root->SettingsScreen->SoundsToggle.Get()}) {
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

    // The speaker beside the sound switch shows the switch's state too, from the first showing on.
    game::SwitchToggle* sounds = Root->SettingsScreen->SoundsToggle.Get();
    std::vector<game::SwitchPicture*> pictures;
    Root->SettingsScreen->GetSceneObject().GetComponentsInChildren(pictures, true);
    ASSERT_EQ(pictures.size(), 1u);
    const game::SwitchPicture& speaker = *pictures[0];
    ASSERT_EQ(speaker.Switch.Get(), sounds);
    ASSERT_TRUE(speaker.Image && speaker.On.Valid() && speaker.Off.Valid());
    EXPECT_NE(speaker.On.Texture, speaker.Off.Texture);
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "sound stored on" : "sound stored off");
        game::Progress::SetMusicOn(stored);
        Root->SettingsScreen->Show(true);
        EXPECT_EQ(speaker.Image->Sprite.Texture, (stored ? speaker.On : speaker.Off).Texture);
        sounds->OnPointerClick();
        EXPECT_EQ(speaker.Image->Sprite.Texture, (stored ? speaker.Off : speaker.On).Texture);
        Root->SettingsScreen->Show(false);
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
        {"the skin button", {145, 1595}, true},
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

    // A quick tap on the close control, pressed and lifted within one frame, closes the panel with
    // nothing of the menu under the finger; the press still belongs to the control, so the first
    // tap of the run is not taken from it.
    gear->Click();
    while (engine::EventSystem::IsSettling()) Frames(1);
    const engine::UiNode* close = closers[0]->GetSceneObject().GetComponent<engine::Button>()->Node();
    ASSERT_NE(close, nullptr);
    const glm::vec2 centre = (close->CanvasMin() + close->CanvasMax()) * 0.5f * close->PixelsPerUnit;
    engine::InputState& in = engine::Input::Current();
    in.NextFrame();
    in.ContactDown(engine::InputState::MouseContact, centre);
    in.ContactUp(engine::InputState::MouseContact, centre);
    engine::Runtime::Get().Frame(1.0f / 60);
    EXPECT_FALSE(Root->SettingsScreen->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(engine::Input::IsPointerOverControl());
    EXPECT_TRUE(engine::Input::IsPressOnControl());
    Frames(1);
    EXPECT_FALSE(engine::Input::IsPressOnControl());
}

// A wrapped message reads as a few even lines at every phone's scale (540x960 and 4:3 draw at half
// the reference, 720x1280 at two thirds, 1080x2400 at one, 1440x3200 at four thirds): it fits its
// box, and no last line is left with a word or two under a long one.
TEST_F(LayoutTest, WrappedMessagesFitTheirBoxesInEvenLines) {
    std::vector<engine::Text*> texts;
    Root->GetSceneObject().GetComponentsInChildren(texts, true);
    std::vector<engine::Text*> wrapped;
    for (engine::Text* text : texts) {
        if (!text->Wrap) continue;
        wrapped.push_back(text);
        if (game::Screen* screen = text->GetSceneObject().GetComponentInParent<game::Screen>()) screen->Show(true);
    }
    ASSERT_FALSE(wrapped.empty());
    Frames(1);
    for (engine::Text* text : wrapped) {
        SCOPED_TRACE(text->Content);
        ASSERT_TRUE(text->GetSceneObject().ActiveInHierarchy());
        const glm::vec2 box = text->Node().Max - text->Node().Min;
        for (const float scale : {0.5f, 2.0f / 3, 1.0f, 4.0f / 3}) {
            SCOPED_TRACE(scale);
            const engine::TextLayout& laid = text->Layout(scale);
            EXPECT_LE(laid.Extent.x, box.x + 0.5f);
            EXPECT_LE(laid.Extent.y, box.y + 0.5f);
            if (laid.Lines > 1) {
                EXPECT_GE(laid.LastLineWidth, 0.6f * laid.Extent.x) << laid.Lines << " lines";
            }
        }
    }
}

// The run screen's progress group comes back when the extra-cube offer ends, over the finale, while
// the level progress bar still shows: nothing in it may draw over that bar.
TEST_F(LayoutTest, TheProgressGroupOfTheFinaleLeavesTheLevelBarClear) {
    game::GameScreen& run = *Root->GameScreen;
    run.Show(true);
    run.ProgressRoot->SetActive(true);
    Frames(1);
    std::vector<engine::Graphic*> bar;
    run.LevelProgress->GetSceneObject().GetComponentsInChildren(bar);
    ASSERT_FALSE(bar.empty());
    glm::vec2 barMin(1e9f), barMax(-1e9f);
    for (const engine::Graphic* g : bar) {
        barMin = glm::min(barMin, g->Node().Min);
        barMax = glm::max(barMax, g->Node().Max);
    }
    std::vector<engine::Graphic*> group;
    run.ProgressRoot->GetComponentsInChildren(group);
    for (const engine::Graphic* g : group) {
        SCOPED_TRACE(g->GetSceneObject().Name);
        const bool overlaps =
            glm::all(glm::lessThan(g->Node().Min, barMax)) && glm::all(glm::lessThan(barMin, g->Node().Max));
        EXPECT_FALSE(overlaps && g->Color.a > 0) << "draws over the level bar";
    }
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

// The banner of the local ad network comes a moment after it is asked for (at every level set-up),
// over the bottom of the screen. Its place is kept from the request on, so no control of any screen
// moves when it comes: a tap aimed at a button in that moment still lands on it.
class BannerLayoutTest : public LayoutTest {
protected:
    std::vector<std::string> ExtraAssets() const override {
        return {"templates/services/HouseAds.json", "pictures/players", "pictures/cubes"};
    }

    // Every button in sight under `screen`: its name and its rect in layout units (before the
    // pulses and bumps some buttons play, which scale it about its place).
    struct Rect {
        std::string Name;
        glm::vec2 Min, Max;
        bool operator==(const Rect&) const = default;
    };
    static std::vector<Rect> Buttons(const game::Screen& screen) {
        std::vector<engine::Button*> buttons;
        screen.GetSceneObject().GetComponentsInChildren(buttons);
        std::vector<Rect> rects;
        for (const engine::Button* b : buttons)
            if (b->Node()) rects.push_back({b->GetSceneObject().Name, b->Node()->Min, b->Node()->Max});
        return rects;
    }
};

TEST_F(BannerLayoutTest, NoControlMovesWhenTheBannerComes) {
    game::Configuration configuration;  // the skin screen reads the price from it
    engine::Services::Set<game::Configuration>(&configuration);
    sdk::LocalAdNetworkSettings settings;
    settings.FillRate = 1;
    // Long enough to look at every screen before it comes, as a player may in that moment.
    settings.LoadSeconds = 40;
    settings.Overlay = engine::AssetDatabase::Get().FindTemplate("templates/services/HouseAds");
    ASSERT_NE(settings.Overlay, nullptr);
    std::unique_ptr<sdk::AdMediation> network = sdk::AdMediation::Create(sdk::AdNetworkKind::Local, settings);
    network->Init("0a1b2c3d");
    sdk::HouseAdOverlay* overlay = nullptr;
    for (const auto& o : engine::Runtime::Get().PersistentScene().Objects())
        if (!overlay) overlay = o->GetComponent<sdk::HouseAdOverlay>();
    ASSERT_NE(overlay, nullptr);

    // Each screen as the player sees it, one at a time over the run screen where a run shows it.
    struct Showing {
        const char* Name;
        game::Screen* Screen;
        bool OverRun;
    };
    const Showing screens[] = {
        {"menu", Root->MenuScreen.Get(), false},
        {"run", Root->GameScreen.Get(), false},
        {"skins", Root->SkinScreen.Get(), false},
        {"settings", Root->SettingsScreen.Get(), false},
        {"win", Root->WinScreen.Get(), true},
        {"lose", Root->LoseScreen.Get(), true},
        {"pause", Root->PauseScreen.Get(), true},
        {"skip offer", Root->UnlockScreen.Get(), true},
        {"prize chests", Root->ThreePrizeScreen.Get(), false},
    };
    auto layouts = [&] {
        std::vector<std::vector<Rect>> all;
        for (const Showing& s : screens) {
            Root->ResetState();
            if (s.OverRun) Root->GameScreen->Show(true);
            s.Screen->Show(true);
            Root->GameScreen->ShowRunControls(true);
            // The controls that come a moment after their screen (the lose screen's, the offers'
            // decline) are in sight by then.
            Frames(4 * 60);
            all.push_back(Buttons(*s.Screen));
            s.Screen->Show(false);
        }
        Root->ResetState();
        return all;
    };

    for (const glm::ivec2 size : {glm::ivec2(540, 960), glm::ivec2(1080, 2400), glm::ivec2(720, 960)}) {
        SCOPED_TRACE(::testing::PrintToString(size.x) + "x" + ::testing::PrintToString(size.y));
        engine::Input::Current().SetScreenSize(size);
        overlay->HideBanner();
        network->LoadBanner();
        const std::vector<std::vector<Rect>> asked = layouts();
        ASSERT_FALSE(overlay->BannerShown()) << "the banner came before the screens were looked at";
        for (int frame = 0; frame < 60 * 60 && !overlay->BannerShown(); ++frame) Frames(1);
        ASSERT_TRUE(overlay->BannerShown());
        const std::vector<std::vector<Rect>> loaded = layouts();

        Frames(1);
        const engine::UiNode* strip = overlay->BannerButton->Node();
        ASSERT_NE(strip, nullptr);
        const float stripTop = strip->CanvasMin().y * strip->PixelsPerUnit;
        EXPECT_NEAR(strip->CanvasMax().y * strip->PixelsPerUnit, static_cast<float>(size.y), 1.0f)
            << "the banner sits at the bottom of the screen";
        for (size_t i = 0; i < std::size(screens); ++i) {
            SCOPED_TRACE(screens[i].Name);
            EXPECT_FALSE(asked[i].empty());
            EXPECT_EQ(asked[i], loaded[i]);
            // And none of them lies under the banner.
            Root->ResetState();
            screens[i].Screen->Show(true);
            Root->GameScreen->ShowRunControls(true);
            Frames(4 * 60);
            std::vector<engine::Button*> buttons;
            screens[i].Screen->GetSceneObject().GetComponentsInChildren(buttons);
            for (const engine::Button* b : buttons) {
                const engine::UiNode* n = b->Node();
                if (!n) continue;
                EXPECT_LE(n->CanvasMax().y * n->PixelsPerUnit, stripTop + 0.5f) << b->GetSceneObject().Name;
            }
            screens[i].Screen->Show(false);
        }
    }
}

// A screen's settle time is a designer value: one that is no number of seconds from 0 to 1 stops
// the load, naming its file and field.
TEST(TapGuardAsset, ASettleTimeOutOfRangeIsRefusedWithItsFileAndField) {
    engine::ProcessState::ResetAll();
    engine::RegisterUiTypes();
    const fs::path root = fs::temp_directory_path() / ("spinshot_tap_guard_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "templates");
    std::ofstream(root / "templates" / "Guarded.json") << R"({ "name": "Guarded", "children": [
        { "name": "Fine", "components": [ { "type": "TapGuard", "SettleTime": 0.25, "OnHide": true } ] },
        { "name": "Instant", "components": [ { "type": "TapGuard", "SettleTime": 0 } ] },
        { "name": "Negative", "components": [ { "type": "TapGuard", "SettleTime": -0.1 } ] },
        { "name": "Long", "components": [ { "type": "TapGuard", "SettleTime": 1.5 } ] },
        { "name": "Text", "components": [ { "type": "TapGuard", "SettleTime": "short" } ] } ] })";
    auto& db = engine::AssetDatabase::Get();
    EXPECT_FALSE(db.LoadAll(root));
    const std::string range = ": must be a number of seconds from 0 to 1";
    const std::vector<std::string> errors = db.Errors();
    ASSERT_EQ(errors.size(), 3u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "templates/Guarded.json: /children/2/components/0/SettleTime" + range);
    EXPECT_EQ(errors[1], "templates/Guarded.json: /children/3/components/0/SettleTime" + range);
    EXPECT_EQ(errors[2].rfind("templates/Guarded.json: /children/4/components/0/SettleTime: ", 0), 0u) << errors[2];
    db.Clear();
    fs::remove_all(root);
    engine::ProcessState::ResetAll();
}

// The notice's times and its group's alpha are designer values too: a time below zero or an alpha
// outside 0 to 1 stops the load, naming its file and field.
TEST(NoticeAsset, ATimeBelowZeroOrAnAlphaOutOfRangeIsRefusedWithItsFileAndField) {
    engine::ProcessState::ResetAll();
    engine::RegisterUiTypes();
    game::RegisterScreenTypes();
    const fs::path root = fs::temp_directory_path() / ("spinshot_notice_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "templates");
    std::ofstream(root / "templates" / "Notice.json") << R"({ "name": "Notice", "children": [
        { "name": "Fine", "components": [ { "type": "UiGroup", "Alpha": 0, "Blocks": false },
                                          { "type": "Notice", "PopTime": 0, "HoldTime": 1, "FadeTime": 0.4 } ] },
        { "name": "Early", "components": [ { "type": "Notice", "HoldTime": -1 } ] },
        { "name": "Bright", "components": [ { "type": "UiGroup", "Alpha": 1.5 } ] } ] })";
    auto& db = engine::AssetDatabase::Get();
    EXPECT_FALSE(db.LoadAll(root));
    EXPECT_EQ(db.Errors(), (std::vector<std::string>{
                               "templates/Notice.json: /children/1/components/0/HoldTime: must be 0 or more seconds",
                               "templates/Notice.json: /children/2/components/0/Alpha: must be between 0 and 1"}));
    db.Clear();
    fs::remove_all(root);
    engine::ProcessState::ResetAll();
}

}  // namespace
}  // namespace ui_test
