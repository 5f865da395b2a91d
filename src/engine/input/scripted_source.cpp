/*
 * Turns a text script into events sorted by frame and plays them into the input state, one frame
 * per Poll. Load reads a file and hands its text to Parse, which builds the new list aside and
 * installs it only once every line and the order of the finger's presses have passed. A failed
 * Parse therefore leaves the earlier script and its playback position untouched, while a
 * successful one rewinds to before frame 1. Poll walks the list with a cursor that only moves
 * forward, so it has to run once per frame for the script's frame numbers to match the run.
 */
#include "engine/input/scripted_source.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/lifecycle.h"
#include "engine/core/printable.h"

namespace engine {

namespace {
// The scripted pointer, a contact of its own so it can never be mistaken for a real finger.
constexpr int64_t kScriptContact = -2;
// Far beyond any run, and far enough from the top of int64 that FRAME + 1 is always safe.
constexpr int64_t kMaxFrame = 1'000'000'000;

// The words are views into the caller's text, not copies, so they last only as long as that text
// does. "at 5  tap 10 20" gives five words however many blanks separate them. A carriage return
// counts as whitespace, so files with Windows line endings need no extra handling.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    // The casts to unsigned char below matter: isspace is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // With trailing blanks the first inner loop runs to the end of the line, leaving start ==
        // i; the test keeps an empty word out.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word has to be consumed, so "12x" and "1.5" fail, as does a number too large for
// int64. `out` may already hold the leading digits when the answer is false.
bool ParseFrame(std::string_view w, int64_t& out) {
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc{} && end == w.data() + w.size();
}

// from_chars also accepts "inf" and "nan", hence the finite test on top of the full-word test.
bool ParseCoordinate(std::string_view w, float& out) {
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc{} && end == w.data() + w.size() && std::isfinite(out);
}

// The one scripted finger, followed through the events in the order they play: a press while it is
// down, or in the frame it lifts, would reach the input state as a move of the finger already there
// and the press would be lost (a tap that clicks nothing). Such a script is refused instead, at the
// line of the press. Returns the message without the file name, or nothing.
std::string CheckFinger(const std::vector<ScriptEvent>& events) {
    bool down = false;
    int downLine = 0;
    // 0 means no lift yet. Parsed frames start at 1, so it cannot match the frame of a press.
    int64_t liftFrame = 0;
    int liftLine = 0;
    for (const ScriptEvent& e : events) {
        // These two app events lift the finger because Poll calls ReleaseAll for them; the two
        // conditions have to change together.
        const bool lifts = e.What == ScriptEvent::Kind::Up ||
                           (e.What == ScriptEvent::Kind::App &&
                            (e.Event == AppEvent::WillEnterBackground || e.Event == AppEvent::FocusLost));
        if (e.What == ScriptEvent::Kind::Down) {
            if (down)
                return fmt::format("{}: the finger is already down (line {}); lift it with \"up\" first", e.Line,
                                   downLine);
            // A tap at frame 5 lifts in frame 6, so a press in frame 6 is refused and the message
            // offers frame 7.
            if (liftFrame == e.Frame)
                return fmt::format("{}: the finger lifts in frame {} (line {}); it can go down again from frame {}",
                                   e.Line, liftFrame, liftLine, liftFrame + 1);
            down = true;
            downLine = e.Line;
        } else if (lifts && down) {
            // A lift with no finger down is let through and leaves liftFrame alone, so it does not
            // block a press in the same frame.
            down = false;
            liftFrame = e.Frame;
            liftLine = e.Line;
        }
    }
    return {};
}
}  // namespace

bool ScriptedInputSource::Parse(std::string_view text, const std::string& fileName, std::string& error) {
    // Editors that save "UTF-8 with signature" put a byte-order mark first; it is no part of the text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::string name = Printable(fileName);
    std::vector<ScriptEvent> events;
    int lineNumber = 0;
    size_t pos = 0;
    // `<=` lets the last line count without a newline after it: pos then becomes size + 1 and ends
    // the loop. Text that ends in a newline gives one more empty line, which is skipped.
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNumber;
        // Cut before splitting, so a '#' ends the line even in the middle of a word.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto w = Words(line);
        if (w.empty()) continue;

        auto fail = [&](const std::string& message) {
            error = fmt::format("{}:{}: {}", name, lineNumber, message);
            return false;
        };
        if (w[0] != "at") return fail(fmt::format("expected \"at FRAME COMMAND\", found {}", Quoted(w[0])));
        // From here on w[1] and w[2] exist.
        if (w.size() < 3) return fail("expected \"at FRAME COMMAND\"");
        ScriptEvent e;
        e.Line = lineNumber;
        if (!ParseFrame(w[1], e.Frame) || e.Frame < 1 || e.Frame > kMaxFrame)
            return fail(fmt::format("frame {} is not a whole number from 1 to {}", Quoted(w[1]), kMaxFrame));

        const std::string_view command = w[2];
        const size_t args = w.size() - 3;
        // Has to pass before position() or key() runs, since those read w[3] and w[4] without
        // checking that they are there. The || chains below keep that order.
        auto expectArgs = [&](size_t n, const char* shape) {
            if (args == n) return true;
            error = fmt::format("{}:{}: {} takes {}", name, lineNumber, Quoted(command), shape);
            return false;
        };
        auto position = [&]() {
            if (ParseCoordinate(w[3], e.Position.x) && ParseCoordinate(w[4], e.Position.y)) return true;
            error = fmt::format("{}:{}: {} is not a pixel position", name, lineNumber,
                                Quoted(fmt::format("{} {}", w[3], w[4])));
            return false;
        };
        auto key = [&]() {
            e.KeyCode = KeyFromName(w[3]);
            if (e.KeyCode != Key::Unknown) return true;
            error = fmt::format("{}:{}: unknown key {} (use names such as A, Digit1, Space, Escape, F1)", name,
                                lineNumber, Quoted(w[3]));
            return false;
        };

        if (command == "down" || command == "move" || command == "tap") {
            if (!expectArgs(2, "X Y") || !position()) return false;
            e.What = command == "move" ? ScriptEvent::Kind::Move : ScriptEvent::Kind::Down;
            events.push_back(e);
            if (command == "tap") {
                // The copy keeps Line, so a message about this lift points at the tap itself. Its
                // Position goes unused: Poll lifts the finger at _last.
                ScriptEvent up = e;
                up.What = ScriptEvent::Kind::Up;
                up.Frame = e.Frame + 1;
                events.push_back(up);
            }
        } else if (command == "up" || command == "quit") {
            if (!expectArgs(0, "nothing after it")) return false;
            e.What = command == "up" ? ScriptEvent::Kind::Up : ScriptEvent::Kind::Quit;
            events.push_back(e);
        } else if (command == "key" || command == "hold" || command == "release") {
            if (!expectArgs(1, "a key name") || !key()) return false;
            e.What = command == "release" ? ScriptEvent::Kind::KeyRelease : ScriptEvent::Kind::KeyPress;
            events.push_back(e);
            if (command == "key") {
                ScriptEvent release = e;
                release.What = ScriptEvent::Kind::KeyRelease;
                release.Frame = e.Frame + 1;
                events.push_back(release);
            }
        } else if (command == "app") {
            if (!expectArgs(1, "an event name")) return false;
            if (!AppEventFromName(w[3], e.Event))
                return fail(
                    fmt::format("unknown app event {} (expected background, foreground, focus-lost, "
                                "focus-gained or low-memory)",
                                Quoted(w[3])));
            e.What = ScriptEvent::Kind::App;
            events.push_back(e);
        } else {
            return fail(fmt::format(
                "unknown command {} (expected down, move, up, tap, key, hold, release, app or quit)", Quoted(command)));
        }
    }
    // Stable: what one frame holds plays in the order it was written.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.Frame < b.Frame; });
    // Checked after the sort, since script lines may come in any order and only playing order
    // tells whether the finger is down. The message already begins with its line number, so only
    // the name is put in front.
    if (const std::string finger = CheckFinger(events); !finger.empty()) {
        error = fmt::format("{}:{}", name, finger);
        return false;
    }
    // Nothing can fail from here on, so the script and its playback state change together.
    _events = std::move(events);
    _next = 0;
    _frame = 0;
    _last = glm::vec2(0.0f);
    return true;
}

