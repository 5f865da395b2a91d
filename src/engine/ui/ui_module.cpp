#include "engine/ui/ui_module.h"

#include <algorithm>
#include <cmath>

#include "engine/core/process_state.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/font.h"

namespace engine {

namespace {

struct EventState {
    std::vector<Canvas*> Canvases;  // enabled, in enabling order; removed on disable
    uint64_t EnableCounter = 0;
    Ref<Clickable> Pressed;
    Ref<InputField> Focused;
    bool PressOnControl = false;  // the primary pointer's press went down over a control
    // A screen has just come into sight (TapGuard): presses that go down before this real time
    // reach nothing.
    double SettleUntil = -1;
    bool PressHeldBack = false;  // the primary pointer's press went down while a screen settled
};

EventState& Events() {
    static EventState s;
    return s;
}

// A white rounded square (corner radius 64 px, one solid pixel between the corners) that every
// rounded panel nine-slices, so round corners need no picture asset.
constexpr int kRound = 64;
const Image& RoundedTexture() {
    static const Image img = [] {
        Image im;
        const int n = kRound * 2 + 2;
        im.Filter = TextureFilter::Linear;
        im.Resize(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Distance from the nearest corner centre, clamped so the middle band is solid.
                const float cx = std::clamp(static_cast<float>(x) + 0.5f, static_cast<float>(kRound),
                                            static_cast<float>(kRound + 2));
                const float cy = std::clamp(static_cast<float>(y) + 0.5f, static_cast<float>(kRound),
                                            static_cast<float>(kRound + 2));
                const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
                const float a = std::clamp(static_cast<float>(kRound) - d + 0.5f, 0.0f, 1.0f);
                im.Set(x, y, {255, 255, 255, static_cast<uint8_t>(std::lround(a * 255))});
            }
        return im;
    }();
    return img;
}

bool HasCanvasAncestor(const SceneObject& o) {
    for (Transform* t = o.GetTransform().Parent(); t; t = t->Parent())
        if (t->GetSceneObject().GetComponent<Canvas>()) return true;
    return false;
}

}  // namespace

namespace ui_detail {
void SetFocused(InputField* field) { Events().Focused = field; }
InputField* GetFocused() { return Events().Focused.Get(); }
void RegisterCanvas(Canvas* c, bool on) {
    auto& list = Events().Canvases;
    std::erase(list, c);
    if (on) {
        c->_enableOrder = ++Events().EnableCounter;
        list.push_back(c);
    }
}
}  // namespace ui_detail

// ---- UiDraw ----

void UiDraw::Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color,
                  const Image* texture) {
    if (!List || color.a <= 0) return;
    Quad2D q;
    q.Min = min * ToList;
    q.Max = max * ToList;
    q.UvMin = uvMin;
    q.UvMax = uvMax;
    q.Color = color;
    q.Texture = texture;
    List->Quads.push_back(q);
}

void UiDraw::NineSlice(glm::vec2 a, glm::vec2 b, const Sprite& sprite, glm::vec4 border, float borderScale,
                       const glm::vec4& color) {
    glm::vec2 uv0, uv1;
    sprite.Uv(uv0, uv1);
    const glm::vec2 px = sprite.PixelSize();
    if (px.x <= 0 || px.y <= 0) return;
    // Borders in canvas units, shrunk together when the rect is smaller than both of them.
    float l = border.x * borderScale, t = border.y * borderScale, r = border.z * borderScale,
          bo = border.w * borderScale;
    const float w = b.x - a.x, h = b.y - a.y;
    if (l + r > w && l + r > 0) {
        const float k = w / (l + r);
        l *= k;
        r *= k;
    }
    if (t + bo > h && t + bo > 0) {
        const float k = h / (t + bo);
        t *= k;
        bo *= k;
    }
    const float xs[4] = {a.x, a.x + l, b.x - r, b.x};
    const float ys[4] = {a.y, a.y + t, b.y - bo, b.y};
    const glm::vec2 uvSpan = uv1 - uv0;
    const float us[4] = {uv0.x, uv0.x + uvSpan.x * border.x / px.x, uv1.x - uvSpan.x * border.z / px.x, uv1.x};
    const float vs[4] = {uv0.y, uv0.y + uvSpan.y * border.y / px.y, uv1.y - uvSpan.y * border.w / px.y, uv1.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            Quad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, color, sprite.Texture);
        }
}

