#pragma once
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/ui.h"

// The level chooser, the third screen of the "Main Menu" scene: one button per level with a
// lock overlay, the lock dialog for a level not yet unlocked, the level's scene loading
// behind the loading screen, and Back to the showroom.
class Levelselection : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<Levelselection>& c);

    rp::AudioClipRef click;
    std::vector<rp::Ref<rp::Button>> levelButton;  // level order; first child: the lock overlay
    rp::Ref<rp::GameObject> loading;
    rp::Ref<rp::ProgressBar> loadingbar;
    int levelNum = 1;
    rp::Ref<rp::GameObject> lockDialog;
    rp::Ref<rp::Animator> animlock;
    rp::Ref<rp::GameObject> levelSelectionPanel;
    rp::Ref<rp::GameObject> levelSelectionScript;
    rp::Ref<rp::GameObject> VSPanel;
    rp::Ref<rp::GameObject> VSSScript;
    bool check = false;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void LoadLevel(std::string levelName);
    void selectlevel();
    void nextButtonFunction();
    void OkButtonClick();
    void BackButton();
    void unlocklevelbutton();
    void unlockLevels(int num);
    // Each finished level's tile shows its medal and best time (its "Best" strip).
    void showBests();
    void playClickSound();

    rp::Sequence Wait();
    rp::Sequence unlockfunc();
    rp::Sequence WaitforBack();

    int unlockedCount() const { return unlockLevelNum; }

private:
    int unlockLevelNum = 0;
};
