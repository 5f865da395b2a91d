#pragma once

namespace game {

// Registers every game component and asset type under the name asset files use. Called once at start,
// before any asset is loaded.
void RegisterGameTypes();

// One table of every type name the asset files may use: the engine modules' first, then the game's.
// What the game and every program or test that loads the shipped assets calls; later calls do nothing.
void RegisterAllTypes();

}  // namespace game
