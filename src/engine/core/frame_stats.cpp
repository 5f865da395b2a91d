/*
 * Measures frame times and the time spent in named sections, then reports percentiles, the
 * costliest sections and what made up the slowest frame. BeginFrame and EndFrame bracket a frame,
 * while Open and Close bracket sections on a small stack inside it. Close books each section's
 * time without that of the sections nested in it, and EndFrame files the frame in a histogram.
 * Summarise reads these totals, and ToJson and ToText format its result. All of it shares one
 * state without a lock.
 */
#include "engine/core/frame_stats.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/core/process_state.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// One bucket a microsecond up to kFine µs, then kCoarseUs µs each up to about a second; the last
// holds everything longer.
constexpr std::size_t kFine = 8192, kCoarseUs = 128, kBuckets = 2 * kFine;

// A frame of 10,000 µs goes to bucket 8192 + (10000 - 8192) / 128 = 8206. The coarse half ends at
// 8192 + 8192 * 128 = 1,056,768 µs; longer frames are clamped into the last bucket, and negative
// times count as zero.
std::size_t BucketOf(std::int64_t ns) {
    const auto us = static_cast<std::size_t>(std::max<std::int64_t>(ns, 0) / 1000);
    return us < kFine ? us : std::min(kFine + (us - kFine) / kCoarseUs, kBuckets - 1);
}

// The longest time a bucket holds, in seconds.
double BucketTop(std::size_t b) {
    // The upper edge of the bucket: 8206 gives 8192 + 15 * 128 = 10,112 µs.
    return 1e-6 * static_cast<double>(b < kFine ? b + 1 : kFine + (b - kFine + 1) * kCoarseUs);
}
constexpr int kMaxDepth = 16;

struct OpenSection {
    int Section = 0;
    std::int64_t Start = 0;
    std::int64_t Inside = 0;  // time of the sections timed inside this one
};

// A section's number is its index in Names and in the three time vectors, so these four must grow
// together.
struct State {
    std::array<std::uint32_t, kBuckets> Histogram{};
    std::uint64_t Frames = 0;
    std::int64_t TotalNs = 0, MaxNs = 0;
    std::vector<std::string> Names;
    std::vector<std::int64_t> SectionNs;
    // The frame being measured, section by section, and the same for the slowest frame so far: a
    // spike shows what made it, which the totals over thousands of frames hide.
    std::vector<std::int64_t> FrameSectionNs, SlowestFrameSectionNs;
    std::uint64_t SlowestFrame = 0;  // its number among the measured frames, from 1
    std::array<OpenSection, kMaxDepth> Stack{};
    int Depth = 0;
    // Negative while no frame is being measured.
    std::int64_t FrameStart = -1;
    FrameStats::AllocationCounter Counter = nullptr;
    std::uint64_t FrameAllocStart = 0;
    std::uint64_t Allocations = 0, FramesAllocating = 0;

    // Names and the allocation counter stay, and the vectors keep their lengths, so section
    // numbers already handed out remain valid. Sections still open are dropped without being
    // booked.
    void ClearMeasures() {
        Histogram.fill(0);
        Frames = 0;
        TotalNs = MaxNs = 0;
        std::fill(SectionNs.begin(), SectionNs.end(), 0);
        std::fill(FrameSectionNs.begin(), FrameSectionNs.end(), 0);
        std::fill(SlowestFrameSectionNs.begin(), SlowestFrameSectionNs.end(), 0);
        SlowestFrame = 0;
        Depth = 0;
        FrameStart = -1;
        Allocations = FramesAllocating = 0;
    }
};

State& S() {
    static State state;
    return state;
}

// Smallest time t (seconds) with at least `q` of the frames no longer than t, to the microsecond.
double Percentile(const State& s, double q) {
    if (s.Frames == 0) return 0;
    // Rounded up to a whole frame: with 150 frames and q = 0.99, 148.5 becomes 149, and the loop
    // stops at the bucket holding the 149th shortest frame.
    const auto wanted = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(s.Frames)));
    std::uint64_t seen = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        seen += s.Histogram[b];
        // At least one frame is wanted, or q = 0 would stop at the first bucket even when it is
        // empty. The bucket's top is capped by the longest frame: a single frame of 10,000 µs
        // answers 10,000, not 10,112.
        if (seen >= std::max<std::uint64_t>(wanted, 1))
            return std::min(BucketTop(b), static_cast<double>(s.MaxNs) * 1e-9);
    }
    return static_cast<double>(s.MaxNs) * 1e-9;
}

// Section names stay: code holds their numbers from its set-up on, as it holds registered types.
[[maybe_unused]] const bool kReset = ProcessState::Register("frame stats", [] {
    FrameStats::Enable(false);
    S().Counter = nullptr;
});

