#pragma once
namespace sdk {

// Registers the component types of the services' scene objects ("AnalyticsSettings",
// "HouseAdOverlay") with the type registry, so asset files can name them. Once, before assets load.
void RegisterSdkTypes();

}  // namespace sdk
