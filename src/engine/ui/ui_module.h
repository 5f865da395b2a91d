#pragma once
// The UI module: lays out every canvas and routes the primary pointer to controls at the start of a
// frame (BeginFrame, after the input module has read this frame's events), and writes every visible
// control into ScreenDrawList() at its end (LateFrame, after tweens, so punched buttons draw where
// they are). It comes after the input and animation modules in the runtime's list.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/draw2d.h"
#include "engine/ui/controls.h"

namespace engine {

// Handed to Graphic::Emit: quads go to the draw list in the right units.
struct UiDraw {
    DrawList* List = nullptr;
    float ToList = 1;         // canvas units of this canvas -> draw-list units
    float PixelsPerUnit = 1;  // screen pixels per canvas unit (text rasterises at this size)
    void Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color,
              const Image* texture);
    void Rect(glm::vec2 min, glm::vec2 max, const glm::vec4& color) { Quad(min, max, {0, 0}, {1, 1}, color, nullptr); }
    // A sprite stretched with its border kept (nine-slice); border in picture pixels, scaled by
    // `borderScale` canvas units per pixel.
    void NineSlice(glm::vec2 min, glm::vec2 max, const Sprite& sprite, glm::vec4 border, float borderScale,
                   const glm::vec4& color);
    // A plain colour with rounded corners.
    void RoundedRect(glm::vec2 min, glm::vec2 max, float radius, const glm::vec4& color);
};

class UiModule final : public RuntimeModule {
public:
    static UiModule& Instance();

    // From here on Input::IsPointerOverControl() and Input::IsPressOnControl() are answered by the UI.
    void OnAdded() override;
    void BeginFrame() override;
    void LateFrame() override;
    void BeforeSceneUnload(Scene&) override;

    // Glyphs the warm-up of hidden labels may draw in one layout pass (a label is never cut in two,
    // so a pass can go past it by one label's worth). Counted in glyphs, not in time, so a scripted
    // run warms the same labels in the same frames on every machine.
    static constexpr int WarmUpGlyphsPerPass = 96;

    // A layout pass for the current screen size (BeginFrame and LateFrame run one; tests call it).
    void Layout();
    // Whether the last layout pass left labels of a canvas to warm in the next ones.
    bool WarmingUp() const { return _warmingUp; }
    // Layout, then the draw list, as LateFrame does.
    void DrawNow();
    // The topmost pointer-catching graphic under a screen point, and the control that takes its
    // presses (nullptr when the graphic belongs to none: it blocks the pointer).
    Graphic* GraphicAt(glm::vec2 screen) const;
    Clickable* ControlAt(glm::vec2 screen) const;

private:
    enum class Pass { Layout, Draw };
    void Run(Pass pass);
    // Warms the texts under `o`, shown or hidden, that are not yet warm at this scale, in tree order,
    // while `glyphBudget` lasts; true when every one of them is warm.
    static bool Prewarm(SceneObject& o, float pixelsPerUnit, int& glyphBudget);
    // `cell`, when given, is the object's rect (min, max) as its parent's grid places it.
    void Walk(SceneObject& o, const UiNode& parent, Canvas& canvas, Pass pass, bool root, UiDraw& draw,
              const glm::vec2* cell = nullptr);
    void RoutePointer();
    std::vector<Canvas*> _canvases;
    // Room for more pointer-catching graphics than a busy screen shows, so a panel shown for the
    // first time in the middle of a run does not grow the list.
    static constexpr size_t ReservedHits = 256;
    std::vector<Ref<Graphic>> _hits;  // pointer-catching graphics in draw order
    uint64_t _frame = 0;
    float _dt = 0;
    bool _warmingUp = false;
};

class EventSystem {
public:
    // Whether the mouse or the first touch is over a control (any pointer-catching graphic).
    static bool IsPointerOverControl();
    // Whether the primary pointer went down over a control (any pointer-catching graphic), or was
    // held back by a settling screen (Settle), and has not been lifted before this frame.
    static bool IsPressOnControl();
    // A screen came into sight or went (TapGuard): presses that go down in the next `seconds` of
    // real time reach no control and are the UI's until they lift. Real time, so a paused game
    // settles too; a later call can only lengthen the wait.
    static void Settle(float seconds);
    // Whether a screen is still settling: the back key waits as taps do.
    static bool IsSettling();
    static Clickable* Pressed();
    static InputField* Focused();
    // Forgets the press and focus (scene changes, tests).
    static void Reset();
};

}  // namespace engine
