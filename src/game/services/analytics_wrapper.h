#pragma once
// AnalyticsWrapper: the game's one entry point for level and ad events to the analytics services.
//
// Stand-in until the analytics back ends come: each level event is logged as one line and counted,
// so that dumps and tests can see what was reported. The services plug in behind these operations.
namespace game {

// What the stand-in was asked to report.
struct AnalyticsCounts {
    int Start = 0;
    int Fail = 0;
    int Win = 0;
    int LastLevel = -1;
};

class AnalyticsWrapper {
public:
    AnalyticsWrapper() = delete;

    // The run of level `level` (zero-based, reported as "Level{level}") started, failed or was won.
    static void LogLevelStart(int level);
    static void LogLevelFail(int level);
    static void LogLevelWin(int level);

    // What was reported since start-up (or the last ResetCounts), for tests and dumps.
    static const AnalyticsCounts& Reported() { return _counts; }
    static void ResetCounts() { _counts = {}; }

private:
    static inline AnalyticsCounts _counts;
};

}  // namespace game
