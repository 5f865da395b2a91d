#pragma once
// Developer aids for tuning a level while playing it, in development builds only (SPINSHOT_DEV_BUILD
// or --dev): the tuning screen, opened from the menu's DEV button, and the tuning keys.
//
// The tuning screen shows four sliders bound to live Configuration values (speed, bullet speed,
// gravity, steering sensitivity) and two entry rows bound to stored progress (money, level). The
// sliders change the configuration in memory only, until the game is closed; the entries are stored.
//
// The keys, while a level is at its menu or running: A drops a cube at the character, W wins the
// level, Q wins it and marks it for the prize chests (Progress.NextChestLevel); Z does nothing, and
// pressed with W or Q it keeps them from acting. Keys typed into an entry row are text, not commands.
// A win from the menu starts the run first, as a tap there would, so it ends as a played run does
// (the menu gives way to the run screen, analytics hears the start before the win); with a panel
// over the menu, where a tap would not start the run either, W and Q do nothing.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ecs/systems.h"
#include "engine/core/object.h"
#include "engine/core/object_tree.h"
#include "engine/core/type_registry.h"
#include "engine/ui/controls.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/ui/screens.h"

namespace game {

class UI;

namespace Helper {
// A number as people type it, whatever the device's language: "2.7" and "2,7" are 2.7; white space
// around it and a leading + or - are fine. Nothing for text that is not wholly a finite number.
std::optional<float> ParseNumber(std::string_view text);
// A float as the tuning rows show it: the shortest text that reads back the same ("8", "2.7").
std::string NumberText(float value);
}  // namespace Helper

// A row with a name, a slider and the value.
class ExposedValueSlider final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(ExposedValueSlider)

    engine::Ref<engine::Slider> Slider;
    engine::Ref<engine::Text> NameLabel;
    engine::Ref<engine::Text> ValueLabel;

    void Reflect(engine::Reflector& r) override;
    // Listens to the slider from the first time the row is shown.
    void Start() override;
    // The name, the range and the value, then `onChange` for every later move of the slider.
    void Init(const std::string& valueName, float minValue, float maxValue, float currentValue,
              std::function<void(float)> onChange);
    // `onChange` with the new value, which the value label then shows.
    void OnValueChanged(float v);

private:
    std::function<void(float)> OnChange;
};

// A row with a name, a text entry, a button that applies it and the value last applied.
class ExposedSetValue final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(ExposedSetValue)

    engine::Ref<engine::Button> Button;
    engine::Ref<engine::Text> NameLabel;
    engine::Ref<engine::Text> ValueLabel;
    engine::Ref<engine::InputField> TmpInputField;

    void Reflect(engine::Reflector& r) override;
    // Listens to the button from the first time the row is shown.
    void Start() override;
    // The name, and the value in both the entry and the value label; then `onChange` for every entry
    // applied.
    void Init(const std::string& valueName, float currentValue, std::function<void(float)> onChange);
    // Reads the entry as a number (Helper::ParseNumber): a number goes to `onChange` and the value
    // label; anything else changes nothing.
    void OnValueChanged();

private:
    std::function<void(float)> OnChange;
};

class DebugScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(DebugScreen)

    engine::Ref<engine::Transform> Root;                     // where the rows go, top to bottom
    engine::Template* ExposedValueSliderTemplate = nullptr;  // ExposedValueSlider
    engine::Template* ExposedSetValue = nullptr;             // game::ExposedSetValue

    // The rows, made on the first showing.
    engine::Ref<ExposedValueSlider> speed;
    engine::Ref<ExposedValueSlider> bulletSpeed;
    engine::Ref<ExposedValueSlider> rotationSpeed;
    engine::Ref<ExposedValueSlider> gravity;
    engine::Ref<game::ExposedSetValue> money;
    engine::Ref<game::ExposedSetValue> level;

    void Reflect(engine::Reflector& r) override;
    // Shown, the rows (made once) take the values in force; either way the menu's coin label is
    // brought up to date.
    void Show(bool state) override;

    // The stored level to `value` rounded to the nearest whole level (halves to the even one, never
    // below 0), then that level loads, without an interstitial.
    static void SetLevel(float value);
    // The stored balance to `value` cut towards zero (held inside the int range).
    static void SetMoney(float value);

private:
    void MakeRows();
    template <class Row>
    Row* MakeRow(const engine::Template* from);
};

// The tuning keys (see the top of this file). Acts only in development builds, in BeforeStart and
// Playing, and not while an entry field has the keyboard.
class DebugSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_configuration);
        in(_ui);
        in(_world);
    }
    void Run() override;
    // A cube of Configuration.CubeTemplate at the character, an ordinary cube of the track at once.
    void AddCube();

private:
    // Whether W or Q may win now; if so, asks for the run's start when it is still at the menu.
    bool StartRunForWin();

    GameData* _gameData = nullptr;
    Configuration* _configuration = nullptr;
    UI* _ui = nullptr;
    ecs::World* _world = nullptr;
};

}  // namespace game
