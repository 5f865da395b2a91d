/*
 * Sells and selects player characters on a screen whose row of buttons is copied from a template,
 * one per configured character. Ownership, the current choice and the coins live in Progress; the
 * Update methods copy them onto the buttons and labels, so a change there shows once they run
 * again. A purchase takes the price first, then a routine picks a character, pulses along the row
 * and hands it over. _grant records how far that got, so that hiding the screen or sending the app
 * to the background can finish the purchase at once instead of losing it.
 */
#include "game/ui/skin_screen.h"

#include <algorithm>

#include "ecs/world.h"
#include "engine/anim/tween.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/game_data.h"
#include "game/core/tutorial_view.h"
#include "game/services/progress.h"
#include "game/ui/ui.h"

namespace game {

namespace {

// The shown character becomes character `index` (the level's spawn system swaps it); with no level
// running, the next level shows it anyway, as it is the stored choice.
// Shows the chosen character at once. With no level running (the game closing mid-reveal) there is
// nothing to show it in: the choice is stored, and the next level's set-up spawns it.
void RaiseSpawnPlayer(int index) {
    if (ecs::World* world = engine::Services::Get<ecs::World>())
        world->NewEntity().Get<SpawnPlayerEvent>().value = index;
}

bool Owned(int index) {
    const auto& owned = Progress::Players().ReceivedSkins;
    return std::find(owned.begin(), owned.end(), index) != owned.end();
}

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (object) object->SetActive(active);
}

void PlaySound(const engine::AudioClip* clip) {
    if (UI* ui = engine::Services::Get<UI>()) ui->PlayOneShot(clip);
}

}  // namespace

// ---- SkinButton ----

void SkinButton::Reflect(engine::Reflector& r) {
    r("Button", Button);
    r("Icon", Icon);
    r("Selected", Selected);
    r("UnlockedRoot", UnlockedRoot);
    r("LockedRoot", LockedRoot);
    r("PunchParameters", PunchParameters);
}

void SkinButton::Awake() {
    if (!Button) Button = GetSceneObject().GetComponent<engine::Button>();
}

void SkinButton::Start() {
    if (engine::Button* button = Button.Get()) button->OnClick.AddListener(*this, [this] { OnClick(); });
}

void SkinButton::OnDestroy() { Clicked.RemoveAllListeners(); }

void SkinButton::OnClick() { Clicked.Invoke(*this); }

void SkinButton::SetState(ButtonState state) {
    State = state;
    // None counts as unlocked for the picture: both show UnlockedRoot, yet
    // SkinScreen::OnSkinClicked accepts a click in Unlocked alone.
    SetActive(UnlockedRoot, state == ButtonState::None || state == ButtonState::Unlocked);
    SetActive(LockedRoot, state == ButtonState::Locked);
}

float SkinButton::DoPunch() {
    engine::Transform& transform = GetTransform();
    // A pulse still swinging would become the next one's rest scale.
    engine::Tween::KillAll(transform, true);
    const float v = PunchParameters.Value;
    const engine::AnimationCurve* ease = PunchParameters.Curve.Empty() ? nullptr : &PunchParameters.Curve;
    engine::Tween::PunchScale(transform, {v, v, 0}, PunchParameters.Duration, 10, 1, ease);
    return PunchParameters.Duration;
}

// Selection has no flag of its own: the marker's active state is the record, as UpdateSelected
// last set it, and a button without a marker never counts as selected.
bool SkinButton::IsSelected() const { return Selected && Selected->ActiveSelf(); }

// ---- SkinScreen ----

void SkinScreen::Reflect(engine::Reflector& r) {
    r("BackButton", BackButton);
    r("UnlockButton", UnlockButton);
    r("Amount", Amount);
    r("Price", Price);
    r("Root", Root);
    r("SkinButtonTemplate", SkinButtonTemplate);
    r("PulseSound", PulseSound);
    r("UnlockSound", UnlockSound);
    r("ShortOfCoins", ShortOfCoins);
    r("AllOwned", AllOwned);
    r("PriceColor", PriceColor);
    r("PriceShortColor", PriceShortColor);
}

void SkinScreen::Start() {
    if (engine::Button* back = BackButton.Get()) back->OnClick.AddListener(*this, [this] { OnBackClick(); });
    if (engine::Button* unlock = UnlockButton.Get())
        unlock->OnClick.AddListener(*this, [this] { OnUnlockButtonClick(); });
    // The handler holds a pointer to this screen, so OnDestroy has to remove it. A reveal is
    // completed on the way to the background, since the process may not come back to run the rest
    // of the routine.
    _appEvents = engine::Lifecycle::Add([this](engine::AppEvent e) {
        if (e == engine::AppEvent::WillEnterBackground) FinishGrant();
    });
}

