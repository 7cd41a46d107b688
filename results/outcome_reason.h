#pragma once
#include "engine/engine.h"
#include "engine/ui.h"

// The results screen's account of the attempt, under its outcome panel: why it ended
// ("Not enough points: 20 / 40", "Time up", "Fell into the water", "Fell off the road", or the target met) and
// the score against the target, in lines of their own. It reads what the level left beside
// the outcome ("EndReason", "Score", "ScoreTarget"); without a reason (a scene that gives
// none) it says what the outcome itself says.
class OutcomeReason : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<OutcomeReason>& c);
    rp::Ref<rp::Text> reason;
    rp::Ref<rp::Text> score;          // "20 / 40"
    rp::Ref<rp::GameObject> scoreRow;  // the score with its caption: hidden when there is none

    void Start() override;
};
