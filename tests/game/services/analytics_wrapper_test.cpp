// What each analytics operation sends: the game-analytics event (progression or ad, with the ad SDK's
// name and the ad unit as placement) and, once the social service is initialised, the social event
// with its parameters in the listed order, through the one shared eventCache.
#include "sdk/service_settings.h"
#include "services_fixture.h"

namespace services_test {
namespace {

using game::AnalyticsWrapper;

class AnalyticsWrapperTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        sdk::ServiceSettings settings;
        settings.AdsSdkName = "test-ads";
        sdk::ServiceSettings::Install(&settings);
    }
    // The game-analytics line as "Action Type Placement".
    static std::string Analytics(const nlohmann::ordered_json& line) {
        if (line["event"] == "Progression")
            return line["status"].get<std::string>() + " " + line["progression"].get<std::string>();
        return line["action"].get<std::string>() + " " + line["type"].get<std::string>() + " " +
               line["placement"].get<std::string>();
    }
};

struct Operation {
    const char* Name;
    void (*Send)();
    const char* Analytics;
    const char* Social;
};

const Operation kOperations[] = {
    {"LogLevelStart", [] { AnalyticsWrapper::LogLevelStart(0); }, "Start Level0", "LevelAchieved Level=0"},
    {"LogLevelFail", [] { AnalyticsWrapper::LogLevelFail(4); }, "Fail Level4", "FailedLevel Level=4"},
    {"LogLevelWin", [] { AnalyticsWrapper::LogLevelWin(12); }, "Complete Level12", "CompletedLevel Level=12"},
    {"ShowInterstitial", [] { AnalyticsWrapper::ShowInterstitial("Interstitial"); }, "Show Interstitial Interstitial",
     "Interstitial AdUnit=Interstitial Action=Show"},
    {"InterstitialFailed", [] { AnalyticsWrapper::InterstitialFailed("Interstitial", "Not Ready"); },
     "FailedShow Interstitial Interstitial", "Interstitial AdUnit=Interstitial Action=Failed Reason=Not Ready"},
    {"InterstitialRequest", [] { AnalyticsWrapper::InterstitialRequest("Interstitial"); },
     "Request Interstitial Interstitial", "Interstitial AdUnit=Interstitial Action=Request"},
    {"RewardedVideoFailed",
     [] { AnalyticsWrapper::RewardedVideoFailed("RV", "PrizeChest1", "Rewarded video is not ready"); },
     "FailedShow RewardedVideo RV",
     "RV AdUnit=RV Action=Failed Reason=Rewarded video is not ready Placement=PrizeChest1"},
    {"RewardedVideoReceiveAward", [] { AnalyticsWrapper::RewardedVideoReceiveAward("RV", "DoubleCoinReward"); },
     "RewardReceived RewardedVideo RV", "RV AdUnit=RV Action=AwardReceived Placement=DoubleCoinReward"},
    {"RewardedVideoStartShow", [] { AnalyticsWrapper::RewardedVideoStartShow("RV", "UnlockScreen"); },
     "Show RewardedVideo RV", "RV AdUnit=RV Action=Show Placement=UnlockScreen"},
    {"RewardedVideoLoaded", [] { AnalyticsWrapper::RewardedVideoLoaded("RV"); }, "Loaded RewardedVideo RV",
     "RV AdUnit=RV Action=Loaded"},
    {"BannerClicked", [] { AnalyticsWrapper::BannerClicked("Banner"); }, "Clicked Banner Banner",
     "Banner AdUnit=Banner Action=Clicked"},
    // The one ad event whose reason comes before its action.
    {"BannerFailed", [] { AnalyticsWrapper::BannerFailed("Banner", "509 : No fill"); }, "FailedShow Banner Banner",
     "Banner AdUnit=Banner Reason=509 : No fill Action=Failed"},
};

TEST_F(AnalyticsWrapperTest, EveryOperationSendsItsNamesAndParametersInOrder) {
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.Name);
        TearDown();
        SetUp();
        op.Send();
        const std::vector<nlohmann::ordered_json> analytics = Sent("analytics");
        ASSERT_EQ(analytics.size(), 1u);
        EXPECT_EQ(Analytics(analytics[0]), op.Analytics);
        if (analytics[0]["event"] == "Ad") {
            EXPECT_EQ(analytics[0]["sdk"], "test-ads");
        }
        EXPECT_EQ(SocialSent(), std::vector<std::string>{op.Social});
        EXPECT_EQ(Reported(op.Name), 1);
        // The game-analytics event goes first.
        EXPECT_EQ(sdk::EventJournal::Recent().front()["service"], "analytics");
    }
}

TEST_F(AnalyticsWrapperTest, BeforeTheSocialServiceStartsOnlyGameAnalyticsHears) {
    engine::ProcessState::ResetAll();  // a fresh process: the level scene has not started the social service
    for (const Operation& op : kOperations) op.Send();
    EXPECT_EQ(Sent("analytics").size(), std::size(kOperations));
    EXPECT_TRUE(Sent("social").empty());
    EXPECT_TRUE(AnalyticsWrapper::EventCache().empty()) << "the shared dictionary is not touched";

    sdk::SocialEvents::Init();
    AnalyticsWrapper::BannerClicked("Banner");
    const sdk::SocialEvents::Parameters clicked = {{"AdUnit", std::string("Banner")},
                                                   {"Action", std::string("Clicked")}};
    EXPECT_EQ(AnalyticsWrapper::EventCache(), clicked);
    // The level events build a dictionary of their own.
    AnalyticsWrapper::LogLevelStart(3);
    EXPECT_EQ(AnalyticsWrapper::EventCache(), clicked);
    // Each ad event clears it first.
    AnalyticsWrapper::RewardedVideoLoaded("RV");
    EXPECT_EQ(AnalyticsWrapper::EventCache(),
              (sdk::SocialEvents::Parameters{{"AdUnit", std::string("RV")}, {"Action", std::string("Loaded")}}));
}

}  // namespace
}  // namespace services_test
