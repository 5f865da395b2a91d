/*
 * Ties each component class to a string name; changing a name breaks the assets that use it.
 */
#include "sdk/sdk_types.h"

#include "engine/core/type_registry.h"
#include "sdk/house_ad_overlay.h"
#include "sdk/play_analytics.h"

namespace sdk {

void RegisterSdkTypes() {
    engine::TypeRegistry::RegisterComponent<AnalyticsSettings>("AnalyticsSettings");
    engine::TypeRegistry::RegisterComponent<HouseAdOverlay>("HouseAdOverlay");
}

}  // namespace sdk
