#pragma once
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

// The results screen of the "Game Over" scene: banks the attempt's earnings, shows the time
// left, the earnings and the outcome's panel and sound, unlocks the next level after a
// completion at the edge of the unlocked range, asks now and then for a rating, and leads on
// to the next level, the same level again or the main menu.
class FinalGameOver : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<FinalGameOver>& c);

    rp::Ref<rp::GameObject> crash;
    rp::Ref<rp::GameObject> timeUp;
    rp::Ref<rp::GameObject> levelComplete;
    rp::Ref<rp::GameObject> dialog;
    rp::Ref<rp::GameObject> nextbtn;
    rp::Ref<rp::GameObject> timeTxt;
    rp::Ref<rp::GameObject> earningTxt;
    // After a finish: the level's best time ("New best: 42 s left") and this ride's medal.
    rp::Ref<rp::GameObject> bestTxt;
    rp::Ref<rp::GameObject> medalTxt;
    rp::Ref<rp::GameObject> loading;
    rp::Ref<rp::ProgressBar> loadingbar;
    rp::AudioClipRef levelCompleteClip;
    rp::AudioClipRef CrashClip;

    void Awake() override;
    void Start() override;
    // The row of buttons stays centred whichever of them show (no NEXT after the last level).
    void LateUpdate() override;

    void Restart();
    void Next();
    void mainMenu();
    void rateusnow();
    void rateuslater();

    rp::Sequence Wait();
    rp::Sequence Wait1();
    rp::Sequence Wait2();

private:
    void centreButtonRow();
    std::vector<std::pair<rp::RectTransform*, float>> row_;  // NEXT's row, with each one's place as laid out
    float rowStep_ = 0.0f;
    void playCompleteSound();
    void playCrashSound();
};