void SkinScreen::OnDestroy() {
    if (_appEvents) engine::Lifecycle::Remove(_appEvents);
    _appEvents = 0;
}

void SkinScreen::Show(bool state) {
    Screen::Show(state);
    if (GameData* data = engine::Services::Get<GameData>()) {
        SetActive(data->Preview, state);
        // The first level's steering hint would cover the character on show; it waits meanwhile.
        if (TutorialView* hint = data->Tutorial.Get()) {
            // Remembered on opening because closing must bring back only a hint that was there:
            // one already gone before the screen opened stays gone.
            if (state) _hintWasShown = hint->GetSceneObject().ActiveSelf();
            if (_hintWasShown) hint->Show(!state);
        }
    }
    if (!state) return;
    // The buttons must exist before the updates below walk them; once the row is built
    // CheckButtons returns at once and the updates alone bring it up to date.
    CheckButtons();
    UpdateSelected();
    UpdateMoney();
    UpdateButtonStates();
    UpdateUnlockButtonState();
}

int SkinScreen::CharacterCount() const {
    const Configuration* configuration = engine::Services::Get<Configuration>();
    return configuration ? static_cast<int>(configuration->Players.size()) : 0;
}

void SkinScreen::CheckButtons() {
    // Built once and kept. A failed attempt that left the row empty is tried again at the next
    // showing.
    if (!_buttons.empty()) return;
    const Configuration* configuration = engine::Services::Get<Configuration>();
    if (!configuration) {
        engine::Log::Error("SkinScreen: no Configuration is registered");
        return;
    }
    if (!SkinButtonTemplate || !SkinButtonTemplate->Root) {
        engine::Log::Error("SkinScreen: no SkinButtonTemplate");
        return;
    }
    engine::Transform* parent = Root ? Root.Get() : &GetTransform();
    for (size_t i = 0; i < configuration->Players.size(); ++i) {
        engine::SceneObject& copy = engine::Instantiate(*SkinButtonTemplate->Root, parent);
        SkinButton* button = copy.GetComponent<SkinButton>();
        if (!button) {
            engine::Log::Error("SkinScreen: the template \"{}\" has no SkinButton", copy.Name);
            engine::Destroy(copy);
            return;
        }
        // Index is the position in Configuration's Players, the same number that Progress stores
        // as owned and current, so reordering that list changes which character a stored choice
        // means.
        const int index = static_cast<int>(i);
        button->Index = index;
        const engine::Template* character = configuration->Players[i];
        const PlayerView* view = character && character->Root ? character->Root->GetComponent<PlayerView>() : nullptr;
        const engine::Sprite icon = engine::Sprite::Of(view ? view->Icon : nullptr);
        for (const auto& image : button->Icon)
            if (image) image->Sprite = icon;
        button->Clicked.AddListener(*this, [this](SkinButton& clicked) { OnSkinClicked(clicked); });
        button->SetState(Owned(index) ? ButtonState::Unlocked : ButtonState::Locked);
        _buttons.emplace_back(button);
    }
}

void SkinScreen::UpdateSelected() {
    const int chosen = Progress::CurrentPlayer();
    for (const auto& button : _buttons)
        if (button) SetActive(button->Selected, button->Index == chosen);
}

void SkinScreen::UpdateMoney() {
    SetCounter(Amount, Progress::Money());
    UpdateAffordable();
}

void SkinScreen::UpdateButtonStates() {
    for (const auto& button : _buttons)
        if (button) button->SetState(Owned(button->Index) ? ButtonState::Unlocked : ButtonState::Locked);
}

void SkinScreen::UpdateUnlockButtonState() {
    if (const Configuration* configuration = engine::Services::Get<Configuration>())
        SetCounter(Price, configuration->UnlockPrice);
    const bool leftToBuy = AnyLeftToBuy();
    if (UnlockButton) UnlockButton->GetSceneObject().SetActive(leftToBuy);
    SetActive(AllOwned, !leftToBuy);
    UpdateAffordable();
}

bool SkinScreen::CanAfford() const {
    const Configuration* configuration = engine::Services::Get<Configuration>();
    // A balance equal to the price is enough. With no Configuration the answer is false, so
    // nothing can be bought and the price takes its short colour.
    return configuration && Progress::Money() >= configuration->UnlockPrice;
}

void SkinScreen::UpdateAffordable() {
    const bool shortOfCoins = !CanAfford();
    SetActive(ShortOfCoins, shortOfCoins);
    if (engine::Text* price = Price.Get()) price->Color = shortOfCoins ? PriceShortColor : PriceColor;
}

