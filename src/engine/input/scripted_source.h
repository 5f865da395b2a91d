#pragma once
// Input played from a text file, frame by frame: the headless runner's player and the end-to-end
// tests' hands. One command a line:
//
//   at FRAME down X Y      primary pointer goes down at pixel (X, Y)
//   at FRAME move X Y      pointer moves (dragging when down, hovering when not)
//   at FRAME up            pointer lifts where it is
//   at FRAME tap X Y       down in FRAME, up in FRAME + 1
//   at FRAME key NAME      key pressed in FRAME, released in FRAME + 1
//   at FRAME hold NAME     key goes down and stays held ...
//   at FRAME release NAME  ... until released
//   at FRAME app EVENT     the platform's app event (engine/core/lifecycle.h): background,
//                          foreground, focus-lost, focus-gained or low-memory (graphics-reset is
//                          the platform's only: a script cannot replace a GL context)
//   at FRAME quit          the run stops after FRAME
//
// FRAME counts the frames of the run from 1 (the first frame). Positions are screen pixels, origin
// top-left, y down; fractions are allowed. Key names are those of KeyName ("A", "Digit3", "Space",
// "Escape", "F1"), in any case. '#' starts a comment; blank lines are ignored. Lines may come in any
// order; commands of one frame apply in file order.
//
// There is one scripted finger: `down` and `tap` need it lifted (by `up`, the end of a tap, or the
// app going away) in an earlier frame. A press while it is down, or in the frame it lifts, is a bad
// line, since it could only land as a move and the press would be lost.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/lifecycle.h"
#include "engine/input/input_module.h"

namespace engine {

struct ScriptEvent {
    enum class Kind { Down, Move, Up, KeyPress, KeyRelease, App, Quit };
    int64_t Frame = 1;
    Kind What = Kind::Down;
    glm::vec2 Position{0.0f};
    Key KeyCode = Key::Unknown;
    AppEvent Event = AppEvent::FocusLost;
    int Line = 0;  // where it was written, for messages
};

class ScriptedInputSource final : public IInputSource {
public:
    // Parses `text` (a byte-order mark before it is skipped); on the first bad line returns false
    // with "NAME:LINE: message" in `error`, what was written quoted, escaped and cut to a readable
    // length (see engine/core/printable.h).
    bool Parse(std::string_view text, const std::string& name, std::string& error);
    // Reads and parses a file; a file that cannot be read is an error too.
    bool Load(const std::filesystem::path& path, std::string& error);

    void Poll(InputState& state) override;

    const std::vector<ScriptEvent>& Events() const { return _events; }
    // Frames polled so far; the next Poll plays frame FramesPolled() + 1.
    int64_t FramesPolled() const { return _frame; }
    // The last frame that has anything to play (0 for an empty script).
    int64_t LastFrame() const { return _events.empty() ? 0 : _events.back().Frame; }

private:
    std::vector<ScriptEvent> _events;  // sorted by frame, file order within a frame
    size_t _next = 0;
    int64_t _frame = 0;
    glm::vec2 _last{0.0f};  // where the scripted pointer is
};

}  // namespace engine
