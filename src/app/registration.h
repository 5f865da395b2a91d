#pragma once

namespace app {

// Registers every component and asset type the engine's modules and the game define, once, before
// any asset is loaded.
void RegisterAllTypes();

}  // namespace app
