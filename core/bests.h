#pragma once
// A level's bests and medals as the store keeps them: the most seconds left at a finish and
// the most points at a finish, each with the bike that set it, and the best medal earned.
// Bronze is any finish; silver and gold ask for at least so many seconds left and so many
// points in the same ride, as the level's catalogue row says.
#include <string>

#include "engine/prefs.h"

namespace bests {

enum Medal { None = 0, Bronze = 1, Silver = 2, Gold = 3 };

// "Bronze", "Silver", "Gold"; empty for None.
const char* medalName(int medal);

// The store keys of level `level`: "BestTime3" and so on.
std::string bestTimeKey(int level);
std::string bestTimeBikeKey(int level);
std::string bestScoreKey(int level);
std::string bestScoreBikeKey(int level);
std::string medalKey(int level);
std::string ghostKey(int level);

// The medal a finish of `level` with these seconds left and points earns (the catalogue's bars).
int medalFor(int level, int secondsLeft, int points);

struct Finish {
    int level = 0;
    int bike = 0;
    int secondsLeft = 0;
    int points = 0;
};

// What a finish changed, for the results screen to say.
struct Outcome {
    int medal = None;           // this ride's
    int previousMedal = None;   // the best before it
    bool newBestTime = false;   // more seconds left than any finish before (or the first)
    bool newBestScore = false;
    int bestTime = 0;           // the best seconds left, this ride counted
    int bestScore = 0;
};

// Adds the finish's new bests and medal to `batch`, which the caller commits with the rest of
// the attempt's outcome. A tie keeps the earlier best and its bike.
Outcome addFinish(rp::PrefStore::Batch& batch, const Finish& f);

// What the store holds for a level, for the level tiles.
struct Stored {
    bool finished = false;
    int bestTime = 0;
    int bestScore = 0;
    int medal = None;
};
Stored stored(int level);

}  // namespace bests
