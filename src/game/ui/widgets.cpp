#include "game/ui/widgets.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/time.h"
#include "game/services/progress.h"
#include "game/ui/screens.h"

namespace game {

void CloseScreenButton::Reflect(engine::Reflector& r) { r("Target", Target); }

void CloseScreenButton::Start() {
    engine::Button* button = GetSceneObject().GetComponent<engine::Button>();
    if (!button) return;
    button->OnClick.AddListener(*this, [this] {
        if (Screen* screen = Target.Get()) screen->Show(false);
    });
}

void LevelLabel::Reflect(engine::Reflector& r) {
    r("Label", Label);
    r("Prefix", Prefix);
    r("Ahead", Ahead);
}

void LevelLabel::OnEnable() {
    engine::Text* label = Label.Get();
    if (!label) return;
    // Stored levels count from 0; a stored level at the top of the range must not wrap when shown.
    const long long shown = static_cast<long long>(Progress::CurrentLevel()) + 1 + Ahead;
    label->SetText(fmt::format("{}{}", Prefix, shown));
}

void HintMotion::Reflect(engine::Reflector& r) {
    r("Pulse", Pulse);
    r("PulseRate", PulseRate);
    r("Sway", Sway);
    r("SwayRate", SwayRate);
}

void HintMotion::Awake() {
    if (engine::RectLayout* layout = GetSceneObject().GetComponent<engine::RectLayout>()) {
        _layout = layout;
        _restOffset = layout->Offset;
    }
}

void HintMotion::Update() {
    constexpr double TwoPi = 6.283185307179586;
    // Wrapped to a day so the float phase keeps its precision on a phone left running.
    const double t = std::fmod(engine::Time::RealSinceStartup(), 86400.0);
    const float pulse = 1 + Pulse * static_cast<float>(std::sin(TwoPi * PulseRate * t));
    GetTransform().SetLocalScale({pulse, pulse, 1});
    if (engine::RectLayout* layout = _layout.Get())
        layout->Offset = _restOffset + Sway * static_cast<float>(std::sin(TwoPi * SwayRate * t));
}

}  // namespace game