bool ScriptedInputSource::Load(const std::filesystem::path& path, std::string& error) {
    // Binary mode hands the bytes over unchanged; Parse deals with the byte-order mark and line
    // endings itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot read the input script", Printable(path.string()));
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path.string(), error);
}

void ScriptedInputSource::Poll(InputState& state) {
    // Counted up before playing, so the first Poll plays frame 1.
    ++_frame;
    for (; _next < _events.size() && _events[_next].Frame <= _frame; ++_next) {
        const ScriptEvent& e = _events[_next];
        switch (e.What) {
            case ScriptEvent::Kind::Down:
                // Remembered because `up` has no coordinates of its own and lifts the finger here.
                _last = e.Position;
                state.ContactDown(kScriptContact, e.Position);
                break;
            case ScriptEvent::Kind::Move:
                _last = e.Position;
                // ContactMove is only for a finger that is down. The state is asked, not the
                // script, because ReleaseAll may have let the contact go.
                if (state.IsContactDown(kScriptContact))
                    state.ContactMove(kScriptContact, e.Position);
                else
                    state.Hover(e.Position);
                break;
            case ScriptEvent::Kind::Up:
                state.ContactUp(kScriptContact, _last);
                break;
            case ScriptEvent::Kind::KeyPress:
                state.KeyPressed(e.KeyCode);
                break;
            case ScriptEvent::Kind::KeyRelease:
                state.KeyReleased(e.KeyCode);
                break;
            case ScriptEvent::Kind::Quit:
                state.RequestQuit();
                break;
            case ScriptEvent::Kind::App:
                // As on the platform: what was held is let go when the app or its window goes away.
                if (e.Event == AppEvent::WillEnterBackground || e.Event == AppEvent::FocusLost) state.ReleaseAll();
                // Comes after ReleaseAll, so input is already let go when the event is announced.
                Lifecycle::Notify(e.Event);
                break;
        }
    }
}

}  // namespace engine
