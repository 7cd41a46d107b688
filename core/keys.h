#pragma once
// Preference keys and scene names, spelled once. Every component reads and writes the store
// through these; the strings are what existing saves hold, so they never change.
namespace keys {
inline constexpr const char* Vehicle = "Vehicle";
inline constexpr const char* Texture = "texture";
inline constexpr const char* Level = "Level";
inline constexpr const char* UnlockedLevel = "UnlockedLevel";
inline constexpr const char* UnlockLevelAdd = "unlockleveladd";
inline constexpr const char* FirstUnlock = "1";  // holds "1 0" once level 1 has been unlocked
inline constexpr const char* TotalEarning = "TotalEarning";
inline constexpr const char* GameOver = "GameOver";
inline constexpr const char* Earning = "Earning";
inline constexpr const char* Time = "Time";
// Why the last attempt ended, for the results screen (one of the reasons below, or empty when
// the scene that ended it gives none), and its score against the level's target.
inline constexpr const char* EndReason = "EndReason";
inline constexpr const char* Score = "Score";
inline constexpr const char* ScoreTarget = "ScoreTarget";
inline constexpr const char* ShowRateDialog = "ShowRateDialog";
inline constexpr const char* AlreadyRated = "AlreadyRated";
inline constexpr const char* RateUs = "RateUs";
inline constexpr const char* RateusShown = "Rateus";  // lower-case u: a key of its own
inline constexpr const char* NextTarget = "NextTarget";
inline constexpr const char* RemaningTime = "RemaningTime";
inline constexpr const char* Control = "Control";
// A level's bests, each key followed by the level number ("BestTime3"): the most seconds left
// at a finish and the bike that did it, the most points at a finish and its bike, the best
// medal earned (core/bests.h), and the recording of the best finish (core/ghost_record.h).
inline constexpr const char* BestTimePrefix = "BestTime";
inline constexpr const char* BestTimeBikePrefix = "BestTimeBike";
inline constexpr const char* BestScorePrefix = "BestScore";
inline constexpr const char* BestScoreBikePrefix = "BestScoreBike";
inline constexpr const char* MedalPrefix = "Medal";
inline constexpr const char* GhostPrefix = "Ghost";
// The finished attempt's recording, left beside its outcome for the results screen to keep
// as the level's ghost when it is the best finish.
inline constexpr const char* GhostRide = "GhostRide";
// 0 hides the ghost of the best ride; anything else, or nothing, shows it.
inline constexpr const char* GhostShown = "GhostShown";
// "Vehicle1", "Vehicle2", …: the unlock flag of vehicle n, one for each bike of the catalogue.
inline constexpr const char* VehicleUnlockPrefix = "Vehicle";
}  // namespace keys

// Outcomes stored under keys::GameOver.
namespace outcome {
inline constexpr const char* LevelComplete = "LevelComplete";
inline constexpr const char* TimeUp = "TimeUp";
inline constexpr const char* Crash = "Crash";
inline constexpr const char* LevelSkipped = "LevelSkipped";
}  // namespace outcome

// Why an attempt ended, stored under keys::EndReason beside the outcome.
namespace reason {
inline constexpr const char* Complete = "complete";    // the end point with the target met
inline constexpr const char* TooFewPoints = "points";  // the end point below the target
inline constexpr const char* Water = "water";          // a crash zone that splashes: the sea, a river
inline constexpr const char* Fall = "fall";            // a crash zone over dry ground: a canyon floor, a yard
inline constexpr const char* TimeUp = "time";
}  // namespace reason

namespace scenes {
inline constexpr const char* Startup = "Splash";
inline constexpr const char* MainMenu = "Main Menu";
inline constexpr const char* GameOver = "Game Over";
inline constexpr const char* GamePlay = "Game Play";
inline constexpr const char* LevelPrefix = "Level";  // "Level" + number, no leading zeros
// How many levels there are is the catalogue's to say (core/catalogue.h).
}  // namespace scenes
