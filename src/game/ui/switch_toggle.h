#pragma once
// SwitchToggle: the two-state switch of the settings screen. A tap flips it; its picture follows the
// value; every assignment of the value is reported, changed or not, so a screen that sets a switch
// from the stored setting writes the setting back through the same path as a tap.
#include "engine/core/type_registry.h"
#include "engine/ui/controls.h"

namespace game {

class SwitchToggle final : public engine::Clickable {
public:
    SPINSHOT_COMPONENT(SwitchToggle)

    engine::Sprite Active;              // shown when on
    engine::Sprite Disabled;            // shown when off
    engine::Ref<engine::UiImage> Icon;  // shows Active or Disabled
    engine::UiEvent<bool> onValueChanged;

    void Reflect(engine::Reflector& r) override;
    // The picture matches the designer's starting value before the first assignment.
    void Awake() override;

    bool isOn() const { return _isOn; }
    // Stores the value, shows its picture, then raises onValueChanged with it, even when the value
    // did not change.
    void isOn(bool value);

    void OnPointerClick() override;

private:
    void ShowPicture();
    bool _isOn = false;
};

// A picture beside a switch that shows the switch's state too (the settings screen's speaker, struck
// out while the sound is off): it takes On or Off with every value the switch is given.
class SwitchPicture final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(SwitchPicture)

    engine::Ref<SwitchToggle> Switch;
    engine::Sprite On;                   // shown while the switch is on
    engine::Sprite Off;                  // shown while it is off
    engine::Ref<engine::UiImage> Image;  // shows On or Off

    void Reflect(engine::Reflector& r) override;
    // From the moment it wakes: the switch's value now, then every value it is given.
    void Awake() override;

private:
    void Show(bool on);
};

}  // namespace game