void UiDraw::RoundedRect(glm::vec2 a, glm::vec2 b, float radius, const glm::vec4& color) {
    radius = std::min({radius, (b.x - a.x) * 0.5f, (b.y - a.y) * 0.5f});
    if (radius <= 0) return Rect(a, b, color);
    Sprite s;
    s.Texture = &RoundedTexture();
    NineSlice(a, b, s, glm::vec4(kRound), radius / kRound, color);
}

// ---- UiModule ----

UiModule& UiModule::Instance() {
    static UiModule m;
    return m;
}

void UiModule::OnAdded() {
    _hits.reserve(ReservedHits);
    Input::SetPointerOverControlHook(&EventSystem::IsPointerOverControl);
    Input::SetPressOnControlHook(&EventSystem::IsPressOnControl);
}

void UiModule::BeginFrame() {
    _dt = 0;
    Run(Pass::Layout);
    RoutePointer();
    if (InputField* f = Events().Focused.Get(); f && f->IsActiveAndEnabled())
        f->Type(Input::TextInput(), Input::GetKeyDown(Key::Backspace), Input::GetKeyDown(Key::Return),
                Input::GetKeyDown(Key::Escape));
}

void UiModule::LateFrame() {
    // Real time: the press feedback must work while the game is paused.
    _dt = Time::UnscaledDelta();
    DrawNow();
}

void UiModule::BeforeSceneUnload(Scene&) { _hits.clear(); }

void UiModule::Layout() { Run(Pass::Layout); }

void UiModule::DrawNow() { Run(Pass::Draw); }

void UiModule::Run(Pass pass) {
    ++_frame;
    const glm::ivec2 screenI = Input::ScreenSize();
    const glm::vec2 screen(static_cast<float>(std::max(1, screenI.x)), static_cast<float>(std::max(1, screenI.y)));
    _canvases.clear();
    for (Canvas* c : Events().Canvases)
        if (c->IsActiveAndEnabled() && !HasCanvasAncestor(c->GetSceneObject())) _canvases.push_back(c);
    // Enabling orders are unique, so this order is total and std::sort gives what a stable sort by
    // SortOrder would, without the buffer std::stable_sort takes from the heap on every call.
    std::sort(_canvases.begin(), _canvases.end(), [](Canvas* a, Canvas* b) {
        return a->SortOrder != b->SortOrder ? a->SortOrder < b->SortOrder : a->_enableOrder < b->_enableOrder;
    });
    // Hit tests answer from the layout pass at the start of the frame, all frame long.
    if (pass == Pass::Layout) _hits.clear();

    DrawList& list = ScreenDrawList();
    if (pass == Pass::Draw) list.Clear();
    float listScale = 1;
    int warmUpBudget = WarmUpGlyphsPerPass;
    if (pass == Pass::Layout) _warmingUp = false;
    for (size_t i = 0; i < _canvases.size(); ++i) {
        Canvas& c = *_canvases[i];
        Canvas::Fit(screen, c.ReferenceResolution, c._scale, c._size);
        // A canvas warms every label it holds, hidden panels too, after it is first laid out at a
        // scale: a panel shown in play (a gate's big multiplier, a reward) then draws no new glyph
        // into the atlas in the middle of a run. The screens hold a thousand glyphs and more, so
        // the work is spread over the first frames, a budget a pass; what is shown meanwhile draws
        // its own glyphs as it lays out. Nothing is kept between passes but each label's warmed
        // scale, so a canvas or label destroyed in between leaves nothing behind.
        if (pass == Pass::Layout && c._warmedScale != c._scale) {
            if (Prewarm(c.GetSceneObject(), c._scale, warmUpBudget))
                c._warmedScale = c._scale;
            else
                _warmingUp = true;
        }
        glm::vec4 insetPixels(0);
        if (c.UseSafeArea) {
            insetPixels = glm::max(Canvas::SafeAreaInsets, glm::vec4(0));
            if (c.AvoidReservedArea) insetPixels += glm::max(Canvas::ReservedInsets, glm::vec4(0));
        }
        glm::vec4 inset = insetPixels / c._scale;
        c._safeMin = {inset.x, inset.y};
        c._safeMax = glm::max(c._size - glm::vec2(inset.z, inset.w), c._safeMin);
        if (i == 0) {
            listScale = c._scale;
            if (pass == Pass::Draw) list.CanvasSize = c._size;
        }
        UiDraw draw;
        draw.List = pass == Pass::Draw ? &list : nullptr;
        draw.ToList = c._scale / listScale;  // a canvas of another reference lands in the first one's units
        draw.PixelsPerUnit = c._scale;
        UiNode root;
        Walk(c.GetSceneObject(), root, c, pass, true, draw);
    }
    if (pass == Pass::Draw && _canvases.empty()) list.CanvasSize = screen;
}

