#pragma once
// What the player did this frame: the primary pointer (mouse or first finger), every finger on the
// screen, keys and typed text, the screen size and a quit request. The input module fills the state
// once, at the start of each frame, from its sources (SDL events, a script); game code only reads it,
// through the static Input class, and sees the same answers all frame long (in the later steps of a
// long frame, what is held but no press, lift or key again).
//
// Positions are screen pixels, origin top-left, y down. Pointer 0 is the primary pointer: the mouse's
// left button or the first finger that touched the screen while nothing else was down. Every pointer
// contact (the mouse included) also shows as a touch, so game code written for fingers works with a
// mouse on the desktop and with a script headless; finger ids are small slot numbers, the first
// contact being finger 0.
#include <array>
#include <bitset>
#include <cstdint>
#include <glm/vec2.hpp>
#include <string_view>

namespace engine {

enum class Key {
    Unknown,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Minus,
    Equals,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count_
};
inline constexpr int KeyCount = static_cast<int>(Key::Count_);

// "A", "Digit7", "Space", "F12"; Key::Unknown for anything else. Names match without regard to case.
Key KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int FingerId = 0;
    glm::vec2 Position{0.0f};
    glm::vec2 DeltaPosition{0.0f};  // movement since the last frame
    TouchPhase Phase = TouchPhase::Began;
};

// One frame of input. Sources feed it through the event functions below; the input module calls
// NextFrame before they do, which drops last frame's edges and finished touches. Fixed-size storage
// throughout: a frame of play allocates nothing.
class InputState {
public:
    static constexpr int MaxTouches = 10;
    static constexpr int MaxButtons = 3;  // 0 primary, 1 secondary (right), 2 middle
    static constexpr int MaxText = 128;   // bytes of typed text kept per frame
    // Contact id of the mouse among the contacts (SDL finger ids and script contacts are others).
    static constexpr int64_t MouseContact = -1;

    // ---- read side (Input forwards to these) ----
    bool ButtonDown(int b) const { return Valid(b) && _down[b]; }
    bool ButtonHeld(int b) const { return Valid(b) && _held[b]; }
    bool ButtonUp(int b) const { return Valid(b) && _up[b]; }
    glm::vec2 PointerPosition() const { return _pointer; }
    int TouchCount() const { return _touchCount; }
    // The i-th touch in the order the fingers went down; a default Touch for an index out of range.
    const Touch& GetTouch(int i) const;
    bool KeyDown(Key k) const { return Index(k) >= 0 && _keyDown[Index(k)]; }
    bool KeyHeld(Key k) const { return Index(k) >= 0 && _keyHeld[Index(k)]; }
    bool KeyUp(Key k) const { return Index(k) >= 0 && _keyUp[Index(k)]; }
    glm::ivec2 ScreenSize() const { return _screen; }
    bool QuitRequested() const { return _quit; }
    std::string_view Text() const { return {_text.data(), _textLength}; }

    // ---- write side (sources and tests) ----
    // Starts a frame: edges and text are cleared, touches that ended last frame are gone, the rest
    // become Stationary until they move. Held buttons and keys stay held.
    void NextFrame();
    // The next step of a long frame: as NextFrame, but no source adds anything and a quit asked for
    // in this frame stands.
    void NextStep();
    // A contact (finger, or the mouse's left button) went down, moved or lifted. The first contact
    // while none is down becomes the primary pointer. Unknown ids are ignored, so a lift whose press
    // was never seen (focus came back mid-drag) does nothing; an eleventh finger is ignored too.
    void ContactDown(int64_t id, glm::vec2 position);
    void ContactMove(int64_t id, glm::vec2 position);
    void ContactUp(int64_t id, glm::vec2 position);
    void ContactUp(int64_t id);  // at its last position
    // The mouse moved with no button: only the pointer position follows.
    void Hover(glm::vec2 position);
    // Secondary and middle buttons (1, 2), which are not contacts.
    void OtherButton(int button, bool down);
    void KeyPressed(Key k);
    void KeyReleased(Key k);
    void AppendText(std::string_view utf8);
    void SetScreenSize(glm::ivec2 size) { _screen = size; }
    void RequestQuit() { _quit = true; }
    // Everything held is let go (touches canceled, keys and buttons up): the window lost focus, so
    // no release will arrive for what was held.
    void ReleaseAll();
    // Back to a fresh state (the screen size is kept).
    void Reset();

    bool IsContactDown(int64_t id) const { return FindContact(id) >= 0; }

private:
    static bool Valid(int b) { return b >= 0 && b < MaxButtons; }
    static int Index(Key k) {
        const int i = static_cast<int>(k);
        return i > 0 && i < KeyCount ? i : -1;
    }
    int FindContact(int64_t id) const;
    int FreeFingerId() const;

    std::array<bool, MaxButtons> _down{}, _held{}, _up{};
    glm::vec2 _pointer{0.0f};
    int64_t _primary = 0;
    bool _hasPrimary = false;

    std::array<Touch, MaxTouches> _touches{};
    std::array<int64_t, MaxTouches> _contactIds{};
    int _touchCount = 0;

    std::bitset<KeyCount> _keyDown, _keyHeld, _keyUp;
    glm::ivec2 _screen{540, 960};
    bool _quit = false;
    std::array<char, MaxText> _text{};
    size_t _textLength = 0;
};

// The read API of game code, answering from this frame's state.
class Input {
public:
    static bool GetMouseButtonDown(int button) { return _state.ButtonDown(button); }
    static bool GetMouseButton(int button) { return _state.ButtonHeld(button); }
    static bool GetMouseButtonUp(int button) { return _state.ButtonUp(button); }
    static glm::vec2 MousePosition() { return _state.PointerPosition(); }
    static int TouchCount() { return _state.TouchCount(); }
    static const Touch& GetTouch(int index) { return _state.GetTouch(index); }
    static bool GetKeyDown(Key key) { return _state.KeyDown(key); }
    static bool GetKey(Key key) { return _state.KeyHeld(key); }
    static bool GetKeyUp(Key key) { return _state.KeyUp(key); }
    static glm::ivec2 ScreenSize() { return _state.ScreenSize(); }
    static bool QuitRequested() { return _state.QuitRequested(); }
    static std::string_view TextInput() { return _state.Text(); }

    // Whether the primary pointer is over a screen control; the UI installs the answer. False when
    // no UI is installed.
    using PointerOverControlHook = bool (*)();
    static void SetPointerOverControlHook(PointerOverControlHook hook) { _overControl = hook; }
    static bool IsPointerOverControl() { return _overControl && _overControl(); }
    // Whether the primary pointer's current press went down on a screen control, from that frame to
    // the frame of its lift, even when the control has hidden itself meanwhile (a close button):
    // such a press is the control's, and the game must not also act on it. So is a press the UI
    // held back because it came too soon after a screen appeared. The UI installs the answer; false
    // when no UI is installed.
    static void SetPressOnControlHook(PointerOverControlHook hook) { _pressOnControl = hook; }
    static bool IsPressOnControl() { return _pressOnControl && _pressOnControl(); }

    // This frame's state, writable so tests can stage a frame without any source.
    static InputState& Current() { return _state; }

private:
    static inline InputState _state;
    static inline PointerOverControlHook _overControl = nullptr;
    static inline PointerOverControlHook _pressOnControl = nullptr;
};

}  // namespace engine
