/*
 * Implements the UI components: their loaded fields, the maths that places them, the quads they
 * draw and how they react to taps and typing. Reflect passes each component's fields to a
 * Reflector and reports bad values while loading. Drawing starts from a node that already has its
 * rectangle, scale and tint, and the Emit methods turn it into shapes, back to front, in canvas
 * units. Text keeps its last layout and rebuilds it only when something it depends on changes.
 * Slider and InputField send changes through a setter that filters the value, refreshes the linked
 * components and then tells listeners. Input fields share one focus slot in ui_detail, so a field
 * that takes focus first ends the edit of the one before.
 */
#include "engine/ui/controls.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/text_mesh.h"
#include "engine/ui/ui_module.h"

namespace engine {

namespace ui_detail {
// The shared focus slot holds the field being edited, or null. Focus and EndEdit keep it in step
// with each field's own _focused flag, so both must change together.
void SetFocused(InputField* field);
InputField* GetFocused();
void RegisterCanvas(Canvas* c, bool on);
}  // namespace ui_detail

// ---- Canvas ----

void Canvas::Reflect(Reflector& r) {
    r("ReferenceResolution", ReferenceResolution);
    r("SortOrder", SortOrder);
    r("UseSafeArea", UseSafeArea);
    r("AvoidReservedArea", AvoidReservedArea);
    // Written as a negated test so that NaN, which fails every comparison, is reported as well as
    // zero and negative sizes.
    if (r.IsLoading() && !(ReferenceResolution.x > 0 && ReferenceResolution.y > 0))
        r.Error(r.Pointer() + "/ReferenceResolution", "must be positive");
}

void Canvas::OnEnable() { ui_detail::RegisterCanvas(this, true); }
void Canvas::OnDisable() { ui_detail::RegisterCanvas(this, false); }

// Finds the scale from reference units to screen pixels and the canvas size in those units. A
// 1080x2400 screen with a 1080x1920 reference has ratios 1 and 1.25, so scale is 1 and size is
// 1080x2400: the extra height becomes room on the canvas. With a valid reference, a screen without
// area counts as the reference itself, giving scale 1.
void Canvas::Fit(glm::vec2 screen, glm::vec2 reference, float& scale, glm::vec2& size) {
    if (!(screen.x > 0 && screen.y > 0)) screen = reference;
    if (!(reference.x > 0 && reference.y > 0)) reference = {1080, 1920};
    // The smaller ratio keeps the whole reference on screen; the other axis gets the extra room.
    scale = std::min(screen.x / reference.x, screen.y / reference.y);
    size = screen / scale;
}

// ---- RectLayout ----

void RectLayout::Reflect(Reflector& r) {
    r("AnchorMin", AnchorMin);
    r("AnchorMax", AnchorMax);
    r("Pivot", Pivot);
    r("Size", Size);
    r("Offset", Offset);
}

// Size is added to the span between the anchors, so -2 * inset with a centred pivot takes one
// inset off each side. In a parent from 0 to 400 an inset of 10 gives a size of 380, from 10 to
// 390.
void RectLayout::Stretch(float inset) {
    AnchorMin = {0, 0};
    AnchorMax = {1, 1};
    Size = {-2 * inset, -2 * inset};
    Offset = {0, 0};
    Pivot = {0.5f, 0.5f};
}

// A negative pivot.x means "use the anchor as the pivot": anchor {1, 1} then puts the element's
// own max corner on the parent's max corner. Both anchors become the same point, so Size is the
// full size and does not follow the parent.
void RectLayout::Place(glm::vec2 anchor, glm::vec2 size, glm::vec2 offset, glm::vec2 pivot) {
    AnchorMin = AnchorMax = anchor;
    Size = size;
    Offset = offset;
    Pivot = pivot.x < 0 ? anchor : pivot;
}

// Turns anchors, pivot, size and offset into a rectangle inside the parent's pMin to pMax. With a
// parent from 0 to 400, both anchors and the pivot at 0.5, size 100 and offset 20, the pivot point
// is 220 and the result runs from 170 to 270.
void RectLayout::Compute(glm::vec2 pMin, glm::vec2 pMax, glm::vec2& min, glm::vec2& max) const {
    const glm::vec2 span = pMax - pMin;
    const glm::vec2 a0 = pMin + span * AnchorMin;
    const glm::vec2 a1 = pMin + span * AnchorMax;
    // A negative Size larger than the anchor span collapses the rectangle to zero instead of
    // turning it inside out. The pivot point comes from the anchors alone, so it does not move
    // when this happens.
    const glm::vec2 size = glm::max(a1 - a0 + Size, glm::vec2(0));
    const glm::vec2 pivotPoint = a0 + (a1 - a0) * Pivot + Offset;
    min = pivotPoint - size * Pivot;
    max = min + size;
}

void GridLayout::Reflect(Reflector& r) {
    r("CellSize", CellSize);
    r("Spacing", Spacing);
    r("Columns", Columns);
    if (r.IsLoading() && Columns < 1) r.Error(r.Pointer() + "/Columns", "needs at least 1 column");
}

// Cells fill row by row from one origin shared by all rows. With 3 columns, 100-wide cells,
// spacing 10 and a box from 0 to 400, 5 cells make a block 320 wide starting at 40, and index 4 is
// column 1 of row 1, at x 150. With only 2 cells the block is 210 wide and starts at 95.
void GridLayout::Cell(int index, int count, glm::vec2 min, glm::vec2 max, glm::vec2& cellMin,
                      glm::vec2& cellMax) const {
    // The load check does not cover a value set in code, and the modulo and division below need at
    // least 1.
    const int columns = std::max(1, Columns);
    // A short last row is centred like the full ones: the block is as wide as its widest row.
    const int used = std::clamp(count, 1, columns);
    const float width = static_cast<float>(used) * CellSize.x + static_cast<float>(used - 1) * Spacing.x;
    const glm::vec2 origin{min.x + (max.x - min.x - width) * 0.5f, min.y};
    const glm::vec2 step = CellSize + Spacing;
    cellMin = origin + glm::vec2(static_cast<float>(index % columns), static_cast<float>(index / columns)) * step;
    cellMax = cellMin + CellSize;
}

// A mirrored node can have its corners swapped, hence the min and max. The far edges are excluded,
// so two nodes that touch never both contain a point on their common edge. A node whose Frame is 0
// contains nothing.
bool UiNode::Contains(glm::vec2 p) const {
    const glm::vec2 a = CanvasMin(), b = CanvasMax();
    return Frame != 0 && p.x >= std::min(a.x, b.x) && p.x < std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y < std::max(a.y, b.y);
}

// ---- UiGroup ----

void UiGroup::Reflect(Reflector& r) {
    r("Alpha", Alpha);
    r("Blocks", Blocks);
    if (r.IsLoading() && !(Alpha >= 0 && Alpha <= 1)) r.Error(r.Pointer() + "/Alpha", "must be between 0 and 1");
}

// ---- Graphic, Image ----

void Graphic::Reflect(Reflector& r) {
    r("Color", Color);
    r("RaycastTarget", RaycastTarget);
}

void UiImage::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r("Sprite", Sprite);
    r("Border", Border);
    r("BorderScale", BorderScale);
    r("CornerRadius", CornerRadius);
    r("OutlineWidth", OutlineWidth);
    r("OutlineColor", OutlineColor);
    r("ShadowColor", ShadowColor);
    r("ShadowOffset", ShadowOffset);
    r("PreserveAspect", PreserveAspect);
}

