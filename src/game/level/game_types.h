#pragma once

namespace game {

// Registers every game component and asset type under the name asset files use. Called once at start,
// before any asset is loaded.
void RegisterGameTypes();

}  // namespace game