// The `count` sections with the most time in `ns`, each with its share of `total`.
std::vector<FrameStats::Share> Slowest(const State& s, const std::vector<std::int64_t>& ns, std::int64_t total,
                                       std::size_t count) {
    std::vector<std::size_t> order(s.Names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so sections with equal times keep the order in which they were registered.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ns[a] > ns[b]; });
    std::vector<FrameStats::Share> out;
    for (std::size_t i = 0; i < order.size() && out.size() < count; ++i) {
        const std::int64_t own = ns[order[i]];
        // The order is descending, so nothing after the first section without time can have any.
        if (own <= 0) break;
        out.push_back({s.Names[order[i]], static_cast<double>(own) * 1e-9,
                       total > 0 ? static_cast<double>(own) / static_cast<double>(total) : 0.0});
    }
    return out;
}

}  // namespace

// Clears the measures when switching off as well, so a summary has to be taken before that.
void FrameStats::Enable(bool on) {
    S().ClearMeasures();
    s_on = on;
}

// The same name gives the same number again. The search is linear, so callers do better to keep
// the number than to ask each time.
int FrameStats::Section(std::string_view name) {
    State& s = S();
    for (std::size_t i = 0; i < s.Names.size(); ++i)
        if (s.Names[i] == name) return static_cast<int>(i);
    s.Names.emplace_back(name);
    s.SectionNs.push_back(0);
    s.FrameSectionNs.push_back(0);
    s.SlowestFrameSectionNs.push_back(0);
    return static_cast<int>(s.Names.size() - 1);
}

int FrameStats::Section(const std::type_info& type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string_view name = status == 0 && readable ? std::string_view(readable) : std::string_view(type.name());
    // Without namespaces and template arguments: "game::CubeGravitySystem" shows as CubeGravitySystem.
    const std::size_t args = name.find('<');
    // Searched only up to the first '<', so a "::" inside template arguments cannot cut the name
    // in the wrong place.
    const std::size_t colon = name.substr(0, args).rfind("::");
    if (colon != std::string_view::npos) name.remove_prefix(colon + 2);
    // The name still points into the demangled buffer; Section copies it, so the buffer can be
    // freed only afterwards.
    const int section = Section(name);
    std::free(readable);
    return section;
}

void FrameStats::BeginFrame() {
    if (!s_on) return;
    State& s = S();
    // Section time booked since the last frame ended is dropped here from the per-frame figures,
    // though it stays in the totals.
    std::fill(s.FrameSectionNs.begin(), s.FrameSectionNs.end(), 0);
    s.FrameStart = Now();
    if (s.Counter) s.FrameAllocStart = s.Counter();
}

void FrameStats::EndFrame() {
    State& s = S();
    // An end without a begin counts nothing; this also covers a frame during which the stats were
    // restarted.
    if (!s_on || s.FrameStart < 0) return;
    const std::int64_t ns = Now() - s.FrameStart;
    s.FrameStart = -1;
    ++s.Frames;
    s.TotalNs += ns;
    // Strictly longer, so the first of several equally slow frames is kept. Its sections must be
    // closed before EndFrame, since an open one has booked nothing yet.
    if (ns > s.MaxNs) {
        s.MaxNs = ns;
        s.SlowestFrame = s.Frames;
        std::copy(s.FrameSectionNs.begin(), s.FrameSectionNs.end(), s.SlowestFrameSectionNs.begin());
    }
    ++s.Histogram[BucketOf(ns)];
    if (s.Counter) {
        // The counter is a running total, so the frame's share is the difference from its value at
        // BeginFrame.
        const std::uint64_t allocations = s.Counter() - s.FrameAllocStart;
        s.Allocations += allocations;
        if (allocations) ++s.FramesAllocating;
    }
}

// The token is the stack depth before the push. -1 means that nothing was opened, because the
// stack is full or the number unknown, and must not be handed to Close.
int FrameStats::Open(int section) {
    State& s = S();
    if (s.Depth >= kMaxDepth || section < 0 || static_cast<std::size_t>(section) >= s.SectionNs.size()) return -1;
    s.Stack[static_cast<std::size_t>(s.Depth)] = {section, Now(), 0};
    return s.Depth++;
}