void UiImage::Emit(UiDraw& draw) {
    const UiNode& n = Node();
    glm::vec2 a = n.CanvasMin(), b = n.CanvasMax();
    // Converts lengths such as the corner radius and outline from the node's units to canvas
    // units. A mirrored node has a negative scale, and lengths must stay positive.
    const float k = std::abs(n.Scale.x);
    if (PreserveAspect && Sprite.Valid()) {
        const glm::vec2 ps = Sprite.PixelSize();
        const glm::vec2 size = b - a;
        // The smaller ratio fits the whole sprite inside the box: a 50x50 sprite in a 200x100 box
        // gets a fit of 2 and is drawn at 100x100 around the box's centre.
        const float fit = std::min(size.x / ps.x, size.y / ps.y);
        const glm::vec2 c = (a + b) * 0.5f, half = ps * fit * 0.5f;
        a = c - half;
        b = c + half;
    }
    const glm::vec4 tint = n.Tint;
    // Draws the image's silhouette, widened by `grow` on each side, so shadow, outline and fill
    // share one shape. A sprite takes precedence over CornerRadius. Adding `grow` to the radius
    // keeps the widened corners concentric with the inner ones.
    auto shape = [&](glm::vec2 lo, glm::vec2 hi, float grow, const glm::vec4& color) {
        lo -= glm::vec2(grow);
        hi += glm::vec2(grow);
        if (Sprite.Valid()) {
            if (Border != glm::vec4(0))
                draw.NineSlice(lo, hi, Sprite, Border, BorderScale * k, color);
            else {
                glm::vec2 u0, u1;
                Sprite.Uv(u0, u1);
                draw.Quad(lo, hi, u0, u1, color, Sprite.Texture);
            }
        } else if (CornerRadius > 0) {
            draw.RoundedRect(lo, hi, CornerRadius * k + grow, color);
        } else {
            draw.Rect(lo, hi, color);
        }
    };
    // The shadow is widened by the outline so it matches the outlined shape. Only the alphas of
    // the tint and Color are applied: it fades with the image but keeps its own hue.
    if (ShadowColor.a > 0)
        shape(a + ShadowOffset * k, b + ShadowOffset * k, OutlineWidth * k,
              ShadowColor * glm::vec4(1, 1, 1, tint.a * Color.a));
    // The outline is a larger filled shape under the image, not a ring, so it must be drawn before
    // the fill and shows through a translucent Color.
    if (OutlineWidth > 0 && OutlineColor.a > 0)
        shape(a, b, OutlineWidth * k, OutlineColor * glm::vec4(glm::vec3(tint), tint.a));
    shape(a, b, 0, Color * tint);
}

