#pragma once
// Haptic: the one entry point for the short vibrations that confirm a few moments of play (a refused
// steer, a cube shot down, a prize chest opening): the phone's standard feedback of a virtual-key
// press. Callers ignore the answer.
//
// The platform's half is a HapticFeedbackManager, made at start-up with the other services (Init;
// else on the first pulse) and kept for the life of the process, so its lookups are done once, never
// in the middle of a run, and every pulse is one call. Back ends, one file
// each, chosen by the build:
//   haptic_null.cpp     every desktop build and every test: nothing to ask, every pulse answers false
//   haptic_android.cpp  Android: the view system's haptic feedback through the Java layer
// Pulses are counted whatever the back end, so dumps and tests see who asked for one.
#include <memory>

namespace sdk {

class Haptic {
public:
    Haptic() = delete;

    // Makes the manager when there is none yet (start-up), so no pulse in play has to.
    static void Init();

    // One short pulse; true when the platform performed it. Makes the manager when Init has not.
    static bool Do();

    // Pulses asked for since start-up (or the last process reset).
    static int PulseCount();

    class HapticFeedbackManager {
    public:
        virtual ~HapticFeedbackManager() = default;
        // One pulse; true when the platform performed it.
        virtual bool Execute() = 0;
        // The build's back end (defined in its file).
        static std::unique_ptr<HapticFeedbackManager> Create();
    };

    // What makes the manager: the build's back end, or a test's (nullptr puts the build's back).
    // Drops the manager made so far, so the next pulse makes one with `maker`.
    using ManagerMaker = std::unique_ptr<HapticFeedbackManager> (*)();
    static void SetManagerMaker(ManagerMaker maker);

private:
    static inline std::unique_ptr<HapticFeedbackManager> mHapticFeedbackManager;
    static inline ManagerMaker _maker = nullptr;
    static inline int _pulses = 0;
    // A fresh process has made no manager and asked for no pulse.
    static void Reset();
    static const bool _resetRegistered;
};

}  // namespace sdk
