/*
 * Picks music and one-shot sounds from changes of the level's state, and gives controls a press
 * sound. Update polls the state each frame and calls Enter only when it differs from the last one
 * seen, so a track is not restarted while a state lasts. A win or loss also sets a single timer,
 * _menuMusicAt, which a later Update turns into the menu's music unless BeforeStart or Playing
 * cancels it first.
 */
#include "game/presentation/game_sounds.h"

#include <algorithm>

#include "engine/core/services.h"
#include "engine/core/time.h"
#include "game/core/game_data.h"

namespace game {

// ---- GameSounds ----

void GameSounds::Reflect(engine::Reflector& r) {
    r("MenuMusic", MenuMusic);
    r("RunMusic", RunMusic);
    r("StartSound", StartSound);
    r("WinSound", WinSound);
    r("LoseSound", LoseSound);
    r("MusicVolume", MusicVolume);
    r("MusicFade", MusicFade);
    r("MusicBackDelay", MusicBackDelay);
    r("Source", Source);
}

void GameSounds::Start() {
    if (engine::AudioModule* audio = engine::AudioModule::Current()) audio->SetMusicVolume(MusicVolume);
}

void GameSounds::Update() {
    // Between levels there is no GameData; a fresh level starts at None, so every level's first
    // state counts as a change.
    const GameData* level = engine::Services::Get<GameData>();
    const States state = level ? level->State : States::None;
    if (state != _seen) {
        _seen = state;
        Enter(state);
    }
    if (engine::AudioModule* audio = engine::AudioModule::Current())
        audio->SetPaused(engine::Time::PausedByGame || engine::Time::Paused);
    // Checked after Enter, so a run starting in the frame the wait ends has already cleared the
    // timer and keeps its own music. Clearing it here makes the music start once.
    if (_menuMusicAt >= 0 && engine::Time::RealSinceStartup() >= _menuMusicAt) {
        _menuMusicAt = -1;
        Music(MenuMusic, MusicFade);
    }
}

void GameSounds::Enter(States state) {
    switch (state) {
        case States::BeforeStart:
            _menuMusicAt = -1;
            Music(MenuMusic, MusicFade);
            break;
        case States::Playing:
            _menuMusicAt = -1;
            PlayOnce(StartSound);
            Music(RunMusic, MusicFade);
            break;
        case States::Win:
        case States::Lose: {
            const engine::AudioClip* jingle = state == States::Win ? WinSound : LoseSound;
            if (engine::AudioModule* audio = engine::AudioModule::Current()) audio->StopMusic(MusicFade * 0.5f);
            PlayOnce(jingle);
            const float length = jingle ? jingle->Seconds() : 0.0f;
            // With MusicBackDelay 0.8 a jingle of 2 seconds brings the menu's music back after
            // 2.8; without a jingle only the delay counts. A negative delay is taken as 0, so the
            // music never returns before the jingle's length has passed.
            _menuMusicAt = engine::Time::RealSinceStartup() + length + std::max(0.0f, MusicBackDelay);
            break;
        }
        case States::None:
        case States::FinalAnimation:
            break;  // the run's music carries on through the finale; nothing changes between levels
    }
}

void GameSounds::PlayOnce(const engine::AudioClip* clip) {
    if (engine::AudioSource* source = Source.Get()) source->PlayOneShot(clip);
}

void GameSounds::Music(const engine::AudioClip* clip, float fade) {
    engine::AudioModule* audio = engine::AudioModule::Current();
    if (!audio) return;
    // A track left unset means silence: the music playing before is faded out rather than carried
    // on.
    if (clip)
        audio->PlayMusic(*clip, fade);
    else
        audio->StopMusic(fade);
}

// ---- ClickSound ----

void ClickSound::Reflect(engine::Reflector& r) {
    r("Clip", Clip);
    r("Volume", Volume);
    r("Source", Source);
}

void ClickSound::Start() {
    engine::Clickable* control = GetSceneObject().GetComponent<engine::Clickable>();
    if (!control) return;
    if (!Source) Source = GetSceneObject().GetComponentInParent<engine::AudioSource>();
    // Owned by this behaviour: the listener goes with it.
    control->OnPress.AddListener(*this, [this] {
        // Source, Clip and Volume are read at the press, so changes made after Start still count.
        if (engine::AudioSource* source = Source.Get()) source->PlayOneShot(Clip, Volume);
    });
}

}  // namespace game
