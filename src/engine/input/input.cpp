/*
 * Turns contact, button, key and text events into the answers game code reads for a frame.
 * NextFrame must run before the frame's events, because it wipes the edges they set. The contact
 * functions keep the touch list and derive pointer 0 from a single primary contact, while keys and
 * the other buttons keep a held state and raise an edge only when it changes. _touches and
 * _contactIds are parallel arrays, in use up to _touchCount.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>

#include "engine/core/process_state.h"

namespace engine {

namespace {
// Indexed by the Key value, so the order must match the enum exactly; a key added there needs its
// name at the same place here.
constexpr std::string_view kKeyNames[KeyCount] = {
    "Unknown",   "A",      "B",      "C",      "D",      "E",      "F",      "G",      "H",      "I",
    "J",         "K",      "L",      "M",      "N",      "O",      "P",      "Q",      "R",      "S",
    "T",         "U",      "V",      "W",      "X",      "Y",      "Z",      "Digit0", "Digit1", "Digit2",
    "Digit3",    "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9", "Space",  "Return", "Escape",
    "Backspace", "Tab",    "Left",   "Right",  "Up",     "Down",   "Minus",  "Equals", "F1",     "F2",
    "F3",        "F4",     "F5",     "F6",     "F7",     "F8",     "F9",     "F10",    "F11",    "F12",
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// GetTouch returns a reference, so its out-of-range answer has to outlive the call.
const Touch kNoTouch{};
}  // namespace

Key KeyFromName(std::string_view name) {
    for (int i = 1; i < KeyCount; ++i)
        if (SameIgnoringCase(name, kKeyNames[i])) return static_cast<Key>(i);
    return Key::Unknown;
}

std::string_view KeyName(Key key) {
    const int i = static_cast<int>(key);
    return i >= 0 && i < KeyCount ? kKeyNames[i] : kKeyNames[0];
}

const Touch& InputState::GetTouch(int i) const {
    return i >= 0 && i < _touchCount ? _touches[static_cast<size_t>(i)] : kNoTouch;
}

void InputState::NextFrame() {
    NextStep();
    _quit = false;
}

void InputState::NextStep() {
    _down.fill(false);
    _up.fill(false);
    _keyDown.reset();
    _keyUp.reset();
    _textLength = 0;
    // Touches that finished last frame leave; order of the others is kept.
    int w = 0;
    // Compacts in place: w never passes r, so no unread touch is overwritten. With touch 0 ended
    // and 1 and 2 down, those two move to slots 0 and 1, their contact ids with them.
    for (int r = 0; r < _touchCount; ++r) {
        Touch t = _touches[static_cast<size_t>(r)];
        if (t.Phase == TouchPhase::Ended || t.Phase == TouchPhase::Canceled) continue;
        t.Phase = TouchPhase::Stationary;
        t.DeltaPosition = glm::vec2(0.0f);
        _contactIds[static_cast<size_t>(w)] = _contactIds[static_cast<size_t>(r)];
        _touches[static_cast<size_t>(w++)] = t;
    }
    _touchCount = w;
}

int InputState::FindContact(int64_t id) const {
    for (int i = 0; i < _touchCount; ++i) {
        const TouchPhase p = _touches[static_cast<size_t>(i)].Phase;
        // Finished touches stay listed until the next step but no longer match, so an id pressed
        // again in the frame of its lift gets a new touch.
        if (_contactIds[static_cast<size_t>(i)] == id && p != TouchPhase::Ended && p != TouchPhase::Canceled) return i;
    }
    return -1;
}

// Gives the smallest id not in the list: with fingers 0 and 2 listed, 1. A touch that has ended
// keeps its id until NextStep drops it.
int InputState::FreeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = false;
        for (int i = 0; i < _touchCount; ++i) used = used || _touches[static_cast<size_t>(i)].FingerId == id;
        if (!used) return id;
    }
}

void InputState::ContactDown(int64_t id, glm::vec2 position) {
    if (FindContact(id) >= 0) {
        // A second press of a contact that is already down: treat as a move, never a second finger.
        ContactMove(id, position);
        return;
    }
    if (_touchCount == MaxTouches) return;
    Touch& t = _touches[static_cast<size_t>(_touchCount)];
    t.FingerId = FreeFingerId();
    t.Position = position;
    t.DeltaPosition = glm::vec2(0.0f);
    t.Phase = TouchPhase::Began;
    _contactIds[static_cast<size_t>(_touchCount)] = id;
    ++_touchCount;
    // Only a new press can become primary. When the primary lifts, fingers still down are not
    // promoted; the next contact to go down takes over.
    if (!_hasPrimary) {
        _hasPrimary = true;
        _primary = id;
        _down[0] = true;
        _held[0] = true;
        _pointer = position;
    }
}

void InputState::ContactMove(int64_t id, glm::vec2 position) {
    const int i = FindContact(id);
    if (i < 0) return;
    Touch& t = _touches[static_cast<size_t>(i)];
    // Several moves in a frame add up: x going from 10 to 14 to 20 leaves a delta of 10.
    t.DeltaPosition += position - t.Position;
    t.Position = position;
    // A finger that went down this frame stays Began, so the press is never missed.
    if (t.Phase != TouchPhase::Began) t.Phase = TouchPhase::Moved;
    if (_hasPrimary && _primary == id) _pointer = position;
}

void InputState::ContactUp(int64_t id, glm::vec2 position) {
    if (FindContact(id) < 0) return;
    // Moving first puts the last stretch of the drag into the touch and the pointer before the
    // phase turns to Ended.
    ContactMove(id, position);
    ContactUp(id);
}

void InputState::ContactUp(int64_t id) {
    const int i = FindContact(id);
    if (i < 0) return;
    _touches[static_cast<size_t>(i)].Phase = TouchPhase::Ended;
    if (_hasPrimary && _primary == id) {
        _hasPrimary = false;
        _held[0] = false;
        // _down[0] is left alone, so a tap within one frame reads as both down and up, with held
        // false.
        _up[0] = true;
    }
}

void InputState::Hover(glm::vec2 position) {
    if (!_hasPrimary) _pointer = position;
}

void InputState::OtherButton(int button, bool down) {
    // Button 0 is refused because the primary contact drives it.
    if (button < 1 || button >= MaxButtons) return;
    const auto b = static_cast<size_t>(button);
    if (down && !_held[b]) _down[b] = true;
    if (!down && _held[b]) _up[b] = true;
    _held[b] = down;
}

void InputState::KeyPressed(Key k) {
    const int i = Index(k);
    if (i < 0 || _keyHeld[static_cast<size_t>(i)]) return;  // auto-repeat is not a new press
    _keyHeld.set(static_cast<size_t>(i));
    _keyDown.set(static_cast<size_t>(i));
}

void InputState::KeyReleased(Key k) {
    const int i = Index(k);
    if (i < 0 || !_keyHeld[static_cast<size_t>(i)]) return;
    _keyHeld.reset(static_cast<size_t>(i));
    _keyUp.set(static_cast<size_t>(i));
}

void InputState::AppendText(std::string_view utf8) {
    // With 127 of 128 bytes used, a three-byte character gets n = 1; utf8[1] is a continuation
    // byte, so n drops to 0 and nothing is added.
    size_t n = std::min(utf8.size(), _text.size() - _textLength);
    // Never cut a character in half: back off over continuation bytes at the cut.
    if (n < utf8.size())
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    std::copy_n(utf8.begin(), n, _text.begin() + static_cast<std::ptrdiff_t>(_textLength));
    _textLength += n;
}

void InputState::ReleaseAll() {
    for (int i = 0; i < _touchCount; ++i) {
        Touch& t = _touches[static_cast<size_t>(i)];
        // A finger that already lifted this frame keeps its normal end.
        if (t.Phase != TouchPhase::Ended) t.Phase = TouchPhase::Canceled;
    }
    if (_hasPrimary) {
        _hasPrimary = false;
        _up[0] = true;
    }
    for (int b = 0; b < MaxButtons; ++b) {
        if (_held[static_cast<size_t>(b)]) _up[static_cast<size_t>(b)] = true;
        _held[static_cast<size_t>(b)] = false;
    }
    // Or-ing keeps the releases already recorded this frame.
    _keyUp |= _keyHeld;
    _keyHeld.reset();
}

void InputState::Reset() {
    const glm::ivec2 screen = _screen;
    *this = InputState{};
    _screen = screen;
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("input", [] {
    // Unlike Reset, this also returns the screen size to its default.
    Input::Current() = InputState{};
    Input::SetPointerOverControlHook(nullptr);
    Input::SetPressOnControlHook(nullptr);
});
}  // namespace

}  // namespace engine
