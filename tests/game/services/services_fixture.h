#pragma once
// The ads wrapper over the scriptable ad service, in a level of a chosen index, with both clocks
// driven by hand and the analytics record read back: what the game-analytics service and the social
// service received, and what the developer log said.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/rx/dispatch.h"
#include "fake_ad_mediation.h"
#include "game/core/game_data.h"
#include "game/services/ads_wrapper.h"
#include "game/services/analytics_wrapper.h"
#include "sdk/event_journal.h"
#include "sdk/social_events.h"

namespace services_test {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        LogLines().clear();
        engine::Log::SetExtraSink([](engine::LogLevel, std::string_view line) { LogLines().emplace_back(line); });
        sdk::SocialEvents::Init();
        Data.Level = 2;
        engine::Services::Set<game::GameData>(&Data);
    }
    void TearDown() override {
        Ads.reset();
        engine::Log::SetExtraSink(nullptr);
        engine::ProcessState::ResetAll();
    }

    // A started wrapper over a fresh fake service.
    void StartAds() {
        Ads = std::make_unique<game::AdsWrapper>(testing_ads::MakeFake(Net));
        Ads->Init();
        Net->Calls.clear();
    }

    // `seconds` of frames of a quarter second, each ending with the dispatcher's turn. While paused
    // only real time runs.
    static void Wait(double seconds, bool paused = false) {
        engine::Time::Paused = paused;
        for (double t = 0; t < seconds - 1e-6; t += 0.25) {
            engine::Time::Advance(0.25f);
            engine::MainThreadDispatcher::RunTurn();
        }
        engine::Time::Paused = false;
    }

    static std::vector<std::string>& LogLines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool Logged(const std::string& line) {
        for (const std::string& l : LogLines())
            if (l == line) return true;
        return false;
    }

    // The record's lines of one service ("analytics" or "social"), oldest first.
    static std::vector<nlohmann::ordered_json> Sent(const char* service) {
        std::vector<nlohmann::ordered_json> lines;
        for (const auto& line : sdk::EventJournal::Recent())
            if (line["service"] == service) lines.push_back(line);
        return lines;
    }
    // A social event as "Name Key=Value Key=Value", parameters in the order sent.
    static std::string Social(const nlohmann::ordered_json& line) {
        std::string text = line["event"];
        for (const auto& [key, value] : line["parameters"].items())
            text += " " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
        return text;
    }
    static std::vector<std::string> SocialSent() {
        std::vector<std::string> events;
        for (const auto& line : Sent("social")) events.push_back(Social(line));
        return events;
    }
    static int Reported(const char* operation) {
        const auto& reported = game::AnalyticsWrapper::Reported();
        const auto it = reported.find(operation);
        return it == reported.end() ? 0 : it->second;
    }

    game::GameData Data;
    testing_ads::FakeAdMediation* Net = nullptr;
    std::unique_ptr<game::AdsWrapper> Ads;
};

}  // namespace services_test
