/*
 * Lets a developer change the game's numbers and force a win while it runs. DebugScreen::Show
 * makes the rows on the first showing, then hands them the current values and a callback each; a
 * slider move or an applied entry comes back through the row's OnValueChanged into that callback,
 * which writes to the Configuration service or to Progress. Entries pass through ParseNumber
 * first, so their callbacks get finite numbers only. DebugSystem::Run works apart from the screen:
 * it polls the keys and acts by adding ChangeStateEvent entities to the world or by instantiating
 * a cube.
 */
#include "game/ui/tuning.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "ecs/world.h"
#include "engine/core/build_flags.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/ui/ui_module.h"
#include "game/core/components.h"
#include "game/core/cylinder_object.h"
#include "game/services/level_loading.h"
#include "game/services/progress.h"
#include "game/ui/ui.h"

namespace game {

namespace Helper {

// Trims the text, drops one leading plus, turns commas into points and then demands that the
// reader consume everything. " +2,7 " becomes "2.7" and gives 2.7; "1,234" gives 1.234, as a comma
// never groups thousands; "1,2,3" becomes "1.2.3" and is refused.
std::optional<float> ParseNumber(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    // The reader takes a minus sign but no plus.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // With its plus removed, "+-5" would otherwise be read as -5.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    // Tested after the plus is gone, so a lone "+" ends here too. The upper limit keeps the copy
    // below inside the buffer.
    if (text.empty() || text.size() > 64) return std::nullopt;
    // A comma is the decimal point too, as the entry field lets either be typed once. The reader
    // itself never looks at the device's language, so "2.7" is 2.7 everywhere.
    char buffer[64];
    std::copy(text.begin(), text.end(), buffer);
    std::replace(buffer, buffer + text.size(), ',', '.');
    float value = 0;
    const char* end = buffer + text.size();
    const auto [stop, error] = std::from_chars(buffer, end, value, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so "2.7x" yields 2.7 with stop short
    // of end. It also accepts "inf" and "nan", which only the isfinite test turns away; "1e50"
    // fails with an out-of-range error.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string NumberText(float value) { return fmt::format("{}", value); }

}  // namespace Helper

// ---- ExposedValueSlider ----

void ExposedValueSlider::Reflect(engine::Reflector& r) {
    r("Slider", Slider);
    r("NameLabel", NameLabel);
    r("ValueLabel", ValueLabel);
}

void ExposedValueSlider::Start() {
    if (engine::Slider* slider = Slider.Get())
        slider->OnValueChanged.AddListener(*this, [this](float v) { OnValueChanged(v); });
}

void ExposedValueSlider::Init(const std::string& valueName, float minValue, float maxValue, float currentValue,
                              std::function<void(float)> onChange) {
    if (NameLabel) NameLabel->SetText(valueName);
    if (ValueLabel) ValueLabel->SetText(Helper::NumberText(currentValue));
    if (engine::Slider* slider = Slider.Get()) {
        slider->SetRange(minValue, maxValue);
        slider->SetValue(currentValue);
    }
    // Set last: during the first Init OnChange is still empty, so a change the slider reports
    // while its range and value are being set is not written back.
    OnChange = std::move(onChange);
}

void ExposedValueSlider::OnValueChanged(float v) {
    if (OnChange) OnChange(v);
    if (ValueLabel) ValueLabel->SetText(Helper::NumberText(v));
}

// ---- ExposedSetValue ----

void ExposedSetValue::Reflect(engine::Reflector& r) {
    r("Button", Button);
    r("NameLabel", NameLabel);
    r("ValueLabel", ValueLabel);
    r("TmpInputField", TmpInputField);
}

void ExposedSetValue::Start() {
    if (engine::Button* button = Button.Get()) button->OnClick.AddListener(*this, [this] { OnValueChanged(); });
}

void ExposedSetValue::Init(const std::string& valueName, float currentValue, std::function<void(float)> onChange) {
    if (NameLabel) NameLabel->SetText(valueName);
    const std::string text = Helper::NumberText(currentValue);
    if (ValueLabel) ValueLabel->SetText(text);
    if (TmpInputField) TmpInputField->SetTextWithoutNotify(text);
    OnChange = std::move(onChange);
}

void ExposedSetValue::OnValueChanged() {
    if (!TmpInputField) return;
    const std::optional<float> value = Helper::ParseNumber(TmpInputField->GetText());
    if (!value) return;
    if (OnChange) OnChange(*value);
    if (ValueLabel) ValueLabel->SetText(Helper::NumberText(*value));
}

// ---- DebugScreen ----

void DebugScreen::Reflect(engine::Reflector& r) {
    r("Root", Root);
    r("ExposedValueSliderTemplate", ExposedValueSliderTemplate);
    r("ExposedSetValue", ExposedSetValue);
}

namespace {

// Does nothing when there is no UI service or it has no menu screen.
void RefreshMenuMoney() {
    if (UI* ui = engine::Services::Get<UI>())
        if (MenuScreen* menu = ui->MenuScreen.Get()) menu->UpdateLabels();
}

// The configuration in force when the row is moved: the level's, which may be another by then.
template <class Set>
std::function<void(float)> Tune(Set set) {
    return [set](float v) {
        if (Configuration* configuration = engine::Services::Get<Configuration>()) set(*configuration, v);
    };
}

}  // namespace

// Returns null, after logging, when the template is missing or lacks the row component; the
// caller's reference then stays empty and Show skips that row. Without a Root the row goes under
// the screen's own transform.
template <class Row>
Row* DebugScreen::MakeRow(const engine::Template* from) {
    if (!from || !from->Root) {
        engine::Log::Error("DebugScreen: a row template is missing");
        return nullptr;
    }
    engine::SceneObject& copy = engine::Instantiate(*from->Root, Root ? Root.Get() : &GetTransform());
    Row* row = copy.GetComponent<Row>();
    if (!row) {
        engine::Log::Error("DebugScreen: the row template \"{}\" lacks its row component", copy.Name);
        // A copy that cannot serve as a row must not stay behind on the screen.
        engine::Destroy(copy);
    }
    return row;
}

void DebugScreen::MakeRows() {
    speed = MakeRow<ExposedValueSlider>(ExposedValueSliderTemplate);
    bulletSpeed = MakeRow<ExposedValueSlider>(ExposedValueSliderTemplate);
    rotationSpeed = MakeRow<ExposedValueSlider>(ExposedValueSliderTemplate);
    gravity = MakeRow<ExposedValueSlider>(ExposedValueSliderTemplate);
    // The game:: prefix is needed because the member ExposedSetValue, a template pointer, hides
    // the class of the same name here.
    money = MakeRow<game::ExposedSetValue>(ExposedSetValue);
    level = MakeRow<game::ExposedSetValue>(ExposedSetValue);
}

void DebugScreen::Show(bool state) {
    Screen::Show(state);
    if (state) {
        if (!speed) MakeRows();
        // Only the sliders need the Configuration service; the money and level rows below read
        // Progress and are filled without it.
        if (const Configuration* c = engine::Services::Get<Configuration>()) {
            if (speed) speed->Init("Speed", 1, 30, c->Speed, Tune([](Configuration& to, float v) { to.Speed = v; }));
            if (bulletSpeed)
                bulletSpeed->Init("BulletSpeed", 1, 30, c->BulletSpeed,
                                  Tune([](Configuration& to, float v) { to.BulletSpeed = v; }));
            if (gravity)
                gravity->Init("Gravity", 1, 20, c->Gravity, Tune([](Configuration& to, float v) { to.Gravity = v; }));
            if (rotationSpeed)
                rotationSpeed->Init("RotationSensitivity", 0, 360, c->RotationSensitivity,
                                    Tune([](Configuration& to, float v) { to.RotationSensitivity = v; }));
        }
        if (money)
            money->Init("Money", static_cast<float>(Progress::Money()), [](float v) {
                // Stored first, so that the menu labels refreshed next can pick up the new
                // balance.
                SetMoney(v);
                RefreshMenuMoney();
            });
        if (level) level->Init("Level", static_cast<float>(Progress::CurrentLevel()), SetLevel);
    }
    RefreshMenuMoney();
}

void DebugScreen::SetMoney(float value) {
    // Worked out in double because a float cannot hold INT_MAX: it would round to 2147483648 and
    // overflow the cast. 2.7 gives 2, -2.7 gives -2 and 3e9 gives 2147483647. The value must not
    // be NaN, which clamp would let through; the entry row never sends one.
    const double whole = std::clamp(std::trunc(static_cast<double>(value)), double{INT_MIN}, double{INT_MAX});
    Progress::SetMoney(static_cast<int>(whole));
}

void DebugScreen::SetLevel(float value) {
    // nearbyint rounds halves to the even neighbour under the default rounding mode.
    const double whole = std::clamp(std::nearbyint(static_cast<double>(value)), 0.0, double{INT_MAX});
    // Stored before the load is requested, since LoadLevel is not told which level to load. An
    // entry of 2.5 stores 2, 3.5 stores 4 and -1 stores 0.
    Progress::SetCurrentLevel(static_cast<int>(whole));
    Helper::LoadLevel(false);
}

// ---- DebugSystem ----

void DebugSystem::Run() {
    if (!engine::IsDevelopmentBuild()) return;
    if (_gameData->State != States::BeforeStart && _gameData->State != States::Playing) return;
    // Letters typed into the tuning screen's entries are not commands.
    if (engine::EventSystem::Focused()) return;
    using engine::Input;
    using engine::Key;
    // One chain, so at most one key acts per frame: A wins over the others, and Z comes before W
    // and Q so that its empty branch can swallow them.
    if (Input::GetKeyDown(Key::A)) {
        AddCube();
    } else if (Input::GetKeyDown(Key::Z)) {
        // Held back on purpose: Z with W or Q in the same frame wins nothing.
    } else if (Input::GetKeyDown(Key::W)) {
        if (StartRunForWin()) _world->NewEntity().Get<ChangeStateEvent>().value = States::Win;
    } else if (Input::GetKeyDown(Key::Q)) {
        // Leaves before the chest level is written, so a refused win does not mark the level.
        if (!StartRunForWin()) return;
        Progress::SetNextChestLevel(_gameData->Level);
        _world->NewEntity().Get<ChangeStateEvent>().value = States::Win;
    }
}

// True means the caller may add its Win event right away. A running level needs nothing more; at
// the menu a Playing event is added first, and the caller's Win must follow it. Any state other
// than BeforeStart counts as running, which holds because Run has already let through only
// BeforeStart and Playing.
bool DebugSystem::StartRunForWin() {
    if (_gameData->State != States::BeforeStart) return true;
    // Without a UI no panel can be in the way, and the run may start.
    if (_ui && _ui->ShownPanel()) return false;
    // Applied in arrival order, in one frame: the run starts, then it is won.
    _world->NewEntity().Get<ChangeStateEvent>().value = States::Playing;
    return true;
}

void DebugSystem::AddCube() {
    const PlayerView* player = _gameData->Player.Get();
    const engine::Template* cube = _configuration->CubeTemplate;
    if (!player || !cube || !cube->Root) {
        // When both the character and the template are missing, the character is the one reported.
        engine::Log::Error("DebugSystem: {}",
                           player ? "Configuration has no CubeTemplate" : "no character to drop a cube at");
        return;
    }
    const engine::Transform& at = player->GetTransform();
    engine::SceneObject& copy = engine::Instantiate(*cube->Root, at.Position(), at.Rotation());
    if (CylinderObject* object = copy.GetComponent<CylinderObject>())
        object->CreateEntity();
    else
        engine::Log::Error("DebugSystem: the cube template \"{}\" is no track object", copy.Name);
}

}  // namespace game