bool UiModule::Prewarm(SceneObject& o, float pixelsPerUnit, int& glyphBudget) {
    for (const auto& comp : o.Components()) {
        auto* text = dynamic_cast<Text*>(comp.get());
        if (!text || text->WarmedScale() == pixelsPerUnit) continue;
        if (glyphBudget <= 0) return false;
        const uint64_t before = FontFace::GlyphsDrawn();
        text->Prewarm(pixelsPerUnit);
        glyphBudget -= static_cast<int>(FontFace::GlyphsDrawn() - before);
    }
    const Transform& t = o.GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i)
        if (!Prewarm(t.GetChild(i)->GetSceneObject(), pixelsPerUnit, glyphBudget)) return false;
    return true;
}

void UiModule::Walk(SceneObject& o, const UiNode& parent, Canvas& canvas, Pass pass, bool root, UiDraw& draw,
                    const glm::vec2* cell) {
    if (!o.ActiveSelf()) return;
    UiNode n;
    n.Frame = _frame;
    n.PixelsPerUnit = canvas._scale;
    if (root) {
        n.Min = canvas._safeMin;
        n.Max = canvas._safeMax;
    } else {
        RectLayout* rl = o.GetComponent<RectLayout>();
        if (cell) {
            n.Min = cell[0];
            n.Max = cell[1];
        } else if (rl) {
            rl->Compute(parent.Min, parent.Max, n.Min, n.Max);
        } else {
            n.Min = parent.Min;
            n.Max = parent.Max;
        }
        const glm::vec2 k(o.GetTransform().LocalScale());
        float press = 1;
        n.Tint = parent.Tint;
        n.Blocks = parent.Blocks;
        if (const UiGroup* group = o.GetComponent<UiGroup>()) {
            n.Tint.a *= std::clamp(group->Alpha, 0.0f, 1.0f);
            n.Blocks = n.Blocks && group->Blocks;
        }
        if (Button* b = o.GetComponent<Button>(); b && b->Enabled()) {
            if (pass == Pass::Draw && _dt > 0) {
                const float target = b->IsPressed() && b->Interactable ? 1.0f : 0.0f;
                const float step = b->PressTime > 0 ? _dt / b->PressTime : 1.0f;
                b->_press =
                    b->_press < target ? std::min(target, b->_press + step) : std::max(target, b->_press - step);
            }
            press = b->CurrentScale();
            n.Tint *= b->CurrentTint();
        }
        // The transform's scale works about the pivot (punches, designer scales); the press about
        // the centre, whatever the pivot, so a pressed button sinks in place.
        const glm::vec2 pivot = rl ? rl->Pivot : glm::vec2(0.5f);
        const glm::vec2 pv = n.Min + (n.Max - n.Min) * pivot;
        const glm::vec2 centre = pv + k * ((n.Min + n.Max) * 0.5f - pv);
        const glm::vec2 localScale = k * press;
        const glm::vec2 localMove = press * (pv - k * pv) + (1 - press) * centre;
        n.Scale = parent.Scale * localScale;
        n.Translate = parent.Scale * localMove + parent.Translate;
    }

    for (const auto& comp : o.Components()) {
        if (auto* g = dynamic_cast<Graphic*>(comp.get())) {
            g->_node = n;
            if (!g->Enabled()) continue;
            if (pass == Pass::Draw)
                g->Emit(draw);
            else if (g->RaycastTarget && n.Blocks)
                _hits.emplace_back(g);
        } else if (auto* c = dynamic_cast<Clickable*>(comp.get())) {
            c->_node = n;
        }
    }
    Transform& t = o.GetTransform();
    if (const GridLayout* grid = o.GetComponent<GridLayout>()) {
        int count = 0;
        for (size_t i = 0; i < t.ChildCount(); ++i) count += t.GetChild(i)->GetSceneObject().ActiveSelf() ? 1 : 0;
        int index = 0;
        for (size_t i = 0; i < t.ChildCount(); ++i) {
            SceneObject& child = t.GetChild(i)->GetSceneObject();
            if (!child.ActiveSelf()) continue;
            glm::vec2 rect[2];
            grid->Cell(index++, count, n.Min, n.Max, rect[0], rect[1]);
            Walk(child, n, canvas, pass, false, draw, rect);
        }
    } else {
        for (size_t i = 0; i < t.ChildCount(); ++i) Walk(t.GetChild(i)->GetSceneObject(), n, canvas, pass, false, draw);
    }

    // The caret goes over the field's text, after everything inside the field.
    if (pass == Pass::Draw) {
        if (auto* f = o.GetComponent<InputField>(); f && f->IsFocused()) {
            Text* t = f->TextComponent.Get();
            const bool blinkOn = std::fmod(Time::RealSinceStartup(), 1.0) < 0.6;
            if (t && blinkOn && t->GetSceneObject().ActiveInHierarchy()) {
                const TextLayout& l = t->Layout(draw.PixelsPerUnit);
                const UiNode& tn = t->Node();
                glm::vec2 top = tn.Min + l.Caret;
                if (t->Content.empty()) {
                    // An empty label has no pen position: start where its alignment would.
                    const float w = tn.Max.x - tn.Min.x;
                    top.x = tn.Min.x + (t->Horizontal == HAlign::Left     ? 0
                                        : t->Horizontal == HAlign::Center ? w * 0.5f
                                                                          : w);
                }
                const float width = std::max(3.0f, t->FontSize * 0.07f);
                draw.Rect(tn.ToCanvas(top + glm::vec2(2, l.LineHeight * 0.12f)),
                          tn.ToCanvas(top + glm::vec2(2 + width, l.LineHeight * 0.92f)), f->CaretColor * n.Tint);
            }
        }
    }
}