// ---- Text ----

void Text::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r("Content", Content);
    r("Font", FontAsset);
    r("FontSize", FontSize);
    r("Horizontal", Horizontal);
    r("Vertical", Vertical);
    r("Wrap", Wrap);
    r("RichText", RichText);
    r("Sprites", Sprites);
    r("LineSpacing", LineSpacing);
    r("OutlineWidth", OutlineWidth);
    r("OutlineColor", OutlineColor);
    r("ShadowColor", ShadowColor);
    r("ShadowOffset", ShadowOffset);
    if (r.IsLoading() && !(FontSize > 0 && FontSize <= 512)) r.Error(r.Pointer() + "/FontSize", "must be in (0, 512]");
}

namespace {
// Compares each field that Style fills in. A field added there must be added here too, or changing
// it would leave the old layout in use. Shadow and outline colours are left out because Emit
// applies them while drawing, without a new layout.
bool SameStyle(const TextStyle& a, const TextStyle& b) {
    return a.FontFile == b.FontFile && a.Size == b.Size && a.Color == b.Color && a.Horizontal == b.Horizontal &&
           a.Vertical == b.Vertical && a.Wrap == b.Wrap && a.Rich == b.Rich && a.LineSpacing == b.LineSpacing &&
           a.Sprites == b.Sprites && a.Outline == b.Outline && a.PixelsPerUnit == b.PixelsPerUnit;
}
}  // namespace

