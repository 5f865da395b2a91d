#pragma once
// Haptic: the one entry point for the short vibrations that confirm a few moments of play (a refused
// steer, a cube shot down, a prize): the phone's standard feedback of a virtual-key press.
//
// Back ends, one file each, chosen by the build: haptic_null.cpp (every desktop build and every test;
// counts the pulses asked for and performs none).
namespace sdk {

class Haptic {
public:
    Haptic() = delete;

    // One short pulse; true when the platform performed it. Callers ignore the answer.
    static bool Do();

    // Pulses asked for since start-up (or the last process reset).
    static int PulseCount();
};

}  // namespace sdk
