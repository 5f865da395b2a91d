#pragma once
// Screen controls: components on scene objects under a Canvas. Layout units are pixels of the
// 1080x1920 reference canvas; the canvas scales them to the screen (see Canvas).
//
// Coordinates: origin at the top-left, y down, like the screen. Anchors and pivots run 0..1 from
// the top-left of the parent's rect: AnchorMin (0, 0) and AnchorMax (1, 1) stretch over the whole
// parent, both (0.5, 1) pin to the middle of its bottom edge.
//
// Draw order follows the hierarchy: a parent before its children, siblings in order; the last drawn
// is on top and is what a pointer hits first. The UiModule lays everything out and routes pointers
// at the start of a frame, and draws at its end.
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/rich_text.h"

namespace engine {

class Canvas;
class EventSystem;
namespace ui_detail {
void RegisterCanvas(Canvas* c, bool on);
}

// Listeners called in the order they were added. A listener added with an owner is dropped, and
// never called, once the owner is destroyed: a screen that goes with its scene leaves no dangling
// handler on a control that survives. Listeners may add or remove listeners while being called.
template <class... A>
class UiEvent {
public:
    using Fn = std::function<void(A...)>;
    uint64_t AddListener(Fn fn) { return Add(std::move(fn), nullptr); }
    uint64_t AddListener(const Object& owner, Fn fn) { return Add(std::move(fn), &owner); }
    void RemoveListener(uint64_t id) {
        for (auto& l : _listeners)
            if (l.Id == id) l.Call = nullptr;
    }
    void RemoveAllListeners() {
        for (auto& l : _listeners) l.Call = nullptr;
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (auto& l : _listeners) n += Live(l) ? 1 : 0;
        return n;
    }
    void Invoke(A... args) {
        ++_invoking;
        // By index: a listener may add more (they wait for the next invoke).
        const size_t n = _listeners.size();
        for (size_t i = 0; i < n; ++i) {
            if (!Live(_listeners[i])) continue;
            Fn fn = _listeners[i].Call;  // a copy: the listener may remove itself
            fn(args...);
        }
        if (--_invoking == 0) Compact();
    }

private:
    struct Listener {
        uint64_t Id;
        Fn Call;
        RefBase Owner;
        bool HasOwner;
    };
    static bool Live(const Listener& l) { return l.Call && (!l.HasOwner || l.Owner.GetObject()); }
    uint64_t Add(Fn fn, const Object* owner) {
        if (!fn) return 0;
        Listener l{++_nextId, std::move(fn), RefBase(owner), owner != nullptr};
        _listeners.push_back(std::move(l));
        return _nextId;
    }
    void Compact() {
        std::erase_if(_listeners, [](const Listener& l) { return !Live(l); });
    }
    std::vector<Listener> _listeners;
    uint64_t _nextId = 0;
    int _invoking = 0;
};

// The screen root. Scales the reference resolution to the screen so that all of it stays visible:
// the scale is the smaller of width and height ratios, and the other side of the canvas grows
// (a tall phone gets a taller canvas, a tablet a wider one). Content is kept out of the safe-area
// insets the platform reports (notches, rounded corners, gesture bars), and out of the screen edges
// an overlay reserves for itself (an ad banner along the bottom), so screens lay out around it.
class Canvas : public Behaviour {
public:
    SPINSHOT_COMPONENT(Canvas)
    glm::vec2 ReferenceResolution{1080, 1920};
    int SortOrder = 0;  // higher draws later (on top)
    bool UseSafeArea = true;
    // Keeps out of the reserved edges too. Off for the overlay that reserves them (it draws there) and
    // for canvases that line up with the 3D view, which always fills the whole screen.
    bool AvoidReservedArea = true;
    // Screen pixels kept free at the left, top, right and bottom; set by the platform layer.
    static inline glm::vec4 SafeAreaInsets{0};
    // Screen pixels inside the safe area, at the left, top, right and bottom, that an overlay keeps for
    // itself; every canvas that uses the safe area and avoids them keeps out of them too.
    static inline glm::vec4 ReservedInsets{0};

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // Screen pixels per canvas unit, and the canvas size in canvas units, for a screen size.
    static void Fit(glm::vec2 screen, glm::vec2 reference, float& scale, glm::vec2& size);
    float Scale() const { return _scale; }
    glm::vec2 Size() const { return _size; }
    // The rect children lay out in: the canvas minus the safe-area insets.
    glm::vec2 SafeMin() const { return _safeMin; }
    glm::vec2 SafeMax() const { return _safeMax; }

private:
    friend class UiModule;
    friend void ui_detail::RegisterCanvas(Canvas*, bool);
    float _scale = 1;
    float _warmedScale = 0;  // the scale its texts were warmed at (UiModule), 0: not yet
    glm::vec2 _size{1080, 1920};
    glm::vec2 _safeMin{0}, _safeMax{1080, 1920};
    uint64_t _enableOrder = 0;
};

// Where a control sits in its parent's rect. Objects without one fill their parent's rect.
class RectLayout : public Component {
public:
    SPINSHOT_COMPONENT(RectLayout)
    glm::vec2 AnchorMin{0.5f, 0.5f};
    glm::vec2 AnchorMax{0.5f, 0.5f};
    glm::vec2 Pivot{0.5f, 0.5f};
    glm::vec2 Size{100, 100};  // added to the anchors' span: with stretched anchors, negative insets
    glm::vec2 Offset{0, 0};    // of the pivot from its anchor point, y down