TextStyle Text::Style(float pixelsPerUnit) const {
    TextStyle style;
    style.FontFile = FontAsset;
    style.Size = FontSize;
    style.Color = Color;
    style.Horizontal = Horizontal;
    style.Vertical = Vertical;
    style.Wrap = Wrap;
    style.Rich = RichText;
    style.Sprites = Sprites;
    style.LineSpacing = LineSpacing;
    style.Outline = OutlineWidth;
    style.PixelsPerUnit = pixelsPerUnit;
    return style;
}

// Prepares Content and every text given to AlsoShows, then reserves room for the longest of them,
// with ReservedLength as the minimum.
void Text::Prewarm(float pixelsPerUnit) {
    const TextStyle style = Style(pixelsPerUnit);
    TextLayout::Prewarm(Content, style);
    size_t longest = std::max(Content.size(), TextLayout::ReservedLength);
    for (const std::string& text : _alsoShows) {
        TextLayout::Prewarm(text, style);
        longest = std::max(longest, text.size());
    }
    // What the first layout would reserve (Layout), made now; assignment keeps the room.
    Content.reserve(longest);
    _laidContent.reserve(longest);
    _layout.Reserve(longest, OutlineWidth > 0);
    // Also marks that warming has happened, so AlsoShows can warm later texts at the same scale.
    _warmedAt = pixelsPerUnit;
}

// Works before or after Prewarm: before it, the text is only remembered; after it, the whole
// warming runs again with the new text included.
void Text::AlsoShows(std::string_view text) {
    _alsoShows.emplace_back(text);
    if (_warmedAt > 0) Prewarm(_warmedAt);
}

// Returns the kept layout, rebuilding it first when the text, style, box or pixel scale differs
// from the last build or the layout reports itself stale. The reference is to a member, so a later
// call may change what it shows.
const TextLayout& Text::Layout(float pixelsPerUnit) {
    const TextStyle style = Style(pixelsPerUnit);
    const glm::vec2 box = Node().Max - Node().Min;
    if (!_laidOnce || _laidContent != Content || !SameStyle(style, _laidStyle) || box != _laidBox || _layout.Stale()) {
        _layout.Build(Content, style, box);
        // Both texts keep the layout's room, so a longer text set in play allocates nothing;
        // assignment keeps the capacity once it has grown.
        if (!_laidOnce) {
            Content.reserve(TextLayout::ReservedLength);
            _laidContent.reserve(TextLayout::ReservedLength);
        }
        _laidContent = Content;
        _laidStyle = style;
        _laidBox = box;
        _laidOnce = true;
    }
    return _layout;
}

void Text::Emit(UiDraw& draw) {
    const UiNode& n = Node();
    const TextLayout& l = Layout(draw.PixelsPerUnit);
    const glm::vec4 tint = n.Tint;
    // Quads are relative to the node's min corner, so the shift is in the node's units and
    // ToCanvas scales it along with the glyphs. An override replaces a quad's colour but keeps its
    // alpha, so a half-transparent glyph gets a half-transparent shadow and outline.
    auto emit = [&](const std::vector<LaidQuad>& quads, glm::vec2 shift, const glm::vec4* override) {
        for (const LaidQuad& q : quads) {
            glm::vec4 c = override ? *override : (q.Sprite ? q.Color : q.Color);
            c *= tint;
            if (override) c.a *= q.Color.a;
            draw.Quad(n.ToCanvas(n.Min + q.Min + shift), n.ToCanvas(n.Min + q.Max + shift), q.UvMin, q.UvMax, c,
                      q.Texture);
        }
    };
    if (ShadowColor.a > 0) {
        // With an outline, the shadow is cast by the wider outline quads, so it is not hidden
        // behind them.
        emit(OutlineWidth > 0 ? l.Outline : l.Fill, ShadowOffset, &ShadowColor);
        // Sprites keep their own shadow off: an icon with a black twin looks muddy.
    }
    if (OutlineWidth > 0 && OutlineColor.a > 0) emit(l.Outline, {0, 0}, &OutlineColor);
    emit(l.Fill, {0, 0}, nullptr);
}

