#pragma once
#include <nlohmann/json.hpp>

namespace game {

// The game's sections of the end-of-run dump: "GameData" (the level's state, null outside a level),
// "Player" (the character on the cylinder: polar position, what it may still do, its animator
// state), "Camera" (where the rig's camera is and the preset it eases to), "Tutorial" (whether the
// first level's drag hint is shown), "Haptics" (pulses asked for so far), "Progress" (every stored
// property by name, and the two owned-item lists), "Services" (the registry's long-lived objects and
// how many of each exist in the scenes), "Ads" (the ad network, what was asked of it and what it
// answered, rewards granted, the pacing state) and "Analytics" (the events reported, by name). Keys
// and other secrets never appear.
void RegisterDumpSections();

nlohmann::json DumpGameData();
nlohmann::json DumpPlayer();
nlohmann::json DumpCamera();
nlohmann::json DumpTutorial();
nlohmann::json DumpHaptics();
nlohmann::json DumpProgress();
nlohmann::json DumpServices();
nlohmann::json DumpAds();
nlohmann::json DumpAnalytics();

}  // namespace game