    void Reflect(Reflector& r) override;

    // Fills the parent, inset by `inset` on every side.
    void Stretch(float inset = 0);
    // Fixed size at an anchor point of the parent.
    void Place(glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0, 0}, glm::vec2 pivot = {-1, -1});

    // The rect in its parent's layout space for a given parent rect (no scale).
    void Compute(glm::vec2 parentMin, glm::vec2 parentMax, glm::vec2& min, glm::vec2& max) const;
};

// Places the object's active children in rows of equal cells, left to right and top to bottom; the
// block of cells is centred across the object's rect and starts at its top (a character collection,
// a list of rows). The children's own RectLayouts are not used while they are in the grid.
class GridLayout : public Component {
public:
    SPINSHOT_COMPONENT(GridLayout)
    glm::vec2 CellSize{200, 200};  // layout units
    glm::vec2 Spacing{0, 0};       // between cells, layout units
    int Columns = 1;               // cells in a row

    void Reflect(Reflector& r) override;
    // The rect of cell `index` (from 0) of `count` cells in the rect min..max.
    void Cell(int index, int count, glm::vec2 min, glm::vec2 max, glm::vec2& cellMin, glm::vec2& cellMax) const;
};

// Everything under its object as one: drawn at Alpha times its own alpha (a notice fading out whole,
// its outlines and shadows with it), and with Blocks false nothing under it catches the pointer, so a
// press goes to what lies beneath.
class UiGroup final : public Component {
public:
    SPINSHOT_COMPONENT(UiGroup)
    float Alpha = 1;  // 0 to 1
    bool Blocks = true;

    void Reflect(Reflector& r) override;
};

// What the last layout pass found for an object: its rect in layout units and how that maps to the
// canvas (canvas = Scale * layout + Translate), after the scales of its ancestors and itself.
struct UiNode {
    glm::vec2 Min{0}, Max{0};
    glm::vec2 Scale{1}, Translate{0};
    glm::vec4 Tint{1};
    bool Blocks = true;       // false under a UiGroup that lets presses through
    float PixelsPerUnit = 1;  // screen pixels per canvas unit of its canvas
    uint64_t Frame = 0;       // layout pass that wrote it; 0: never laid out
    glm::vec2 CanvasMin() const { return Scale * Min + Translate; }
    glm::vec2 CanvasMax() const { return Scale * Max + Translate; }
    glm::vec2 ToCanvas(glm::vec2 layout) const { return Scale * layout + Translate; }
    bool Contains(glm::vec2 canvasPoint) const;
};

struct UiDraw;

// Anything drawn. RaycastTarget makes it catch pointers (and block what lies below).
class Graphic : public Behaviour {
public:
    glm::vec4 Color{1};
    bool RaycastTarget = true;
    void Reflect(Reflector& r) override;
    const UiNode& Node() const { return _node; }
    virtual void Emit(UiDraw& draw) = 0;

private:
    friend class UiModule;
    UiNode _node;
};

