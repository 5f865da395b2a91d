#pragma once
// RunDisplay: what the track systems show and sound while a run is on, without knowing the screens.
// The screen root (UI) implements it on the run screen's labels and the screens' shared audio source;
// Game injects it into the frame group with the other shared objects, so a system asks for it as a
// `RunDisplay*` field.
#include "engine/audio/audio_clip.h"
#include "engine/core/reflect.h"

namespace game {

class RunDisplay {
public:
    // The run screen's coin label: the counter text of `money`.
    virtual void ShowMoney(int money) = 0;
    // The run screen's kill counter: the counter text of `count`.
    virtual void ShowKilledCubes(int count) = 0;
    // The run screen's multiplier icon: shown with `icon` as its picture, or hidden.
    virtual void ShowMultiplier(bool visible, const engine::Asset* icon) = 0;
    // Plays `clip` once over whatever sounds, on the screens' shared source, only while the sound
    // switch is on. A null clip plays nothing.
    virtual void PlayOneShot(const engine::AudioClip* clip) = 0;

protected:
    ~RunDisplay() = default;
};

}  // namespace game
