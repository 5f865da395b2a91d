#include "sdk/event_journal.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/time.h"
#include "engine/rx/dispatch.h"

namespace sdk::EventJournal {
namespace {

namespace fs = std::filesystem;

struct JournalState {
    std::string Path;  // empty: not writing
    std::uintmax_t MaxBytes = kDefaultMaxBytes;
    std::uintmax_t Bytes = 0;  // of the file as it is now
    std::vector<std::string> Waiting;
    bool WritePosted = false;
    bool Warned = false;
    std::deque<nlohmann::ordered_json> Recent;
    int Appended = 0;
};

JournalState& State() {
    static JournalState s;
    return s;
}

void Warn(const std::string& what) {
    JournalState& s = State();
    if (s.Warned) return;
    s.Warned = true;
    engine::Log::Warning("analytics record: {}; events are no longer written to {}", what, s.Path);
}

// Moves a full file aside, so the next lines start a fresh one.
void Rotate(JournalState& s) {
    std::error_code ec;
    fs::rename(s.Path, RotatedPath(s.Path), ec);
    if (ec) return Warn("cannot rotate the file: " + ec.message());
    s.Bytes = 0;
}

void Reset() {
    Close();
    JournalState& s = State();
    s = JournalState{};
}

[[maybe_unused]] const bool kReset = engine::ProcessState::Register("analytics record", &Reset);

}  // namespace

void Open(const std::string& path, std::uintmax_t maxBytes) {
    Close();
    JournalState& s = State();
    s.Path = path;
    s.MaxBytes = maxBytes;
    s.Warned = false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    s.Bytes = ec ? 0 : size;
}

void Close() {
    Flush();
    State().Path.clear();
}

nlohmann::ordered_json NewLine(const char* service) {
    nlohmann::ordered_json line;
    line["frame"] = engine::Time::FrameCount();
    line["time"] = std::round(engine::Time::RealSinceStartup() * 1000.0) / 1000.0;
    line["service"] = service;
    return line;
}

void Append(nlohmann::ordered_json line) {
    JournalState& s = State();
    ++s.Appended;
    if (!s.Path.empty()) s.Waiting.push_back(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    s.Recent.push_back(std::move(line));
    if (s.Recent.size() > kRecentLines) s.Recent.pop_front();
    if (!s.Waiting.empty() && !s.WritePosted) {
        s.WritePosted = true;
        engine::MainThreadDispatcher::Post([] { Flush(); });
    }
}

void Flush() {
    JournalState& s = State();
    s.WritePosted = false;
    if (s.Waiting.empty()) return;
    std::vector<std::string> lines = std::move(s.Waiting);
    s.Waiting.clear();
    if (s.Path.empty() || s.Warned) return;

    std::uintmax_t batch = 0;
    for (const std::string& l : lines) batch += l.size() + 1;
    // A batch larger than the cap on its own still goes into a fresh file, whole.
    if (s.Bytes > 0 && s.Bytes + batch > s.MaxBytes) Rotate(s);
    if (s.Warned) return;

    std::ofstream out(s.Path, std::ios::binary | std::ios::app);
    for (const std::string& l : lines) out << l << '\n';
    out.close();
    if (!out) return Warn("cannot write the file");
    s.Bytes += batch;
}

const std::deque<nlohmann::ordered_json>& Recent() { return State().Recent; }

int AppendedCount() { return State().Appended; }

std::string RotatedPath(const std::string& path) {
    fs::path p(path);
    return (p.parent_path() / (p.stem().string() + ".1" + p.extension().string())).string();
}

}  // namespace sdk::EventJournal
