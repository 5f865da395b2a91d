#pragma once
// Frame statistics for designers and benchmarks (spinshot --stats, bench/frame_bench): how long each
// frame of the simulation takes and which parts of it cost the most.
//
// Off by default; while off every hook below is one test of a flag. The runtime measures each frame
// (steps 1 to 5: input, physics, behaviours, routines, late hooks and destruction; drawing is not
// part of it) and each module, the behaviours and the routines as sections; the level's frame group
// adds each of its systems. Sections nest: a section's time is its own, without the sections timed
// inside it (the systems inside the behaviours' Update, the built-in player inside input), so the
// shares of all sections add up to the frame.
//
//     const int section = engine::FrameStats::Section("PhysicsModule");  // once, at set-up
//     { engine::FrameStats::Scope timed(section); Step(); }             // every frame
//
// Frame times go into a histogram (to the microsecond up to 8 ms, to 128 µs up to a second), so a
// run of any length keeps a fixed size and nothing allocates while frames are measured. Main thread
// only.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace engine {

class FrameStats {
public:
    static bool On() { return s_on; }
    // Turning on clears what was measured; sections registered so far stay.
    static void Enable(bool on);

    // The section of this name, added on first use (allocates then; reuse the number).
    static int Section(std::string_view name);
    // The section named after a type, without its namespaces ("CubeGravitySystem").
    static int Section(const std::type_info& type);

    // Around one frame (the runtime calls them).
    static void BeginFrame();
    static void EndFrame();

    // Opens a timed section; answers the token for End, or -1 while stats are off. A section left
    // open (an exception passed its End) closes when one around it ends.
    static int Begin(int section) { return s_on ? Open(section) : -1; }
    static void End(int token) {
        if (token >= 0) Close(token);
    }

    // Times its section from construction to destruction.
    class Scope {
    public:
        explicit Scope(int section) : _token(Begin(section)) {}
        ~Scope() { End(_token); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int _token;
    };

    // Counts the process's heap allocations, when the program links a counting allocator (the
    // benchmarks do); without one the report says "not counted".
    using AllocationCounter = std::uint64_t (*)();
    static void SetAllocationCounter(AllocationCounter counter);

    struct Share {
        std::string Name;
        double Seconds = 0;  // its own time over every measured frame
        double Share = 0;    // of the measured frames' whole time
    };
    struct Summary {
        std::uint64_t Frames = 0;
        double P50 = 0, P99 = 0, Max = 0;  // seconds
        std::vector<Share> Slowest;        // by time, most first
        // The slowest frame (its number among the measured ones, from 1; 0: none) and its slowest
        // sections, each with its share of that frame.
        std::uint64_t SlowestFrame = 0;
        std::vector<Share> SlowestFrameSections;
        bool AllocationsCounted = false;
        std::uint64_t Allocations = 0;       // in measured frames
        std::uint64_t FramesAllocating = 0;  // measured frames with at least one allocation
        double AllocationsPerFrame = 0;
    };
    // What the frames measured since Enable (or Restart) show; `slowest` sections at most.
    static Summary Summarise(std::size_t slowest = 5);
    // Forgets the frames measured so far (a benchmark's warm-up), keeping sections and the flag.
    static void Restart();

    // The --stats section of the dump: frame p50/p99/max in milliseconds, the slowest sections with
    // their share, the slowest frame's own slowest sections, allocations per frame (or "not counted").
    static nlohmann::json ToJson();
    // The same as lines of text, as spinshot prints it at exit.
    static std::string ToText();

private:
    static int Open(int section);
    static void Close(int token);
    static inline bool s_on = false;
};

}  // namespace engine
