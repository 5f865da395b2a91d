#pragma once
// Start-up of the long-lived services, operations of Helper (several headers extend the namespace;
// level loading is in game/services/level_loading.h).
//
// The long-lived services (install attribution, the game-analytics settings object, the loading cover,
// the ads wrapper, the screen root, the haptic back end) are made once and kept in engine::Services for the whole
// process. Every initialiser does nothing when its service already exists, so Boot and every level's Game call the same
// FullInit and the second and later calls only find what is there.
namespace game {

class UI;

namespace Helper {

// Starts every long-lived service that does not exist yet, in this order: attribution, analytics,
// loading cover, ads wrapper, screen root, the haptic back end.
void FullInit();

// The registered UI, made from Configuration.UI first when missing (nullptr only on a configuration
// without a UI template, which is logged).
UI* InitializeUi();
void InitializeLoadingScreen();
void InitializeAds();
void InitializeAnalytics();
void InitializeAttribution();

}  // namespace Helper
}  // namespace game
