#pragma once
// The end of an attempt, as the level scenes leave it for the results screen.
#include <string>

#include "core/keys.h"
#include "engine/prefs.h"

namespace outcome {

// Why it ended, for the results screen to say: a reason of namespace `reason` and the score
// against the target. No reason (an empty one) leaves the results screen to go by the outcome.
struct Why {
    const char* reason = "";
    int score = 0;
    int target = 0;
};

// "Earning", "Time" and "GameOver" in that order and in one commit, with the reason beside
// them: a kill between them must not leave a new outcome beside the last attempt's earnings,
// which the results screen would then bank, nor the last attempt's reason. `ride` is a
// finish's recording (core/ghost_record.h), for the results screen to keep when it is the
// level's best; any other attempt leaves none.
inline void save(const char* result, int earning, int time, const Why& why = {}, const std::string& ride = {}) {
    rp::PrefStore::Batch attempt;
    attempt.SetInt(keys::Earning, earning);
    attempt.SetInt(keys::Time, time);
    attempt.SetString(keys::GameOver, result);
    attempt.SetString(keys::EndReason, why.reason);
    attempt.SetInt(keys::Score, why.score);
    attempt.SetInt(keys::ScoreTarget, why.target);
    attempt.SetString(keys::GhostRide, ride);
    rp::PlayerPrefs::Commit(attempt);
}

}  // namespace outcome
