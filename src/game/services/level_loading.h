#pragma once
// Level loading, operations of Helper (several headers extend the namespace): the screens, Boot and
// the level call these to move to a level scene.
#include <cstddef>

namespace game::Helper {

// Optionally asks the ads wrapper for an interstitial, shows the loading cover and loads (at the end
// of this frame) the level scene for the stored level, clamped to Configuration.Levels. Without a
// registered Configuration, or with an empty level list, it logs why and stays on the scene.
void LoadLevel(bool showInterstitial);

// The index into a list of `count` levels for a stored level number: past the end plays the last
// level, below zero the first. Requires count > 0.
int ClampLevel(int storedLevel, std::size_t count);

}  // namespace game::Helper
