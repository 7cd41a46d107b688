#pragma once
#include <vector>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/ui.h"

// The showroom, the second screen of the "Main Menu" scene: one bike at a time, browse
// arrows, the bank and the price, the lock with its buy dialogs, the rewarded video that
// tops up the bank, and the hand-overs on to the level selection and back to the main menu.
class VehicleSelection : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<VehicleSelection>& c);

    rp::AudioClipRef click;
    rp::AudioClipRef SettingsClick;
    rp::Ref<rp::Text> totalEarningTxt;
    rp::Ref<rp::Text> vehiclepricetxt;
    rp::Ref<rp::GameObject> lockedImage;
    int activeObjectIdx = 0;
    rp::Ref<rp::GameObject> rightButton;
    rp::Ref<rp::GameObject> leftButton;
    std::vector<rp::Ref<rp::GameObject>> vehicleList;
    std::vector<rp::Ref<rp::GameObject>> vehicles;
    std::vector<int> vehicleprice;
    int Vehicle2Price = 0;
    int Vehicle3Price = 0;
    int Vehicle4Price = 0;
    int Vehicle5Price = 0;
    int Vehicle6Price = 0;
    rp::Ref<rp::GameObject> unlockDialog;
    rp::Ref<rp::Animator> unlock;
    rp::Ref<rp::GameObject> insuficientCash;
    rp::Ref<rp::GameObject> buyBtn;
    rp::Ref<rp::GameObject> vehcicleselectionPanel;
    rp::Ref<rp::GameObject> vehicleSelectionScript;
    rp::Ref<rp::GameObject> mainMenuPanel;
    rp::Ref<rp::GameObject> mainMenuScript;
    rp::Ref<rp::GameObject> LevelSelectionPanel;
    rp::Ref<rp::GameObject> LevelSelectionScript;
    rp::Ref<rp::GameObject> loading;
    rp::Ref<rp::ProgressBar> loadingbar;
    bool check = false;
    static rp::Ref<VehicleSelection> instance;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void LeftFun();
    void RightFun();
    void NextBtnFun();
    void BackButtonFun();
    void showAd();
    void GiveReward();
    void showDialogs();
    void UnlockYesFun();
    void UnlockNoBtn();
    void CashOKBtnFun();
    void unlockFunction();
    void setLeftRightButtons(int number, int min, int max);
    void setLocks();
    void playClickSound();
    void SettingsClickSound();

    rp::Sequence waitforNext11();
    rp::Sequence waitforback();
    rp::Sequence unlockfunc();

    bool locked() const { return isLocked; }

private:
    bool isLocked = false;
    // The charged price of the vehicle at `idx`: the scene's VehicleNPrice for 1 to 5, the
    // catalogue's price past them; 0 for the free first bike.
    int chargedPrice(int idx) const;
    rp::GameObject* listEntry(const std::vector<rp::Ref<rp::GameObject>>& list, int idx) const;
    void browse(int newIdx);
};