// "Image" in designer files; UiImage in code, beside the engine's pixel picture engine::Image.
class UiImage : public Graphic {
public:
    SPINSHOT_COMPONENT(Image)
    engine::Sprite Sprite;   // none: a plain colour, rounded by CornerRadius
    glm::vec4 Border{0};     // nine-slice insets in picture pixels: left, top, right, bottom
    float BorderScale = 1;   // layout units per picture pixel of the border
    float CornerRadius = 0;  // layout units; for a plain colour
    float OutlineWidth = 0;  // layout units, drawn around the shape
    glm::vec4 OutlineColor{0, 0, 0, 1};
    glm::vec4 ShadowColor{0, 0, 0, 0};  // alpha 0: no shadow
    glm::vec2 ShadowOffset{0, 10};
    bool PreserveAspect = false;  // fit the sprite inside the rect without stretching

    void Reflect(Reflector& r) override;
    void Emit(UiDraw& draw) override;
};

class Text : public Graphic {
public:
    SPINSHOT_COMPONENT(Text)
    Text() { RaycastTarget = false; }
    std::string Content;
    engine::Font* FontAsset = nullptr;  // nullptr: DejaVu Sans Bold
    float FontSize = 48;
    HAlign Horizontal = HAlign::Center;
    VAlign Vertical = VAlign::Middle;
    bool Wrap = false;
    bool RichText = true;
    SpriteSet* Sprites = nullptr;
    float LineSpacing = 1;
    float OutlineWidth = 0;
    glm::vec4 OutlineColor{0, 0, 0, 1};
    glm::vec4 ShadowColor{0, 0, 0, 0};
    glm::vec2 ShadowOffset{0, 4};

    void Reflect(Reflector& r) override;
    void Emit(UiDraw& draw) override;
    void SetText(std::string_view text) { Content.assign(text.data(), text.size()); }
    // Lays out again only when something that matters changed since the last call.
    const TextLayout& Layout(float pixelsPerUnit);
    // Draws the glyphs its text needs at this scale into the font's atlas (TextLayout::Prewarm), and
    // those of every text it was told it also shows, and makes its buffers long enough for the
    // longest, so the first layout of a hidden label allocates nothing when it shows in play.
    void Prewarm(float pixelsPerUnit);
    // The scale of the last Prewarm; 0: none yet.
    float WarmedScale() const { return _warmedAt; }
    // Another text this label shows in play (a house ad's title, each in turn): warmed with its
    // own from now on, at once when the label was warmed before.
    void AlsoShows(std::string_view text);

private:
    TextStyle Style(float pixelsPerUnit) const;
    std::vector<std::string> _alsoShows;
    float _warmedAt = 0;
    TextLayout _layout;
    std::string _laidContent;
    TextStyle _laidStyle;
    glm::vec2 _laidBox{-1};
    bool _laidOnce = false;
};

// Base of everything that takes pointer presses: buttons, sliders, text fields, and game-side
// switches (override OnPointerClick). A press starts on the topmost control under the pointer; a
// click is a release over the same control. A control that is not interactable still catches the
// pointer, so what lies beneath it is not clicked through it.
class Clickable : public Behaviour {
public:
    bool Interactable = true;
    // The pointer went down on the control (interactable and shown): the moment for a tap's sound,
    // before the click that comes with the lift.
    UiEvent<> OnPress;
    void Reflect(Reflector& r) override;
    virtual void OnPointerDown(glm::vec2 /*canvasPoint*/) {}
    virtual void OnDrag(glm::vec2 /*canvasPoint*/) {}
    virtual void OnPointerUp(glm::vec2 /*canvasPoint*/) {}
    virtual void OnPointerClick() {}
    // Another control was pressed, or the pointer went down on nothing.
    virtual void OnDeselect() {}
    bool IsPressed() const { return _pressed; }
    // The rect of this control's object in canvas units, from the last layout pass.
    const UiNode* Node() const;

private:
    friend class UiModule;
    friend class EventSystem;
    bool _pressed = false;
    UiNode _node;
};

class Button : public Clickable {
public:
    SPINSHOT_COMPONENT(Button)
    UiEvent<> OnClick;
    glm::vec4 PressedTint{0.82f, 0.82f, 0.86f, 1};
    glm::vec4 DisabledTint{0.62f, 0.62f, 0.66f, 0.8f};
    float PressScale = 0.93f;  // how small it gets while held
    float PressTime = 0.08f;   // seconds (real time) to get there and back

