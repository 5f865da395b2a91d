#pragma once
// How the run screen answers what happens on the track: counters that count up and bump, coins that
// fly from where they were picked up to the coin counter, the multiplier shown big for a moment, the
// level progress bar, and the hit moment before the lose screen's panel. Beside them, the notice that
// pops in over every screen for a moment (a video button with no video to play).
//
// Each piece animates in its own Update on fixed data made when it first wakes (the screens live for
// the whole process), so nothing here allocates while a run is played. They run on unscaled time: a
// loss slows the game clock, and the screen should still answer at full speed.
#include <array>
#include <string>
#include <vector>

#include "engine/audio/audio_module.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/controls.h"

namespace game {

// A count label that counts to each new value instead of jumping, and bumps when it gets one. Put it
// on the object of the label's Text (the bump scales that object about its pivot).
class CountingLabel final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(CountingLabel)

    engine::Ref<engine::Text> Label;
    float CountTime = 0.35f;  // seconds to catch up with a new value, however far off it is
    float Bump = 0.22f;       // how much bigger it gets at the top of a bump, fraction of its size
    float BumpTime = 0.22f;   // seconds of a bump

    void Reflect(engine::Reflector& r) override;
    // Shows `value` at once, without a bump (a new run's zero).
    void Set(long long value);
    // Counts from what it shows to `value` and bumps.
    void CountTo(long long value);
    long long Shown() const { return _shown; }
    long long Target() const { return _target; }
    void Update() override;
    void OnDisable() override;

private:
    void Write();
    double _count = 0;  // the number being shown, with its fraction
    double _rate = 0;   // counts a second towards the target
    long long _shown = 0, _target = 0;
    float _bumpLeft = 0;
};

// Coins flying from the point on the screen where they were picked up to the coin counter, which
// counts up as each lands. Put it on a layer that fills the run screen (its Graphic tells where that
// is); `Coin` is a hidden picture under it that is copied once for every coin that may fly at once.
class CoinFlight final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(CoinFlight)

    engine::Ref<engine::RectLayout> Coin;      // the flying picture, hidden
    engine::Ref<engine::Graphic> Target;       // where coins land (the coin counter's icon or label)
    engine::Ref<CountingLabel> Counter;        // counts up as coins land
    int Count = 12;                            // coins in the air at most; one more lands the oldest at once
    float FlightTime = 0.5f;                   // seconds from pick-up to counter
    float Arc = 140;                           // layout units the flight bows upwards at its middle
    float StartScale = 1.5f, EndScale = 0.7f;  // the coin pops big and shrinks into the counter

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Update() override;
    // Hidden, all in the air land at once.
    void OnDisable() override { LandAll(); }
    void LandAll();

    // A coin from `canvasPoint` (canvas units, from the top left); the counter counts to `money`
    // when it lands.
    void Launch(glm::vec2 canvasPoint, long long money);
    // Launch from a point of the 3D world, seen through the main camera.
    void LaunchFromWorld(const glm::vec3& world, long long money);
    int InFlight() const;

private:
    struct Flight {
        engine::Ref<engine::RectLayout> Layout;
        glm::vec2 From{0};
        float Age = 0;
        long long Money = 0;
        bool Flying = false;
    };
    void Land(Flight& flight);
    std::vector<Flight> _flights;  // made once, on Awake
};

// A big label that pops in, holds and fades: the multiplier just reached ("x3"). Put it on the
// label's object; it shows and hides that object itself.
class PopBanner final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(PopBanner)

    engine::Ref<engine::Text> Label;
    std::string Prefix = "x";
    float PopTime = 0.25f;   // seconds to grow in, past its size and back
    float HoldTime = 0.7f;   // seconds fully shown
    float FadeTime = 0.35f;  // seconds to fade out

    void Reflect(engine::Reflector& r) override;
    void Show(long long value);
    void Update() override;

private:
    float _age = 0;
    float _alpha = 1;  // the label's own alpha, restored on every showing
};

// A short word over every screen that pops in, holds and fades: what a video button says when no
// video can play. Put it on the notice's object beside an engine::UiGroup, whose alpha it fades (the
// group's Blocks off lets taps through to the screen beneath while it shows). It shows and hides its
// object itself.
class Notice final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(Notice)

    float PopTime = 0.2f;   // seconds to grow in, past its size and back
    float HoldTime = 0.9f;  // seconds fully shown
    float FadeTime = 0.4f;  // seconds to fade out

    void Reflect(engine::Reflector& r) override;
    // Shows it from the start, also when it is still showing from a tap before.
    void Show();
    bool Showing() const { return GetSceneObject().ActiveSelf(); }
    void Update() override;

private:
    void SetAlpha(float alpha);
    float _age = 0;
};

// The level progress bar: `Fill` is stretched from the bar's left edge to the share of the level run.
class ProgressBar final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(ProgressBar)

    engine::Ref<engine::RectLayout> Fill;
    float MinShare = 0.06f;  // the fill never gets narrower than this, so a bar at the start still shows its end cap

    void Reflect(engine::Reflector& r) override;
    void SetShare(float share);
    float Share() const { return _share; }

private:
    float _share = 0;
};

// The moment of a hit, on the lose screen's object: as the screen shows, a flash fades over the
// view, the main camera shakes and the game clock runs slow; the panel (everything in `Reveal`)
// appears only when the moment is over, with a pop, so the player first sees what happened.
class HitMoment final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(HitMoment)

    engine::Ref<engine::UiImage> Flash;                    // a full-screen picture whose alpha fades out
    std::vector<engine::Ref<engine::SceneObject>> Reveal;  // shown when the moment is over
    engine::Ref<engine::SceneObject> Pop;                  // of those, the one that pops in (the panel)
    engine::AudioClip* HitSound = nullptr;                 // the thud of the hit
    engine::Ref<engine::AudioSource> Source;               // the screens' shared source
    float Seconds = 0.75f;                                 // real seconds from the hit to the panel
    float FlashSeconds = 0.35f;                            // real seconds the flash takes to fade
    float SlowScale = 0.3f;                                // the game clock's speed during the moment
    float ShakeAmplitude = 0.3f;                           // world units
    float ShakeSeconds = 0.45f;
    float PopTime = 0.25f;  // seconds the panel takes to pop in

    void Reflect(engine::Reflector& r) override;
    void OnEnable() override;
    void Update() override;
    // Leaving the screen mid-moment gives the game clock back.
    void OnDisable() override;
    bool Revealed() const { return _revealed; }

private:
    void RevealPanel();
    void RestoreClock();
    double _start = 0;
    float _flashAlpha = 1;
    float _clockBefore = 1;
    bool _slowed = false;
    bool _revealed = false;
    float _popAge = -1;  // < 0: not popping
};

}  // namespace game
