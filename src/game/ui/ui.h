#pragma once
// UI: the root of every screen. Made once from Configuration.UI by Helper::InitializeUi, kept in the
// service registry and alive for the whole process; the screens hang under it and are found through
// its fields.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/audio_module.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/rx/one_shot.h"
#include "game/core/run_display.h"
#include "game/ui/offers.h"
#include "game/ui/prize_chests.h"
#include "game/ui/run_feedback.h"
#include "game/ui/screens.h"
#include "game/ui/skin_screen.h"
#include "game/ui/tuning.h"

namespace game {

class AdsWrapper;

// Also the run's display for the track systems (RunDisplay): the run screen's labels and icon, and
// the screens' shared audio source.
class UI final : public engine::Behaviour, public RunDisplay {
public:
    SPINSHOT_COMPONENT(UI)

    engine::Ref<game::GameScreen> GameScreen;
    engine::Ref<game::LoseScreen> LoseScreen;
    engine::Ref<game::SettingsScreen> SettingsScreen;
    engine::Ref<game::WinScreen> WinScreen;
    engine::Ref<game::MenuScreen> MenuScreen;
    engine::Ref<game::PauseScreen> PauseScreen;
    engine::Ref<game::DebugScreen> DebugScreen;                    // the tuning screen (development builds)
    engine::Ref<game::UnlockScreen> UnlockScreen;                  // the skip-level offer
    engine::Ref<game::SkinScreen> SkinScreen;                      // the character collection
    engine::Ref<game::AdditionalCubeScreen> AdditionalCubeScreen;  // the extra-cube offer
    engine::Ref<game::ThreePrizeScreen> ThreePrizeScreen;          // the prize chests
    // The game's one-shot sounds play here, only while sound is on.
    engine::Ref<engine::AudioSource> AudioSource;
    // Over every screen: a video button's word that no video can play right now.
    engine::Ref<Notice> NoVideoNotice;

    void Reflect(engine::Reflector& r) override;

    // Survives every scene load from here on; from now on the app losing the focus or going to the
    // background pauses a run (PauseRun).
    void Start() override;
    void OnDestroy() override;
    // The back key (Escape on desktop, the phone's back button) each frame it is pressed: Back,
    // unless a screen that has just come up is still settling (engine::TapGuard).
    void Update() override;
    // At every level start: hides the lose, win, run, menu, settings, unlock and prize-chest screens,
    // in that order, each through its own Show(false). The tuning, skin and extra-cube screens keep
    // their state.
    void ResetState();
    // Plays `clip` once on AudioSource while sound is on (the stored switch, through the global volume).
    void PlayOneShot(const engine::AudioClip* clip) override;
    // GameScreen.Amount, GameScreen.KilledCubes (counter texts) and GameScreen.Multiplier; a screen or
    // label the root does not have is skipped.
    void ShowMoney(int money) override;
    void CoinCollected(const glm::vec3& at, int money) override;
    void ShowKilledCubes(int count) override;
    void ShowMultiplier(bool visible, const engine::Asset* icon) override;
    void AnnounceMultiplier(int value) override;
    void ShowProgress(float fraction) override;
    // The run screen's coin label counts up to `money` and bumps: the finale's award paid in as the
    // figure lands, seen in the beat before the win screen.
    void CountMoney(int money);
    // At level set-up: the run screen's counters show `money` and no cubes at once, with nothing
    // in the air, and the progress bar starts at 0.
    void ResetRunDisplay(int money);
    // The share of the level the run has come, as last shown (the lose screen's figure).
    float RunProgress() const { return _runProgress; }

    // Opens the pause screen while a run is being played (GameData.State is Playing); anything else
    // (the menu, the finale, a won or lost run, a screen already paused) is left as it is.
    void PauseRun();
    // One screen back: a full-screen ad over the game takes the key (ads_wrapper.h), so nothing
    // under it moves; else the pause screen resumes its run; the panel on top (settings, skins,
    // tuning, offers, prize chests) goes back as its own way out does (Screen::Back); a run in play
    // pauses; the lose screen restarts and the win screen goes on to the next level as the button
    // in sight does (nothing while the double-coin offer waits for its NO, THANKS), both back to
    // the menu of a level; on the menu itself the game ends (on a phone, the app closes). During
    // the finale it does nothing.
    void Back();
    // The panel shown over the level's screens (prize chests, offers, skins, tuning, settings), the
    // one drawn last when several are; nullptr when none is.
    Screen* ShownPanel() const;

    // Level starts seen, for tests and dumps.
    int ResetCount() const { return _resetCount; }

private:
    int _resetCount = 0;
    float _runProgress = 0;
    int _appEvents = 0;  // our lifecycle handler, while the root lives
};

// Every video button asks for its rewarded video through here: the ads wrapper's answer, and when
// no video can play (none has loaded, or the one there failed to show) the root's NoVideoNotice says
// so for a moment, the screen staying as it was. A video closed early answers nothing and shows
// nothing: the player chose to leave it. Disposing of the result before the answer shows nothing.
engine::OneShot<bool> RequestVideo(AdsWrapper& ads, const std::string& placementId);

// Registers the screen types with the type registry (called by the game's type registration), and
// the "Screens" dump section: which screens are shown and what their labels say.
void RegisterScreenTypes();
nlohmann::json DumpScreens();

}  // namespace game
