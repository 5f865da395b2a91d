#include "sdk/service_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(ServiceSettings, KeyFormatsAreCheckedBeforeAnyServiceSeesThem) {
    struct Case {
        std::string key;
        bool attribution;
        bool adsApp;
    };
    const Case cases[] = {
        {"Q7ZK2M9X4TBV8RWC3NHJ6LPD5FGY1SAE", true, false},
        {"Q7ZK2M9X4TBV8RWC3NHJ6LPD5FGY1SA", false, false},    // 31 characters
        {"Q7ZK2M9X4TBV8RWC3NHJ6LPD5FGY1SAEX", false, false},  // 33
        {"q7zk2m9x4tbv8rwc3nhj6lpd5fgy1sae", false, false},   // lower case
        {"Q7ZK2M9X4TBV8RWC3NHJ6LPD5FGY1SA ", false, false},   // a space
        {"", false, false},
        {"1a2b3c4d", false, true},
        {"1A2B3C4D", false, false},
        {"1a2b3c4g", false, false},
        {"1a2b3c4", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sdk::ServiceSettings::IsValidAttributionKey(c.key), c.attribution) << '"' << c.key << '"';
        EXPECT_EQ(sdk::ServiceSettings::IsValidAdsAppKey(c.key), c.adsApp) << '"' << c.key << '"';
    }
}

TEST(ServiceSettings, TheEnvironmentOverridesTheSettingsAsset) {
    sdk::ServiceSettings asset;
    asset.AttributionApiKey = "FROMASSETFROMASSETFROMASSETFROMA";
    asset.AdsSdkName = "from asset";

    ::unsetenv("SPINSHOT_ATTRIBUTION_API_KEY");
    ::setenv("SPINSHOT_ADS_SDK_NAME", "", 1);  // set but empty: the asset's value stays
    sdk::ServiceSettings::Install(&asset);
    EXPECT_EQ(sdk::ServiceSettings::Current().AttributionApiKey, asset.AttributionApiKey);
    EXPECT_EQ(sdk::ServiceSettings::Current().AdsSdkName, "from asset");

    ::setenv("SPINSHOT_ATTRIBUTION_API_KEY", "FROMENVIRONMENTFROMENVIRONMENT12", 1);
    sdk::ServiceSettings::Install(&asset);
    EXPECT_EQ(sdk::ServiceSettings::Current().AttributionApiKey, "FROMENVIRONMENTFROMENVIRONMENT12");

    // No settings asset at all: the environment alone.
    sdk::ServiceSettings::Install(nullptr);
    EXPECT_EQ(sdk::ServiceSettings::Current().AttributionApiKey, "FROMENVIRONMENTFROMENVIRONMENT12");
    EXPECT_EQ(sdk::ServiceSettings::Current().AdsSdkName, "");

    ::unsetenv("SPINSHOT_ATTRIBUTION_API_KEY");
    ::unsetenv("SPINSHOT_ADS_SDK_NAME");
    sdk::ServiceSettings::Install(nullptr);
}

}  // namespace
