// The services' keys as the level's start-up meets them: a well-formed key starts its service, a
// malformed one turns that service off with one clear log line and the game boots and plays on; no
// key ever reaches the log.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/services/ads_wrapper.h"
#include "game/services/level_loading.h"
#include "level_fixture.h"
#include "sdk/install_attribution.h"

namespace game {
namespace {

// Collects the log lines written while a level boots and checks them against the state of the
// services after start-up. Both tests walk a table of keys: each row rebuilds the fixture,
// installs changed settings, boots, loads a level once more, then inspects the service and the
// collected lines. The lines sit in static storage shared by all rows, so every set-up has to
// empty it.
class ServiceKeys : public testing::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        Lines().clear();
        // Installed after the base set-up and the clearing, so what the base set-up logs is not
        // counted. The prefix puts the level into the text, which lets one search check the
        // message and its severity together.
        engine::Log::SetExtraSink([](engine::LogLevel level, std::string_view line) {
            Lines().push_back(std::string(level == engine::LogLevel::Error ? "error: " : "") + std::string(line));
        });
    }
    void TearDown() override {
        // Removed before the base tear-down, so its log lines are not collected.
        engine::Log::SetExtraSink(nullptr);
        LevelFixture::TearDown();
    }
    // A static function, because the sink's lambda captures nothing and has no fixture object to
    // reach.
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    // Counts lines, not occurrences: a line holding the text twice adds 1.
    static int LinesWith(const std::string& text) {
        int n = 0;
        for (const std::string& l : Lines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(ServiceKeys, AMalformedAdKeyTurnsAdsOffAndTheGamePlaysOn) {
    struct Case {
        const char* Key;
        sdk::AdNetworkKind Network;
        const char* Serves;  // the network the wrapper was given
        bool Refused;
    };
    // The second key differs from the first only in letter case, and the third has 7 characters
    // instead of 8.
    const Case cases[] = {
        {"5d1e7c0a", sdk::AdNetworkKind::Local, "local", false}, {"5D1E7C0A", sdk::AdNetworkKind::Local, "none", true},
        {"5d1e7c0", sdk::AdNetworkKind::Failing, "none", true},  {"", sdk::AdNetworkKind::Local, "none", true},
        {"", sdk::AdNetworkKind::None, "none", false},  // no network asked for: no key needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.Key << '"');
        // The framework has already set the fixture up, so each row tears down first; the last row
        // is left for the framework to tear down.
        TearDown();
        SetUp();
        sdk::ServiceSettings settings = sdk::ServiceSettings::Current();
        settings.AdsAppKey = c.Key;
        settings.AdNetwork = c.Network;
        // Has to precede the boot, which is when the keys are met.
        sdk::ServiceSettings::Install(&settings);
        BootToFirstLevel();
        Helper::LoadLevel(false);
        Frames(3);
        ASSERT_NE(CurrentGame(), nullptr) << "the levels load either way";
        EXPECT_EQ(engine::Runtime::Get().ActiveScene().Name, "LevelA");
        AdsWrapper* ads = engine::Services::Get<AdsWrapper>();
        ASSERT_NE(ads, nullptr);
        EXPECT_STREQ(ads->Network().Name(), c.Serves);
        // Expects exactly one line although a level was loaded again after the boot, so a repeated
        // report fails too.
        EXPECT_EQ(LinesWith("error: ads: the application key (AdsAppKey) is not 8 lower-case hexadecimal characters; "
                            "ads are off"),
                  c.Refused ? 1 : 0);
        // An empty search text is found in every line, so the check would fail on any log output.
        if (*c.Key) {
            EXPECT_EQ(LinesWith(c.Key), 0) << "the key itself is never logged";
        }
    }
}

TEST_F(ServiceKeys, AMalformedAttributionKeyLeavesAttributionUnconnected) {
    struct Case {
        const char* Key;
        bool Connected;
    };
    // The second key is the first in lower case; the third is one character short, 31 instead of
    // 32.
    const Case cases[] = {{"Q7ZK2M9X4TBV8RWC3NHJ6LPD5FGY1SAE", true},
                          {"q7zk2m9x4tbv8rwc3nhj6lpd5fgy1sae", false},
                          {"Q7ZK2M9X4TBV8RWC3NHJ6LPD5FGY1SA", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.Key << '"');
        TearDown();
        SetUp();
        sdk::ServiceSettings settings = sdk::ServiceSettings::Current();
        settings.AttributionApiKey = c.Key;
        sdk::ServiceSettings::Install(&settings);
        BootToFirstLevel();
        Helper::LoadLevel(false);
        Frames(3);
        sdk::InstallAttribution* attribution = engine::Services::Get<sdk::InstallAttribution>();
        ASSERT_NE(attribution, nullptr) << "registered either way, so later start-ups say nothing more";
        EXPECT_EQ(attribution->IsConnected(), c.Connected);
        // Only the start of the message is matched; the rest of its wording may change freely.
        EXPECT_EQ(LinesWith("error: install attribution: the API key (AttributionApiKey) is not 32 upper-case"),
                  c.Connected ? 0 : 1);
        if (*c.Key) {
            EXPECT_EQ(LinesWith(c.Key), 0) << "the key itself is never logged";
        }
    }
}

}  // namespace
}  // namespace game
