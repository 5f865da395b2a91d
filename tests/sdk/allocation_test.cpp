// The services speak in the middle of play (an ad loaded, the banner's first house ad, a level won),
// and a frame of play allocates nothing on the heap: once the first event of a kind has been
// written and the overlay's canvas has been laid out, neither costs an allocation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/object_tree.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/rx/dispatch.h"
#include "engine/ui/ui_module.h"
#include "sdk/event_journal.h"
#include "sdk/house_ad_overlay.h"
#include "sdk/play_analytics.h"
#include "sdk/sdk_types.h"
#include "sdk/social_events.h"

// Counts every allocation of this test program (the benchmarks' counting operator new).
#include "../../bench/alloc_counter.h"

namespace {

namespace fs = std::filesystem;

class ServiceAllocationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::RegisterUiTypes();
        sdk::RegisterSdkTypes();
    }
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override { engine::ProcessState::ResetAll(); }
};

TEST_F(ServiceAllocationTest, AnEventWrittenAfterTheFirstOfItsKindAllocatesNothing) {
    const fs::path dir = fs::temp_directory_path() / ("spinshot-service-alloc-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "analytics.jsonl").string();
    sdk::EventJournal::Open(path);
    sdk::SocialEvents::Init();
    // Texts longer than a string keeps inside itself, as the ad units and placements are.
    const std::string sdkName = "local-house-ad-network";
    const std::string unit = "rewarded-video-main-unit";
    const sdk::SocialEvents::Parameters parameters = {
        {"AdUnit", unit}, {"Action", std::string("Loaded")}, {"Placement", std::string("double-coins-on-win")}};
    const auto frame = [&] {
        sdk::PlayAnalytics::AddAdEvent(sdk::AdAction::Loaded, sdk::AdType::RewardedVideo, sdkName, unit);
        sdk::SocialEvents::LogAppEvent("RV", parameters);
        sdk::PlayAnalytics::AddProgressionEvent(sdk::ProgressionStatus::Complete, "Level12");
        engine::MainThreadDispatcher::RunTurn();  // the frame's write
    };
    frame();
    frame();  // the dispatcher's queues have taken their turn each
    const std::uint64_t before = bench::AllocationCount();
    for (int f = 0; f < 50; ++f) frame();
    EXPECT_EQ(bench::AllocationCount() - before, 0u);

    // Every line reached the file whole, in order, and reads back as the event it was.
    sdk::EventJournal::Close();
    std::ifstream in(path);
    std::vector<nlohmann::ordered_json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
    ASSERT_EQ(lines.size(), 52u * 3);
    EXPECT_EQ(lines[0]["sdk"], sdkName);
    EXPECT_EQ(lines[0]["placement"], unit);
    EXPECT_EQ(lines[1]["parameters"].dump(),
              R"({"AdUnit":"rewarded-video-main-unit","Action":"Loaded","Placement":"double-coins-on-win"})");
    EXPECT_EQ(lines.back()["progression"], "Level12");
    fs::remove_all(dir);
}

TEST_F(ServiceAllocationTest, TheBannersFirstHouseAdAllocatesNothing) {
    engine::Input::Current().SetScreenSize({1080, 1920});
    engine::Runtime::Get().AddModule(&engine::UiModule::Instance());
    // The overlay as the network makes it: a canvas with the strip hidden, its labels outlined and
    // its creatives' texts and picture names longer than a label's first room.
    engine::Template overlayTemplate;
    engine::SceneObject& root = overlayTemplate.Storage->CreateObject("HouseAds");
    overlayTemplate.Root = &root;
    root.AddComponent<engine::Canvas>();
    auto& model = root.AddComponent<sdk::HouseAdOverlay>();
    engine::SceneObject& banner = overlayTemplate.Storage->CreateObject("Banner", &root.GetTransform());
    banner.SetActive(false);
    model.Banner = &banner;
    const auto label = [&](const char* name) {
        auto& text = overlayTemplate.Storage->CreateObject(name, &banner.GetTransform()).AddComponent<engine::Text>();
        text.OutlineWidth = 4;
        return &text;
    };
    model.BannerTitle = label("Title");
    model.BannerTagline = label("Tagline");
    model.BannerActionLabel = label("Action");
    model.BannerPicture =
        &overlayTemplate.Storage->CreateObject("Picture", &banner.GetTransform()).AddComponent<engine::UiImage>();
    sdk::HouseAdCreative ad;
    ad.Title = "JELLY QUEST: THE SWEETEST ADVENTURE";
    ad.Tagline = "Match, pop and rescue every wobbly friend!";
    ad.Action = "INSTALL FOR FREE";
    ad.Sprite.Picture = "house_ads/jelly_quest_hero_picture";
    model.Creatives = {ad};

    auto* overlay = engine::Instantiate(root, glm::vec3(0), glm::quat(1, 0, 0, 0)).GetComponent<sdk::HouseAdOverlay>();
    ASSERT_NE(overlay, nullptr);
    const auto frames = [](int n) {
        for (int f = 0; f < n; ++f) {
            engine::Input::Current().NextFrame();
            engine::Runtime::Get().Frame(1.0f / 60);
        }
    };
    // In a game the runtime's and the UI's lists are long by the time an ad comes: a screen's worth of
    // labels and buttons shown and gone grows them here.
    for (int i = 0; i < 64; ++i) {
        engine::SceneObject& o = engine::Runtime::Get().ActiveScene().CreateObject("Screen");
        o.AddComponent<engine::UiImage>();
        o.AddComponent<engine::Text>();
        o.GetTransform().SetParent(&overlay->GetTransform(), false);
    }
    frames(2);
    for (auto& child : overlay->GetSceneObject().GetTransform().Children())
        if (child->GetSceneObject().Name == "Screen") engine::Destroy(&child->GetSceneObject());
    frames(3);  // the overlay started, its canvas laid out and warmed, the screen gone
    const std::uint64_t before = bench::AllocationCount();
    overlay->ShowBanner();
    frames(3);
    EXPECT_EQ(bench::AllocationCount() - before, 0u);
    ASSERT_TRUE(overlay->BannerShown());
    EXPECT_EQ(overlay->BannerTitle->Content, ad.Title);
    EXPECT_EQ(overlay->BannerPicture->Sprite.Picture, ad.Sprite.Picture);
}

}  // namespace
