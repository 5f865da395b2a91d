#include "app/level_series.h"

#include <fmt/format.h>

#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "game/core/configuration.h"
#include "game/finale/final_award.h"
#include "game/services/level_loading.h"
#include "game/services/progress.h"
#include "game/ui/offers.h"
#include "game/ui/ui.h"

namespace app {

namespace {

// Seconds of game time shown on the end screen before the next level is asked for.
constexpr double kPause = 0.5;

// The extra-cube offer holds the finish until it is answered. A series measures the levels, not the
// ads, so it declines the offer as soon as its decline control shows, as a player who skips it would.
void DeclineExtraCubeOffer() {
    game::UI* ui = engine::Services::Get<game::UI>();
    game::AdditionalCubeScreen* offer = ui ? ui->AdditionalCubeScreen.Get() : nullptr;
    if (!offer || !offer->GetSceneObject().ActiveInHierarchy()) return;
    const engine::Button* decline = offer->NoThanks.Get();
    if (decline && decline->GetSceneObject().ActiveInHierarchy()) offer->OnNoThanksClick();
}

}  // namespace

LevelSeries::LevelSeries(int levels, game::AutoplayInputSource& player, std::FILE* out, double maxSeconds)
    : _levels(levels), _player(player), _out(out), _maxSeconds(maxSeconds) {}

bool LevelSeries::AfterFrame() {
    const game::GameData* data = engine::Services::Get<game::GameData>();
    if (!data) return true;
    const double now = engine::Time::GameTime();
    if (_waitingForLoad) {
        // The old level's data stays registered, won or lost, until the new scene replaces it.
        if (data->State != game::States::BeforeStart) return true;
        _waitingForLoad = false;
        // Only now: in the frames between, the player would see the old level's end and stop again.
        _player.PlayOn();
    }
    if (_endedAt >= 0) {
        if (now - _endedAt < kPause) return true;
        _endedAt = -1;
        if (_played >= _levels) {
            PrintSummary();
            return false;
        }
        _waitingForLoad = true;
        game::Helper::LoadLevel(false);
        return true;
    }
    switch (data->State) {
        case game::States::Playing:
        case game::States::FinalAnimation:
            if (data->FinaleOnHold) DeclineExtraCubeOffer();
            if (!_inPlay) {
                _inPlay = true;
                _playStart = now;
            }
            if (now - _playStart > _maxSeconds) Finish(*data, "Timeout");
            break;
        case game::States::Win:
            Finish(*data, "Win");
            break;
        case game::States::Lose:
            Finish(*data, "Lose");
            break;
        default:
            break;
    }
    return true;
}

void LevelSeries::Finish(const game::GameData& data, const char* result) {
    const bool won = data.State == game::States::Win;
    std::string scene = engine::Runtime::Get().ActiveScene().Name;
    std::string award = "-";
    if (const game::FinalAward* zones = data.FinalAward.Get(); won && zones && data.AwardIndex < zones->ZoneCount())
        award = game::AwardLabel(zones->ZoneInfos[static_cast<std::size_t>(data.AwardIndex)].Award);
    const double seconds = _inPlay ? engine::Time::GameTime() - _playStart : 0;
    std::fprintf(_out, "%s\n",
                 fmt::format("level {:>3}  {:<10} {:<7}  kills {:>3}  coins {:>5}  award {:<5}  seconds {:>5.1f}",
                             data.Level + 1, scene, result, data.KilledCubes, data.Money, award, seconds)
                     .c_str());
    std::fflush(_out);
    ++_played;
    if (won) ++_won;
    // A lost level keeps the stored level; the series goes on with the next one all the same.
    if (!won) game::Progress::SetCurrentLevel(data.Level + 1);
    _inPlay = false;
    _endedAt = engine::Time::GameTime();
}

void LevelSeries::PrintSummary() {
    std::fprintf(_out, "%s\n", fmt::format("levels {}: won {}, lost {}", _played, _won, _played - _won).c_str());
    std::fflush(_out);
}

}  // namespace app