bool SkinScreen::AnyLeftToBuy() const {
    // Counted from the characters, not from the stored list's length, which may hold a repeated or
    // unknown index after a restore.
    const int count = CharacterCount();
    for (int i = 0; i < count; ++i)
        if (!Owned(i)) return true;
    return false;
}

void SkinScreen::OnSkinClicked(SkinButton& button) {
    if (button.State != ButtonState::Unlocked || button.IsSelected()) return;
    Progress::SetCurrentPlayer(button.Index);
    UpdateSelected();
    RaiseSpawnPlayer(button.Index);
}

void SkinScreen::OnUnlockButtonClick() {
    // The button is not interactable while a reveal runs; a click from code is refused the same way.
    if (_grant != Grant::None) return;
    const Configuration* configuration = engine::Services::Get<Configuration>();
    if (!configuration) return;
    const int price = configuration->UnlockPrice;
    if (!CanAfford()) return;
    // Nothing is sold when every character is owned already (the button is hidden then).
    if (!AnyLeftToBuy()) return;
    // Paid up front, before the character is known. CanAfford above keeps the balance from going
    // below zero: 500 coins at a price of 300 leave 200, while 299 never get here.
    Progress::SetMoney(Progress::Money() - price);
    UpdateMoney();
    // From here the player is owed a character. The state is set before the routine starts, so
    // FinishGrant knows of the debt even if the reveal is cut short before a pick.
    _grant = Grant::Paid;
    _picked = -1;
    StartRoutine(GrantSequence(), "Grant");
}

void SkinScreen::OnBackClick() {
    Show(false);
    if (UI* ui = engine::Services::Get<UI>())
        if (MenuScreen* menu = ui->MenuScreen.Get()) menu->Show(true);
}

void SkinScreen::SetUnlockInteractable(bool on) {
    if (UnlockButton) UnlockButton->Interactable = on;
}

bool SkinScreen::Pick() {
    const Configuration* configuration = engine::Services::Get<Configuration>();
    const size_t count = configuration ? configuration->Players.size() : 0;
    if (!Configuration::GetFree(count, Progress::Players().ReceivedSkins, _picked)) return false;
    // From Picked on, FinishGrant gives this very character instead of drawing another.
    _grant = Grant::Picked;
    return true;
}

engine::Routine SkinScreen::GrantSequence() {
    SetUnlockInteractable(false);
    co_await engine::NextFrame{};
    if (!Pick()) {
        co_await engine::NextFrame{};
        EndGrant();
        co_return;
    }
    // The pulse runs along the row from the first button to the pick, locked or not.
    for (int i = 0; i <= _picked && i < static_cast<int>(_buttons.size()); ++i) {
        SkinButton* button = _buttons[static_cast<size_t>(i)].Get();
        if (!button) continue;
        PlaySound(PulseSound);
        // DoPunch returns the length of its pulse, so the pulses follow one another: a pick of 2
        // with pulses of 0.2 seconds gives three of them and 0.6 seconds before the character is
        // handed over.
        co_await engine::Seconds{button->DoPunch()};
    }
    GiveCharacter();
    co_await engine::NextFrame{};
    EndGrant();
}

void SkinScreen::GiveCharacter() {
    PlaySound(UnlockSound);
    Progress::SetCurrentPlayer(_picked);
    Progress::Players().Add(_picked);
    RaiseSpawnPlayer(_picked);
    // Marks the character as handed over while GrantSequence still waits one frame, so a
    // FinishGrant in that frame only tidies up and does not give it twice.
    _grant = Grant::Granted;
}

void SkinScreen::EndGrant() {
    _grant = Grant::None;
    SetUnlockInteractable(true);
    UpdateUnlockButtonState();
    UpdateButtonStates();
    UpdateSelected();
}

void SkinScreen::OnDisable() { FinishGrant(); }

void SkinScreen::FinishGrant() {
    if (_grant == Grant::None) return;
    // The routine goes first, or it could resume later and give a second time.
    StopRoutine("Grant");
    // Completing the pulses brings the buttons back to their rest scale, which a swing cut off
    // midway would leave distorted.
    for (const auto& button : _buttons)
        if (button) engine::Tween::KillAll(button->GetTransform(), true);
    // Pick moves Paid on to Picked, so the next check hands the character over in the same call. A
    // reveal that had already reached Granted skips both and just ends.
    if (_grant == Grant::Paid && !Pick()) {
        EndGrant();
        return;
    }
    if (_grant == Grant::Picked) GiveCharacter();
    EndGrant();
}

}  // namespace game
