#pragma once
// The end of an attempt, as the level scenes leave it for the results screen.
#include "core/keys.h"
#include "platform/prefs.h"

namespace outcome {

// "Earning", "Time" and "GameOver" in that order and in one commit: a kill between them must
// not leave a new outcome beside the last attempt's earnings, which the results screen would
// then bank.
inline void save(const char* result, int earning, int time) {
    rp::PrefStore::Batch attempt;
    attempt.SetInt(keys::Earning, earning);
    attempt.SetInt(keys::Time, time);
    attempt.SetString(keys::GameOver, result);
    rp::PlayerPrefs::Commit(attempt);
}

}  // namespace outcome
