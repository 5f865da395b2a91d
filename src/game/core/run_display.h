#pragma once
// RunDisplay: what the track systems show and sound while a run is on, without knowing the screens.
// The screen root (UI) implements it on the run screen's labels and the screens' shared audio source;
// Game injects it into the frame group with the other shared objects, so a system asks for it as a
// `RunDisplay*` field.
#include <glm/vec3.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/core/reflect.h"

namespace game {

class RunDisplay {
public:
    // The run screen's coin label: the counter text of `money`, at once.
    virtual void ShowMoney(int money) = 0;
    // A coin picked up at the world point `at`: a coin flies from there to the coin label, which
    // counts up to `money` when it lands.
    virtual void CoinCollected(const glm::vec3& at, int money) = 0;
    // The run screen's kill counter counts up to `count` and bumps.
    virtual void ShowKilledCubes(int count) = 0;
    // The run screen's multiplier icon: shown with `icon` as its picture, or hidden.
    virtual void ShowMultiplier(bool visible, const engine::Asset* icon) = 0;
    // The multiplier just rose to `value`: it shows big in the middle of the screen for a moment.
    virtual void AnnounceMultiplier(int value) = 0;
    // How far the run has come, 0 at the start to 1 at the finish line: the run screen's level
    // progress bar, and the figure the lose screen shows.
    virtual void ShowProgress(float fraction) = 0;
    // Plays `clip` once over whatever sounds, on the screens' shared source, only while the sound
    // switch is on. A null clip plays nothing.
    virtual void PlayOneShot(const engine::AudioClip* clip) = 0;

protected:
    ~RunDisplay() = default;
};

}  // namespace game
