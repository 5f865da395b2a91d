#pragma once
// A series of levels for designers (--headless --levels N): the built-in player plays N levels in a
// row from the stored progress, each until it is won or lost, and one line a level is printed
// (level, scene, result, kills, coins, award, seconds), then a summary. A won level advances the
// stored level as in play; after a lost one the series moves the stored level on by itself, so every
// level of the list gets its one try and a level the player cannot win shows as one line among the
// others.
#include <cstdio>
#include <string>

#include "game/autoplay/autoplay.h"
#include "game/core/game_data.h"

namespace app {

class LevelSeries {
public:
    // `out` receives the lines. A level still unfinished after `maxSeconds` of game time in play
    // counts as lost ("Timeout").
    LevelSeries(int levels, game::AutoplayInputSource& player, std::FILE* out, double maxSeconds = 300);

    // Looks at the level after a frame; false once the series is over (the summary is printed).
    bool AfterFrame();
    int Won() const { return _won; }
    int Played() const { return _played; }

private:
    void Finish(const game::GameData& data, const char* result);
    void PrintSummary();

    int _levels;
    game::AutoplayInputSource& _player;
    std::FILE* _out;
    double _maxSeconds;
    int _played = 0, _won = 0;
    bool _waitingForLoad = false;  // the next level has been asked for and has not started yet
    bool _inPlay = false;
    double _playStart = 0;
    double _endedAt = -1;  // game time the run ended; the next level is loaded a moment later
};

}  // namespace app
