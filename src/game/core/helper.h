#pragma once
// Helper: the game's static operations. Several headers extend this namespace; this one holds start-up
// of the long-lived services and level loading.
//
// The long-lived services (install attribution, the game-analytics settings object, the loading cover,
// the ads wrapper, the screen root) are made once and kept in engine::Services for the whole process.
// Every initialiser does nothing when its service already exists, so Boot and every level's Game call
// the same FullInit and the second and later calls only find what is there.
#include <cstddef>

namespace game {

class UI;

namespace Helper {

// Starts every long-lived service that does not exist yet, in this order: attribution, analytics,
// loading cover, ads wrapper, screen root.
void FullInit();

// Optionally asks the ads wrapper for an interstitial, shows the loading cover and loads (at the end
// of this frame) the level scene for the stored level, clamped to Configuration.Levels.
void LoadLevel(bool showInterstitial);

// The index into a list of `count` levels for a stored level number: past the end plays the last
// level, below zero the first. Requires count > 0.
int ClampLevel(int storedLevel, std::size_t count);

// The registered UI, made from Configuration.UI first when missing (nullptr only on a configuration
// without a UI template, which is logged).
UI* InitializeUi();
void InitializeLoadingScreen();
void InitializeAds();
void InitializeAnalytics();
void InitializeAttribution();

}  // namespace Helper
}  // namespace game
