#include "sdk/event_journal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/time.h"
#include "engine/rx/dispatch.h"

namespace sdk::EventJournal {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Room made once for the longest line and the lines of a busy frame; a longer one grows its buffer
// once and keeps it.
constexpr std::size_t kLineBytes = 512;
constexpr std::size_t kWaitingBytes = 16 * 1024;

// Writes single values into Text exactly as Json::dump would: the library's own serializer, made
// once over the one buffer, and values held in reused JSON values (a string value keeps its room).
struct LineWriter {
    // The serializer writes into Text through a reference: the writer stays where it was made.
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    std::string Text;
    std::shared_ptr<nlohmann::detail::output_adapter_protocol<char>> Sink =
        std::make_shared<nlohmann::detail::output_string_adapter<char>>(Text);
    nlohmann::detail::serializer<Json> Serializer{Sink, ' ', Json::error_handler_t::replace};
    Json String = std::string();
    Json Number = 0L;
    Json Real = 0.0;
    bool Comma = false;  // a field came before in the current object

    LineWriter() {
        Text.reserve(kLineBytes);
        String.get_ref<std::string&>().reserve(kLineBytes);
    }
    void Value(const Json& v) { Serializer.dump(v, false, false, 0); }
    void Value(std::string_view s) {
        String.get_ref<std::string&>().assign(s);
        Value(String);
    }
    void Key(std::string_view key) {
        if (Comma) Text.push_back(',');
        Comma = true;
        Value(key);
        Text.push_back(':');
    }
};

struct JournalState {
    std::string Path;  // empty: not writing
    std::string Rotated;
    std::uintmax_t MaxBytes = kDefaultMaxBytes;
    std::uintmax_t Bytes = 0;   // of the file as it is now
    std::FILE* File = nullptr;  // open from the first write until Close or a rotation
    std::string Waiting;        // whole lines, each ending in a newline
    bool WritePosted = false;
    bool Warned = false;
    std::array<std::string, kRecentLines> Recent;  // a ring: the oldest at Appended % kRecentLines
    int Appended = 0;

    JournalState() {
        Waiting.reserve(kWaitingBytes);
        for (std::string& slot : Recent) slot.reserve(kLineBytes / 2);
    }
};

JournalState& State() {
    static JournalState s;
    return s;
}

LineWriter& Writer() {
    static LineWriter w;
    return w;
}

Line& TheLine() {
    static Line line;
    return line;
}

void Warn(const std::string& what) {
    JournalState& s = State();
    if (s.Warned) return;
    s.Warned = true;
    engine::Log::Warning("analytics record: {}; events are no longer written to {}", what, s.Path);
}

void CloseFile(JournalState& s) {
    if (!s.File) return;
    if (std::fclose(s.File) != 0) Warn("cannot write the file");
    s.File = nullptr;
}

// Moves a full file aside, so the next lines start a fresh one.
void Rotate(JournalState& s) {
    CloseFile(s);
    std::error_code ec;
    fs::rename(s.Path, s.Rotated, ec);
    if (ec) return Warn("cannot rotate the file: " + ec.message());
    s.Bytes = 0;
}

void Reset() {
    Close();
    State() = JournalState{};
}

[[maybe_unused]] const bool kReset = engine::ProcessState::Register("analytics record", &Reset);

}  // namespace

void Open(const std::string& path, std::uintmax_t maxBytes) {
    Close();
    JournalState& s = State();
    s.Path = path;
    s.Rotated = RotatedPath(path);
    s.MaxBytes = maxBytes;
    s.Warned = false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    s.Bytes = ec ? 0 : size;
}

void Close() {
    Flush();
    JournalState& s = State();
    CloseFile(s);
    s.Path.clear();
}

Line& Line::Field(std::string_view key, std::string_view value) {
    LineWriter& w = Writer();
    w.Key(key);
    w.Value(value);
    return *this;
}

Line& Line::Field(std::string_view key, long value) {
    LineWriter& w = Writer();
    w.Key(key);
    w.Number = value;
    w.Value(w.Number);
    return *this;
}

Line& Line::BeginObject(std::string_view key) {
    LineWriter& w = Writer();
    w.Key(key);
    w.Text.push_back('{');
    w.Comma = false;
    return *this;
}

Line& Line::EndObject() {
    LineWriter& w = Writer();
    w.Text.push_back('}');
    w.Comma = true;
    return *this;
}

std::string_view Line::Text() const { return Writer().Text; }

Line& NewLine(const char* service) {
    LineWriter& w = Writer();
    w.Text.clear();
    w.Text.push_back('{');
    w.Comma = false;
    Line& line = TheLine();
    line.Field("frame", engine::Time::FrameCount());
    w.Key("time");
    w.Real = std::round(engine::Time::RealSinceStartup() * 1000.0) / 1000.0;
    w.Value(w.Real);
    return line.Field("service", service);
}

void Append(Line&) {
    JournalState& s = State();
    std::string& text = Writer().Text;
    text.push_back('}');
    s.Recent[static_cast<std::size_t>(s.Appended) % kRecentLines].assign(text);
    ++s.Appended;
    if (s.Path.empty()) return;
    s.Waiting.append(text);
    s.Waiting.push_back('\n');
    if (!s.WritePosted) {
        s.WritePosted = true;
        engine::MainThreadDispatcher::Post([] { Flush(); });
    }
}

void Flush() {
    JournalState& s = State();
    s.WritePosted = false;
    if (s.Waiting.empty()) return;
    if (s.Path.empty() || s.Warned) return s.Waiting.clear();

    const std::uintmax_t batch = s.Waiting.size();
    // A batch larger than the cap on its own still goes into a fresh file, whole.
    if (s.Bytes > 0 && s.Bytes + batch > s.MaxBytes) Rotate(s);
    if (s.Warned) return s.Waiting.clear();

    if (!s.File) s.File = std::fopen(s.Path.c_str(), "ab");
    const bool written = s.File && std::fwrite(s.Waiting.data(), 1, s.Waiting.size(), s.File) == s.Waiting.size() &&
                         std::fflush(s.File) == 0;
    s.Waiting.clear();
    if (!written) {
        CloseFile(s);
        return Warn("cannot write the file");
    }
    s.Bytes += batch;
}

std::vector<nlohmann::ordered_json> Recent() {
    const JournalState& s = State();
    const auto count = std::min(static_cast<std::size_t>(s.Appended), kRecentLines);
    std::vector<nlohmann::ordered_json> lines;
    lines.reserve(count);
    for (std::size_t i = static_cast<std::size_t>(s.Appended) - count; i < static_cast<std::size_t>(s.Appended); ++i)
        lines.push_back(Json::parse(s.Recent[i % kRecentLines]));
    return lines;
}

int AppendedCount() { return State().Appended; }

std::string RotatedPath(const std::string& path) {
    fs::path p(path);
    return (p.parent_path() / (p.stem().string() + ".1" + p.extension().string())).string();
}

}  // namespace sdk::EventJournal
