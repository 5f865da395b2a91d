/*
 * Keeps a switch's value, picture and listeners in step. A tap and a direct assignment both go
 * through isOn(bool), and SwitchPicture joins in as one of the listeners.
 */
#include "game/ui/switch_toggle.h"

namespace game {

void SwitchToggle::Reflect(engine::Reflector& r) {
    engine::Clickable::Reflect(r);
    r("Active", Active);
    r("Disabled", Disabled);
    r("Icon", Icon);
    r("_isOn", _isOn);
}

void SwitchToggle::Awake() { ShowPicture(); }

void SwitchToggle::isOn(bool value) {
    _isOn = value;
    ShowPicture();
    onValueChanged.Invoke(value);
}

void SwitchToggle::OnPointerClick() {
    if (!Interactable || !IsActiveAndEnabled()) return;
    isOn(!_isOn);
}

void SwitchToggle::ShowPicture() {
    if (engine::UiImage* icon = Icon.Get()) icon->Sprite = _isOn ? Active : Disabled;
}

void SwitchPicture::Reflect(engine::Reflector& r) {
    r("Switch", Switch);
    r("On", On);
    r("Off", Off);
    r("Image", Image);
}

void SwitchPicture::Awake() {
    SwitchToggle* toggle = Switch.Get();
    if (!toggle) return;
    toggle->onValueChanged.AddListener(*this, [this](bool on) { Show(on); });
    // SwitchToggle::Awake draws its own picture without raising onValueChanged, so listening alone
    // would leave Image as it was until the next assignment.
    Show(toggle->isOn());
}

void SwitchPicture::Show(bool on) {
    if (engine::UiImage* image = Image.Get()) image->Sprite = on ? On : Off;
}

}  // namespace game
