/*
 * Fills the reason line and the score once, in Start, from what the finished attempt stored. The
 * end reason is consulted before the broader outcome, and each widget may be left unset.
 */
#include "results/outcome_reason.h"

#include <fmt/format.h>

#include "core/keys.h"
#include "engine/prefs.h"

void OutcomeReason::Reflect(rp::ClassBuilder<OutcomeReason>& c) {
    c.field("reason", &OutcomeReason::reason).field("score", &OutcomeReason::score).field("scoreRow", &OutcomeReason::scoreRow);
}
RP_COMPONENT(OutcomeReason)

void OutcomeReason::Start() {
    const std::string result = rp::PlayerPrefs::GetString(keys::GameOver);
    // A skip writes its outcome alone: the reason and score beside it are the attempt before.
    const std::string why = result == outcome::LevelSkipped ? "" : rp::PlayerPrefs::GetString(keys::EndReason);
    const int points = rp::PlayerPrefs::GetInt(keys::Score), target = rp::PlayerPrefs::GetInt(keys::ScoreTarget);
    std::string line;
    // The order matters: a crash stored with the reason Water reads "Fell into the water", and
    // "Crashed" remains for one that no earlier test matched.
    if (why == reason::TooFewPoints) line = fmt::format("Not enough points: {} / {}", points, target);
    else if (why == reason::Water) line = "Fell into the water";
    else if (why == reason::Fall) line = "Fell off the road";
    else if (why == reason::TimeUp || result == outcome::TimeUp) line = "Time up: the clock ran out before the finish";
    else if (why == reason::Complete) line = "Target reached: on to the next level";
    else if (result == outcome::Crash) line = "Crashed";
    if (reason) reason->text = line;
    // An empty reason, as after a skip, blanks the score and hides its row.
    if (score) score->text = why.empty() ? "" : fmt::format("{} / {}", points, target);
    if (scoreRow) scoreRow->SetActive(!why.empty());
}