// ---- Clickable, Button ----

void Clickable::Reflect(Reflector& r) { r("Interactable", Interactable); }

// Null while the node's Frame is 0, so callers must check the result as Slider::FromPointer does.
const UiNode* Clickable::Node() const { return _node.Frame ? &_node : nullptr; }

void Button::Reflect(Reflector& r) {
    Clickable::Reflect(r);
    r("PressedTint", PressedTint);
    r("DisabledTint", DisabledTint);
    r("PressScale", PressScale);
    r("PressTime", PressTime);
}

void Button::OnPointerClick() { Click(); }

// Pointer taps and calls from code both come through here, so a disabled or inactive button stays
// silent either way.
void Button::Click() {
    if (!Interactable || !IsActiveAndEnabled()) return;
    OnClick.Invoke();
}

glm::vec4 Button::CurrentTint() const {
    if (!Interactable) return DisabledTint;
    return glm::vec4(1) + (PressedTint - glm::vec4(1)) * _press;
}

// ---- Slider ----

void Slider::Reflect(Reflector& r) {
    Clickable::Reflect(r);
    r("Min", Min);
    r("Max", Max);
    r("WholeNumbers", WholeNumbers);
    r("Value", _value);
    r("FillRect", FillRect);
    r("HandleRect", HandleRect);
    // Done last because the clamp depends on Min, Max and WholeNumbers, which must be read first.
    if (r.IsLoading()) _value = Clamp(_value);
}

