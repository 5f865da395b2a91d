#pragma once
// The game's sound track, following what the player sees rather than driving anything.
//
// GameSounds (on the screen root, alive for the whole process) watches the game state of the level
// being played: the menu's music before a run, a start sound and the run's music once it starts (on
// through the finale), and on a win or a loss the music fades out under a jingle, the menu's music
// coming back a moment after the jingle ends. Music and jingles follow the sound switch through the
// global volume: switched off, the music plays on silently and is there again when switched on.
// While the game stands still (the pause screen, the app in the background or minimised) every sound
// holds where it is and goes on from there when the game does; the taps of the pause screen's
// controls still sound.
//
// ClickSound plays a tap on every press of the control on its object (a button, a switch), the
// moment the finger comes down, which is when a player expects to hear it.
#include "engine/audio/audio_module.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/controls.h"
#include "game/core/enums.h"

namespace game {

class GameSounds final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(GameSounds)

    engine::AudioClip* MenuMusic = nullptr;
    engine::AudioClip* RunMusic = nullptr;
    engine::AudioClip* StartSound = nullptr;  // the tap that starts the run
    engine::AudioClip* WinSound = nullptr;
    engine::AudioClip* LoseSound = nullptr;
    float MusicVolume = 0.5f;                 // 0..1, under the one-shots
    float MusicFade = 0.6f;                   // seconds of a change of music
    float MusicBackDelay = 0.8f;              // seconds after a jingle ends before the menu's music returns
    engine::Ref<engine::AudioSource> Source;  // where the start sound and the jingles play

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;

private:
    void Enter(States state);
    void PlayOnce(const engine::AudioClip* clip);
    static void Music(const engine::AudioClip* clip, float fade);
    States _seen = States::None;
    double _menuMusicAt = -1;  // real time at which the menu's music comes back; < 0: not waiting
};

class ClickSound final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(ClickSound)

    engine::AudioClip* Clip = nullptr;
    float Volume = 1;  // 0..1
    // The screens' shared source; unset, the nearest one among the object's parents (the screen
    // root's, for a screen laid out in a file of its own or a control made at run time).
    engine::Ref<engine::AudioSource> Source;

    void Reflect(engine::Reflector& r) override;
    // Listens to the press of the control on its object (none: it stays silent).
    void Start() override;
};

}  // namespace game