    void Reflect(Reflector& r) override;
    void OnPointerClick() override;
    // A click from code (tests, keyboard shortcuts); nothing when not interactable.
    void Click();
    // 0 at rest, 1 fully pressed; animated by the UI module.
    float PressAmount() const { return _press; }
    glm::vec4 CurrentTint() const;
    float CurrentScale() const { return 1 + (PressScale - 1) * _press; }

private:
    friend class UiModule;
    float _press = 0;
};

class Slider : public Clickable {
public:
    SPINSHOT_COMPONENT(Slider)
    float Min = 0;
    float Max = 1;
    bool WholeNumbers = false;
    UiEvent<float> OnValueChanged;
    Ref<RectLayout> FillRect;    // stretched from the left edge to the value
    Ref<RectLayout> HandleRect;  // centred on the value

    void Reflect(Reflector& r) override;
    float Value() const { return _value; }
    // Clamped (and rounded with WholeNumbers); notifies only when the value changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // Sets the range, then clamps the value into it (notifying when that changes it).
    void SetRange(float min, float max);
    float NormalizedValue() const;
    void Awake() override { Refresh(); }
    void OnPointerDown(glm::vec2 p) override { FromPointer(p); }
    void OnDrag(glm::vec2 p) override { FromPointer(p); }
    // Moves the fill and handle to the value.
    void Refresh();

private:
    float Clamp(float v) const;
    void FromPointer(glm::vec2 canvasPoint);
    float _value = 0;
};

// A screen or panel that must be seen before it takes a tap. As its object comes into sight (and,
// with OnHide, as it goes, uncovering the screen beneath), the UI settles for SettleTime seconds of
// real time (EventSystem::Settle): every press that goes down meanwhile reaches no control and
// stays the UI's until it lifts, so the game does not take it either (nor the back key). A quick
// double tap then cannot run through two screens, its second tap landing on a screen the player
// has not seen yet.
class TapGuard final : public Behaviour {
public:
    SPINSHOT_COMPONENT(TapGuard)
    // Longer than this is no settling but a screen that does not answer.
    static constexpr float MaxSettleTime = 1;
    float SettleTime = 0.25f;  // real seconds, 0 to MaxSettleTime
    bool OnHide = false;       // settles as it goes too (a panel over another screen)

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;
};

enum class ContentType { Standard, Integer, Decimal };
template <>
struct EnumNames<ContentType> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"Standard", "Integer", "Decimal"};
        return n;
    }
};

// A one-line text entry. Pressing it focuses it (the platform's keyboard opens); typed text comes
// from Input::TextInput(); Backspace deletes a character, Return submits, Escape or a press
// elsewhere ends the edit. The shown text is plain: typed '<' never becomes a tag.
class InputField : public Clickable {
public:
    SPINSHOT_COMPONENT(InputField)
    Ref<engine::Text> TextComponent;
    Ref<engine::Text> Placeholder;  // shown while the text is empty
    int CharacterLimit = 0;         // characters (code points); 0: no limit
    engine::ContentType Content = engine::ContentType::Standard;
    glm::vec4 CaretColor{0.15f, 0.15f, 0.2f, 1};
    UiEvent<const std::string&> OnValueChanged;
    UiEvent<const std::string&> OnSubmit;
    UiEvent<const std::string&> OnEndEdit;

    void Reflect(Reflector& r) override;
    void OnDisable() override;
    const std::string& GetText() const { return _text; }
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    bool IsFocused() const { return _focused; }
    void Focus();
    void EndEdit();
    // One frame of keyboard: typed text, then the edit keys (the UI module calls it when focused).
    void Type(std::string_view typed, bool backspace, bool submit, bool cancel);

    void Awake() override { Refresh(); }
    void OnPointerClick() override { Focus(); }
    void OnDeselect() override {
        if (_focused) EndEdit();
    }
    void Refresh();  // pushes the text to the label and the placeholder

private:
    bool Accepts(uint32_t cp) const;
    std::string _text;
    bool _focused = false;
};

void RegisterUiTypes();

}  // namespace engine