// NaN and infinity become Min. The limits are sorted first because std::clamp is undefined when
// the low bound is above the high one, and Min may be larger than Max. In a 0 to 10 range of whole
// numbers, 12.4 gives 10 and 3.6 gives 4.
float Slider::Clamp(float v) const {
    if (!std::isfinite(v)) v = Min;
    const float lo = std::min(Min, Max), hi = std::max(Min, Max);
    v = std::clamp(v, lo, hi);
    if (WholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValueWithoutNotify(float v) {
    _value = Clamp(v);
    Refresh();
}

// Compares the value after clamping and rounding, so dragging past an end or within one
// whole-number step does not notify listeners again.
void Slider::SetValue(float v) {
    const float before = _value;
    SetValueWithoutNotify(v);
    if (_value != before) OnValueChanged.Invoke(_value);
}

// Going through SetValue pulls the value into the new range and tells listeners if it moved. It
// also refreshes an unchanged value: 4 in 0 to 10 fills 0.4 of the track, but 0.8 in 0 to 5.
void Slider::SetRange(float min, float max) {
    Min = min;
    Max = max;
    SetValue(_value);
}

// Also works for a reversed range, since both signs cancel: Min 10, Max 0 and value 7.5 give 0.25.
// An empty range gives 0 instead of dividing by zero.
float Slider::NormalizedValue() const {
    const float span = Max - Min;
    return span != 0 ? std::clamp((_value - Min) / span, 0.0f, 1.0f) : 0.0f;
}

// Places the fill and handle by anchors, as fractions of their parents, so they stay right when a
// parent is resized. The handle keeps its own Size. Either reference may be unset.
void Slider::Refresh() {
    const float u = NormalizedValue();
    if (RectLayout* f = FillRect.Get()) {
        f->AnchorMin = {0, 0};
        f->AnchorMax = {u, 1};
        f->Size = {0, 0};
        f->Offset = {0, 0};
    }
    if (RectLayout* h = HandleRect.Get()) {
        h->AnchorMin = h->AnchorMax = {u, 0.5f};
        h->Pivot = {0.5f, 0.5f};
        h->Offset = {0, 0};
    }
}

// The inverse of NormalizedValue: on a track from 100 to 300 with a 0 to 10 range, x 150 gives
// 2.5, which WholeNumbers rounds to 3. A node not laid out yet or without width is ignored, as
// there is nothing to divide by.
void Slider::FromPointer(glm::vec2 p) {
    const UiNode* n = Node();
    if (!n) return;
    const float x0 = n->CanvasMin().x, x1 = n->CanvasMax().x;
    if (x1 == x0) return;
    const float u = std::clamp((p.x - x0) / (x1 - x0), 0.0f, 1.0f);
    SetValue(Min + (Max - Min) * u);
}

// ---- InputField ----

void InputField::Reflect(Reflector& r) {
    Clickable::Reflect(r);
    r("TextComponent", TextComponent);
    r("Placeholder", Placeholder);
    r("CharacterLimit", CharacterLimit);
    r("ContentType", Content);
    r("CaretColor", CaretColor);
    r("Text", _text);
}

// Without this a disabled field would keep the shared focus and the keyboard. Listeners get
// OnEndEdit here as well.
void InputField::OnDisable() {
    if (_focused) EndEdit();
}

// The text is cleared first because Accepts judges each character against what has been kept so
// far: "12-3" in an Integer field becomes "123". The argument must therefore not be a view of this
// field's own text. CharacterLimit counts code points, and rejected ones do not use it up.
void InputField::SetTextWithoutNotify(std::string_view text) {
    _text.clear();
    size_t i = 0;
    int count = 0;
    // Pasted or set text obeys the same rules as typed text.
    while (i < text.size()) {
        const size_t start = i;
        const uint32_t cp = NextCodepoint(text, i);
        if (!Accepts(cp)) continue;
        if (CharacterLimit > 0 && count >= CharacterLimit) break;
        _text.append(text.substr(start, i - start));
        ++count;
    }
    Refresh();
}

void InputField::SetText(std::string_view text) {
    const std::string before = _text;
    SetTextWithoutNotify(text);
    if (_text != before) OnValueChanged.Invoke(_text);
}

// Control characters, including tab and newline, and U+FFFD, the Unicode replacement character,
// are refused for every content type. The answer depends on _text: a minus is taken only as the
// first character, and a decimal field takes one separator of either kind, so "1,5.2" becomes
// "1,52".
bool InputField::Accepts(uint32_t cp) const {
    if (cp < 32 || cp == 127 || cp == 0xFFFD) return false;
    switch (Content) {
        case ContentType::Standard:
            return true;
        case ContentType::Integer:
            return (cp >= '0' && cp <= '9') || (cp == '-' && _text.empty());
        case ContentType::Decimal:
            if (cp >= '0' && cp <= '9') return true;
            if (cp == '-') return _text.empty();
            if (cp == '.' || cp == ',') return _text.find_first_of(".,") == std::string::npos;
            return false;
    }
    return false;
}

void InputField::Focus() {
    if (!Interactable || !IsActiveAndEnabled() || _focused) return;
    // Must come before this field takes over: the other field's EndEdit empties the focus slot and
    // stops text input, which would otherwise undo the lines below.
    if (InputField* other = ui_detail::GetFocused(); other && other != this) other->EndEdit();
    _focused = true;
    ui_detail::SetFocused(this);
    // The phone's keyboard opens with text input; without a window there is nothing to open.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

// The flag is cleared first, so a nested call, such as a listener disabling the field, returns at
// once. Listeners run last, when focus is already released, so they may focus another field.
void InputField::EndEdit() {
    if (!_focused) return;
    _focused = false;
    if (ui_detail::GetFocused() == this) ui_detail::SetFocused(nullptr);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
    OnEndEdit.Invoke(_text);
}

// Applies one batch of input in a fixed order: typed text, backspace, then submit or cancel. A
// backspace arriving with text removes the last character of that text.
void InputField::Type(std::string_view typed, bool backspace, bool submit, bool cancel) {
    if (!_focused) return;
    bool changed = false;
    size_t count = 0;
    // Counts code points, not bytes, because that is what CharacterLimit is measured in: a
    // two-byte "é" counts once.
    for (size_t i = 0; i < _text.size();) {
        NextCodepoint(_text, i);
        ++count;
    }
    for (size_t i = 0; i < typed.size();) {
        const size_t start = i;
        const uint32_t cp = NextCodepoint(typed, i);
        if (!Accepts(cp) || (CharacterLimit > 0 && count >= static_cast<size_t>(CharacterLimit))) continue;
        _text.append(typed.substr(start, i - start));
        ++count;
        changed = true;
    }
    if (backspace && !_text.empty()) {
        // UTF-8 continuation bytes have the form 10xxxxxx. For "aé" (61 C3 A9) the search starts
        // at A9, steps back to C3 and erases from there, leaving "a" rather than half a character.
        size_t end = _text.size() - 1;
        while (end > 0 && (static_cast<uint8_t>(_text[end]) & 0xC0) == 0x80) --end;  // a whole code point
        _text.erase(end);
        changed = true;
    }
    // One notification covers the whole batch, and the shown text is already up to date when
    // listeners run.
    if (changed) {
        Refresh();
        OnValueChanged.Invoke(_text);
    }
    if (submit) {
        const std::string value = _text;  // a listener may change the text
        OnSubmit.Invoke(value);
        // OnSubmit therefore comes before OnEndEdit. If a submit listener has already ended the
        // edit, this call does nothing.
        EndEdit();
    } else if (cancel) {
        // Cancelling keeps what was typed; the earlier text is not restored. When both flags are
        // set, submit wins.
        EndEdit();
    }
}

void InputField::Refresh() {
    if (Text* t = TextComponent.Get()) {
        // Typed markup must appear as plain characters instead of being interpreted.
        t->RichText = false;
        t->SetText(_text);
    }
    if (Text* p = Placeholder.Get()) {
        const bool show = _text.empty();
        // Switches the placeholder's object only when its state differs, so typing further
        // characters does not activate or deactivate it again.
        if (p->GetSceneObject().ActiveSelf() != show) p->GetSceneObject().SetActive(show);
    }
}

// ---- TapGuard ----

static_assert(TapGuard::MaxSettleTime == 1, "the load error below names the limit");

void TapGuard::Reflect(Reflector& r) {
    r("SettleTime", SettleTime);
    r("OnHide", OnHide);
    // The negated range test also reports NaN.
    if (r.IsLoading() && !(SettleTime >= 0 && SettleTime <= MaxSettleTime))
        r.Error(r.Pointer() + "/SettleTime", "must be a number of seconds from 0 to 1");
}

void TapGuard::OnEnable() { EventSystem::Settle(SettleTime); }

void TapGuard::OnDisable() {
    // Going with its object (a scene unloading, the game closing) uncovers nothing to settle on.
    if (OnHide && !GetSceneObject().IsDestroyRequested()) EventSystem::Settle(SettleTime);
}

// The strings are the names the types are registered under and need not match the class: UiImage
// is registered as "Image". Changing one breaks whatever looks the type up by its old name.
void RegisterUiTypes() {
    TypeRegistry::RegisterComponent<Canvas>("Canvas");
    TypeRegistry::RegisterComponent<RectLayout>("RectLayout");
    TypeRegistry::RegisterComponent<GridLayout>("GridLayout");
    TypeRegistry::RegisterComponent<UiGroup>("UiGroup");
    TypeRegistry::RegisterComponent<UiImage>("Image");
    TypeRegistry::RegisterComponent<Text>("Text");
    TypeRegistry::RegisterComponent<Button>("Button");
    TypeRegistry::RegisterComponent<Slider>("Slider");
    TypeRegistry::RegisterComponent<InputField>("InputField");
    TypeRegistry::RegisterComponent<TapGuard>("TapGuard");
    TypeRegistry::RegisterComponent<TextMesh>("TextMesh");
    TypeRegistry::RegisterAsset<Font>("Font");
    TypeRegistry::RegisterAsset<SpriteSet>("SpriteSet");
}

}  // namespace engine
