#pragma once
// The skin screen: the character collection, opened from the menu. One SkinButton per character of
// Configuration.Players, locked or unlocked, the chosen one marked; a tap on an unlocked character
// chooses it, and the unlock button spends Configuration.UnlockPrice coins on a random locked one.
//
// The unlock is a small reveal: the price is paid at once, then the buttons pulse one after another
// from the first to the randomly picked character, which is then owned, chosen and shown. While the
// screen is open the level's preview object (GameData.Preview) shows the chosen character.
//
// The first level's steering hint steps aside while the screen is open.
//
// Leaving the screen while the reveal runs ends it at once: the character paid for is picked (if it
// was not yet), owned, chosen and shown, and the unlock button is interactable again, so a price paid
// always buys a character and the button never stays disabled. So does the app going to the
// background: a phone may end the process there without another frame, and the stored progress
// must already hold the character the stored balance paid for.
#include <glm/vec4.hpp>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "engine/core/object_tree.h"
#include "engine/core/type_registry.h"
#include "engine/routine/routine.h"
#include "engine/ui/controls.h"
#include "game/core/enums.h"
#include "game/core/records.h"
#include "game/ui/screens.h"

namespace game {

class SkinButton final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(SkinButton)

    engine::Ref<engine::Button> Button;              // the clickable control; the object's own if unset
    std::vector<engine::Ref<engine::UiImage>> Icon;  // every picture of the character
    engine::Ref<engine::SceneObject> Selected;       // marks the chosen character
    engine::Ref<engine::SceneObject> UnlockedRoot;   // the unlocked look
    engine::Ref<engine::SceneObject> LockedRoot;     // the locked look
    game::TweenParameters PunchParameters;           // the reveal's pulse: Value is the scale added

    int Index = 0;  // the character's place in Configuration.Players, set by the screen
    ButtonState State = ButtonState::None;
    // Raised with this button when it is clicked.
    engine::UiEvent<SkinButton&> Clicked;

    void Reflect(engine::Reflector& r) override;
    // Takes the object's own Button when none is set.
    void Awake() override;
    void Start() override;
    // Nobody hears a button that has gone.
    void OnDestroy() override;

    // UnlockedRoot shows for None and Unlocked, LockedRoot for Locked.
    void SetState(ButtonState state);
    // Punches the button's scale by (Value, Value, 0) over Duration, 10 swings, elasticity 1, eased by
    // Curve; returns Duration at once.
    float DoPunch();
    // Whether the Selected marker shows.
    bool IsSelected() const;
    void OnClick();
};

class SkinScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(SkinScreen)

    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Button> UnlockButton;
    engine::Ref<engine::Text> Amount;                // the coin balance
    engine::Ref<engine::Text> Price;                 // the unlock price
    engine::Ref<engine::Transform> Root;             // where the character buttons go
    engine::Template* SkinButtonTemplate = nullptr;  // SkinButton
    engine::AudioClip* PulseSound = nullptr;         // each pulse of the reveal
    engine::AudioClip* UnlockSound = nullptr;        // the character bought
    // How the unlock button says whether the balance pays for it: while coins are short ShortOfCoins
    // shows (a shade over the button's face) and the price takes PriceShortColor, else PriceColor.
    // The button still takes the tap, which does nothing then.
    engine::Ref<engine::SceneObject> ShortOfCoins;
    // Shown in the unlock button's place once every character is owned, so the collection ends on a
    // word of praise rather than a gap.
    engine::Ref<engine::SceneObject> AllOwned;
    glm::vec4 PriceColor{1, 1, 1, 1};
    glm::vec4 PriceShortColor{1, 0.36f, 0.3f, 1};

    void Reflect(engine::Reflector& r) override;
    // Also listens for the app going to the background, while the screen lives.
    void Start() override;
    void OnDestroy() override;
    // Ends a running reveal at once (see the header's top).
    void OnDisable() override;
    // Shows or hides the screen and the preview object with it; shown, it also makes the buttons the
    // first time and brings them, the balance and the unlock button up to date.
    void Show(bool state) override;

    void CheckButtons();
    void UpdateSelected();
    void UpdateMoney();
    void UpdateButtonStates();
    void UpdateUnlockButtonState();

    // Chooses an unlocked character that is not chosen yet; anything else is ignored.
    void OnSkinClicked(SkinButton& button);
    // Pays the price and starts the reveal when the balance allows and a character is left to buy;
    // otherwise nothing happens.
    void OnUnlockButtonClick();
    // Back to the menu.
    void OnBackClick();
    // As the back control: the menu comes back with the collection gone.
    void Back() override { OnBackClick(); }

    const std::vector<engine::Ref<SkinButton>>& Buttons() const { return _buttons; }
    // Whether a reveal is running.
    bool Granting() const { return _grant != Grant::None; }
    // Whether the balance pays for an unlock.
    bool CanAfford() const;

private:
    enum class Grant { None, Paid, Picked, Granted };
    engine::Routine GrantSequence();
    // The pick: a free character at random; false when none is left.
    bool Pick();
    // The picked character owned, chosen and shown.
    void GiveCharacter();
    // The unlock button usable again and everything refreshed.
    void EndGrant();
    // A running reveal ended at once, its character given.
    void FinishGrant();
    void SetUnlockInteractable(bool on);
    // The unlock button's look follows CanAfford.
    void UpdateAffordable();
    int CharacterCount() const;
    // Whether a character is still locked: the unlock button shows, and sells, only then.
    bool AnyLeftToBuy() const;

    std::vector<engine::Ref<SkinButton>> _buttons;
    bool _hintWasShown = false;  // the steering hint, to bring back when the screen closes
    Grant _grant = Grant::None;
    int _picked = -1;
    int _appEvents = 0;  // our lifecycle handler, while the screen lives
};

}  // namespace game