Graphic* UiModule::GraphicAt(glm::vec2 screen) const {
    for (size_t i = _hits.size(); i-- > 0;) {
        Graphic* g = _hits[i].Get();
        if (!g || !g->RaycastTarget || !g->IsActiveAndEnabled()) continue;
        const UiNode& n = g->Node();
        if (n.Contains(screen / n.PixelsPerUnit)) return g;
    }
    return nullptr;
}

Clickable* UiModule::ControlAt(glm::vec2 screen) const {
    Graphic* g = GraphicAt(screen);
    if (!g) return nullptr;
    // The nearest control at or above the graphic takes the press; a canvas ends the search.
    for (Transform* t = &g->GetTransform(); t; t = t->Parent()) {
        SceneObject& o = t->GetSceneObject();
        for (const auto& comp : o.Components())
            if (auto* c = dynamic_cast<Clickable*>(comp.get()); c && c->Enabled()) return c;
        if (o.GetComponent<Canvas>()) break;
    }
    return nullptr;
}

void UiModule::RoutePointer() {
    auto& ev = Events();
    const glm::vec2 screen = Input::MousePosition();
    auto canvasPoint = [&](Clickable* c) {
        const float ppu = c->_node.PixelsPerUnit > 0 ? c->_node.PixelsPerUnit : 1.0f;
        return screen / ppu;
    };
    // Kept through the frame of the lift: a tap whose press and lift come in one frame has closed
    // its panel by the time the game looks, and must still not reach the game.
    if (Input::GetMouseButtonDown(0)) {
        ev.PressOnControl = GraphicAt(screen) != nullptr;
        ev.PressHeldBack = EventSystem::IsSettling();
    } else if (!Input::GetMouseButton(0) && !Input::GetMouseButtonUp(0)) {
        ev.PressOnControl = false;
        ev.PressHeldBack = false;
    }
    if (Input::GetMouseButtonDown(0)) {
        if (Clickable* old = ev.Pressed.Get()) old->_pressed = false;  // a down without the up we expected
        ev.Pressed = nullptr;
    }
    // A press too soon after a screen came up to be a tap on it presses nothing, and what was
    // focused before stays as it was.
    if (Input::GetMouseButtonDown(0) && !ev.PressHeldBack) {
        Clickable* c = ControlAt(screen);
        if (InputField* f = ev.Focused.Get(); f && f != c) f->OnDeselect();
        if (c && c->Interactable && c->IsActiveAndEnabled()) {
            ev.Pressed = c;
            c->_pressed = true;
            c->OnPointerDown(canvasPoint(c));
            c->OnPress.Invoke();
        }
    }
    Clickable* pressed = ev.Pressed.Get();
    if (pressed && (!pressed->IsActiveAndEnabled() || !pressed->Interactable)) {
        // Hidden or switched off mid-press: the press is over and nothing is clicked.
        pressed->_pressed = false;
        ev.Pressed = nullptr;
        pressed = nullptr;
    }
    if (pressed && Input::GetMouseButton(0) && !Input::GetMouseButtonDown(0)) pressed->OnDrag(canvasPoint(pressed));
    if (Input::GetMouseButtonUp(0)) {
        if (pressed) {
            pressed->_pressed = false;
            ev.Pressed = nullptr;
            pressed->OnPointerUp(canvasPoint(pressed));
            if (ControlAt(screen) == pressed && pressed->Interactable && pressed->IsActiveAndEnabled())
                pressed->OnPointerClick();
        }
    }
}