void FrameStats::Close(int token) {
    State& s = S();
    // Closed already, by a section around it, or stats restarted in the meantime.
    if (s.Depth <= token) return;
    // One reading serves all sections closed by this call, so an inner one never ends after the
    // one around it.
    const std::int64_t now = Now();
    while (s.Depth > token) {
        const OpenSection& open = s.Stack[static_cast<std::size_t>(--s.Depth)];
        const std::int64_t elapsed = now - open.Start;
        s.SectionNs[static_cast<std::size_t>(open.Section)] += elapsed - open.Inside;
        s.FrameSectionNs[static_cast<std::size_t>(open.Section)] += elapsed - open.Inside;
        // The parent is charged the full elapsed time, nested sections included. If an outer
        // section runs 10 ms around an inner one of 3 ms, the inner books 3, the outer's Inside
        // becomes 3, and the outer books 7.
        if (s.Depth > 0) s.Stack[static_cast<std::size_t>(s.Depth - 1)].Inside += elapsed;
    }
}

void FrameStats::SetAllocationCounter(AllocationCounter counter) { S().Counter = counter; }

// Leaves measuring on or off as it was; a frame under way is abandoned and counting resumes at the
// next BeginFrame.
void FrameStats::Restart() { S().ClearMeasures(); }

FrameStats::Summary FrameStats::Summarise(std::size_t slowest) {
    const State& s = S();
    Summary out;
    out.Frames = s.Frames;
    out.P50 = Percentile(s, 0.50);
    out.P99 = Percentile(s, 0.99);
    out.Max = static_cast<double>(s.MaxNs) * 1e-9;
    out.Slowest = Slowest(s, s.SectionNs, s.TotalNs, slowest);
    out.SlowestFrame = s.SlowestFrame;
    // Shares here are of the slowest frame's time, while those above are of all frames together.
    out.SlowestFrameSections = Slowest(s, s.SlowestFrameSectionNs, s.MaxNs, slowest);
    out.AllocationsCounted = s.Counter != nullptr;
    out.Allocations = s.Allocations;
    out.FramesAllocating = s.FramesAllocating;
    out.AllocationsPerFrame = s.Frames ? static_cast<double>(s.Allocations) / static_cast<double>(s.Frames) : 0.0;
    return out;
}

nlohmann::json FrameStats::ToJson() {
    const Summary sum = Summarise();
    nlohmann::json slowest = nlohmann::json::array();
    for (const Share& share : sum.Slowest)
        slowest.push_back({{"name", share.Name}, {"ms", share.Seconds * 1e3}, {"share", share.Share}});
    nlohmann::json out{{"frames", sum.Frames},
                       {"frame_ms", {{"p50", sum.P50 * 1e3}, {"p99", sum.P99 * 1e3}, {"max", sum.Max * 1e3}}},
                       {"slowest", slowest}};
    nlohmann::json frame = nlohmann::json::array();
    for (const Share& share : sum.SlowestFrameSections)
        frame.push_back({{"name", share.Name}, {"ms", share.Seconds * 1e3}, {"share", share.Share}});
    out["slowest_frame"] = {{"frame", sum.SlowestFrame}, {"ms", sum.Max * 1e3}, {"sections", frame}};
    // The entry is an object when allocations are counted and a plain string otherwise, so a
    // reader must check which it got.
    if (sum.AllocationsCounted)
        out["allocations"] = {{"total", sum.Allocations},
                              {"per_frame", sum.AllocationsPerFrame},
                              {"frames_allocating", sum.FramesAllocating}};
    else
        out["allocations"] = "not counted";
    return out;
}

std::string FrameStats::ToText() {
    const Summary sum = Summarise();
    std::string out = fmt::format("frame stats over {} frames: p50 {:.3f} ms, p99 {:.3f} ms, max {:.3f} ms\n",
                                  sum.Frames, sum.P50 * 1e3, sum.P99 * 1e3, sum.Max * 1e3);
    for (const Share& share : sum.Slowest)
        out += fmt::format("  {:<32} {:5.1f} %  ({:.3f} ms a frame)\n", share.Name, share.Share * 100,
                           sum.Frames ? share.Seconds * 1e3 / static_cast<double>(sum.Frames) : 0.0);
    if (sum.SlowestFrame > 0) {
        out += fmt::format("  slowest frame: number {} of them, {:.3f} ms:", sum.SlowestFrame, sum.Max * 1e3);
        for (const Share& share : sum.SlowestFrameSections)
            out += fmt::format(" {} {:.3f} ms,", share.Name, share.Seconds * 1e3);
        // Turns the last section's comma into the line end, or the colon when no section had time.
        out.back() = '\n';
    }
    if (sum.AllocationsCounted)
        out += fmt::format("  allocations: {:.2f} a frame ({} in {} frames)\n", sum.AllocationsPerFrame,
                           sum.Allocations, sum.FramesAllocating);
    else
        out += "  allocations: not counted\n";
    return out;
}

}  // namespace engine
