/*
 * Checks the service settings at three points: reading them from JSON, judging the form of a key,
 * and combining the asset with the process environment. The load cases go through one helper that
 * gathers error texts, so a case passes only when its whole error list matches. The environment
 * test changes state shared by the whole process, the variables and the installed settings, so its
 * steps depend on their order and it ends by clearing both.
 */
#include "sdk/service_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// The problems of reading `json` as the settings asset, as the asset database reports them.
std::vector<std::string> LoadErrors(nlohmann::json json) {
    std::vector<std::string> errors;
    engine::ReflectContext ctx;
    ctx.Errors = &errors;
    // This name starts each expected message, as in "settings.json: /AdNetwork: ...".
    ctx.File = "settings.json";
    sdk::ServiceSettings settings;
    engine::Reflector r(engine::Reflector::Mode::Load, json, ctx);
    settings.Reflect(r);
    // "type" is let through as a key the settings need not know; a misspelt key such as "Cod" is
    // reported with its full path.
    r.CheckUnknownKeys({"type"});
    settings.AfterLoad(r);
    return errors;
}

TEST(ServiceSettings, TheLocalNetworksSettingsAreCheckedWhenTheAssetLoads) {
    struct Case {
        const char* Name;
        nlohmann::json Json;
        std::vector<std::string> Errors;
    };
    // The first case names no overlay and expects no error, since only the local network needs
    // one. The cases that leave AdNetwork out expect no overlay error either.
    const std::vector<Case> cases = {
        {"no network", {{"AdNetwork", "none"}, {"LocalAds", {{"FillRate", 0.5}}}}, {}},
        {"a fill rate past one",
         {{"LocalAds", {{"FillRate", 1.5}}}},
         {"settings.json: /LocalAds/FillRate: must be a share from 0 to 1"}},
        {"a negative load time",
         {{"LocalAds", {{"LoadSeconds", -1}}}},
         {"settings.json: /LocalAds/LoadSeconds: must be 0 seconds or more"}},
        {"a network with nothing to draw",
         {{"AdNetwork", "local"}},
         {"settings.json: /LocalAds/Overlay: names no overlay template, which the local ad network draws"}},
        {"an unknown network",
         {{"AdNetwork", "sometimes"}},
         {"settings.json: /AdNetwork: unknown value \"sometimes\""}},
        {"a misspelt failure",
         {{"LocalAds", {{"NoFill", {{"Cod", 1}}}}}},
         {"settings.json: /LocalAds/NoFill/Cod: unknown field"}},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadErrors(c.Json), c.Errors) << c.Name;
}

TEST(ServiceSettings, KeyFormatsAreCheckedBeforeAnyServiceSeesThem) {
    struct Case {
        std::string key;
        bool attribution;
        bool adsApp;
    };
    // An attribution key is exactly 32 capitals or digits; an ads app key is exactly 8 lower-case
    // hex digits, so "1a2b3c4g" fails on its last letter.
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
        // The quotes in the message make an empty key or a trailing space visible.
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
    // Installed again so that the variable set just above takes effect over the same asset.
    sdk::ServiceSettings::Install(&asset);
    EXPECT_EQ(sdk::ServiceSettings::Current().AttributionApiKey, "FROMENVIRONMENTFROMENVIRONMENT12");

    // No settings asset at all: the environment alone.
    sdk::ServiceSettings::Install(nullptr);
    EXPECT_EQ(sdk::ServiceSettings::Current().AttributionApiKey, "FROMENVIRONMENTFROMENVIRONMENT12");
    // The name variable is still set but empty, and the earlier asset's name must not linger.
    EXPECT_EQ(sdk::ServiceSettings::Current().AdsSdkName, "");

    ::unsetenv("SPINSHOT_ATTRIBUTION_API_KEY");
    ::unsetenv("SPINSHOT_ADS_SDK_NAME");
    // Comes after the variables are unset, or the environment's key would be installed again for
    // later tests.
    sdk::ServiceSettings::Install(nullptr);
}

}  // namespace