// ---- EventSystem ----

bool EventSystem::IsPointerOverControl() {
    const UiModule& ui = UiModule::Instance();
    if (ui.GraphicAt(Input::MousePosition())) return true;
    return Input::TouchCount() > 0 && ui.GraphicAt(Input::GetTouch(0).Position);
}

bool EventSystem::IsPressOnControl() { return Events().PressOnControl || Events().PressHeldBack; }

void EventSystem::Settle(float seconds) {
    auto& ev = Events();
    // A press already down needs nothing more: a control clicks only on the lift of a press that
    // went down on it, and the game's taps are presses made in their own frame. Left alone, a finger
    // held through the pause screen steers on where it was when the run resumes.
    if (std::isfinite(seconds) && seconds > 0)
        ev.SettleUntil = std::max(ev.SettleUntil, Time::RealSinceStartup() + static_cast<double>(seconds));
}

bool EventSystem::IsSettling() { return Time::RealSinceStartup() < Events().SettleUntil; }

Clickable* EventSystem::Pressed() { return Events().Pressed.Get(); }
InputField* EventSystem::Focused() { return Events().Focused.Get(); }

void EventSystem::Reset() {
    if (Clickable* c = Events().Pressed.Get()) c->_pressed = false;
    Events().Pressed = nullptr;
    Events().Focused = nullptr;
    Events().PressOnControl = false;
    Events().PressHeldBack = false;
    Events().SettleUntil = -1;
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("event system", [] {
    EventSystem::Reset();
    Canvas::SafeAreaInsets = glm::vec4(0);
    Canvas::ReservedInsets = glm::vec4(0);
});
}  // namespace

}  // namespace engine
