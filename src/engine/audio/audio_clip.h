#pragma once
// Sounds as designer data: an AudioClip (asset type "AudioClip") describes a short synthesised
// sound — a waveform whose pitch sweeps from Frequency to EndFrequency, mixed with noise, shaped by an
// attack/decay/sustain/release envelope — and is rendered to 16-bit mono PCM once: when it is loaded,
// or, in a windowed start, by the sound loader after the first frame (engine/audio/sound_loader.h).
// Blips, pops, booms and sweeps are all this; a WAV file stands in for anything richer (the game's
// own sounds and music are WAVs written by tools/make_sounds.py).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/reflect.h"

namespace engine {

enum class Waveform { Sine, Square, Triangle, Saw, Noise };
template <>
struct EnumNames<Waveform> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"Sine", "Square", "Triangle", "Saw", "Noise"};
        return n;
    }
};

class AudioClip : public Asset {
public:
    static constexpr int SampleRate = 44100;

    Waveform Wave = Waveform::Sine;
    float Frequency = 440;   // Hz at the start
    float EndFrequency = 0;  // Hz at the end; 0 keeps Frequency (no sweep). The sweep is exponential.
    float Duration = 0.2f;   // seconds, at most 10
    float Attack = 0.005f;   // seconds to full level
    float Decay = 0.05f;     // seconds from full level down to Sustain
    float Sustain = 0.7f;    // level held until the release (0..1)
    float Release = 0.1f;    // seconds fading to silence at the end
    float Noise = 0;         // 0..1: share of white noise mixed in
    float Volume = 0.8f;     // peak level 0..1
    std::string File;        // a WAV file used instead of synthesis: relative to the asset set's folder

    AudioClip() = default;
    ~AudioClip() override;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Loading checks the parameters (and that File is a WAV file) and renders the PCM, or queues it
    // for the sound loader while that defers.
    void Reflect(Reflector& r) override;
    // "" when the parameters can be rendered, else what is wrong.
    std::string Validate() const;
    // Renders Pcm from the parameters (or reads File). Deterministic: the same clip, the same samples.
    bool Render();
    // Queued for the sound loader and not rendered yet: no samples to play, none to be had now.
    bool Waiting() const { return _waiting.load(std::memory_order_acquire); }
    // What rendering takes, in samples about (the loader renders the cheapest first).
    size_t RenderCost() const;

    const std::vector<int16_t>& Pcm() const { return _pcm; }
    float Seconds() const { return static_cast<float>(_pcm.size()) / SampleRate; }
    // Bumped on every render, so a back end knows its converted copy is stale.
    uint32_t Version() const { return _version; }

private:
    // "" when File opens and starts as a WAV file does, else what is wrong; notes the file's size.
    std::string CheckFile();
    // "file: /pointer/File" of the asset that queued it, for a problem found when it renders.
    std::string _origin;
    std::vector<int16_t> _pcm;
    uint32_t _version = 0;
    size_t _fileBytes = 0;
    std::atomic<bool> _waiting = false;  // written by the loader's worker, read by the main thread
};

}  // namespace engine
