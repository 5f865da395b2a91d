#pragma once
// Haptic: the one entry point for the short vibrations that confirm a few moments of play (a refused
// steer, a cube shot down, a prize).
//
// Stand-in until the phone back end comes: a pulse is only counted, so that dumps and tests can see
// who asked for one. The platform call plugs in behind Do().
namespace game {

class Haptic {
public:
    // One short pulse; true when the platform performed it (never, on the stand-in).
    static bool Do();

    // Pulses asked for since start-up (or the last ResetCount).
    static int PulseCount() { return _pulses; }
    static void ResetCount() { _pulses = 0; }

private:
    static inline int _pulses = 0;
};

}  // namespace game
