#pragma once
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/ui.h"

// The main menu, the first of the three screens of the "Main Menu" scene: the top-right
// banner, the rate prompt now and then, the more-games link, the exit dialog on the back key
// and the hand-over to the showroom on Play.
class MainMenu : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<MainMenu>& c);

    rp::Ref<rp::GameObject> Loading;
    rp::Ref<rp::GameObject> VehicleSelction;
    rp::Ref<rp::GameObject> MainMenupanel;
    rp::Ref<rp::GameObject> vehicleselectionscript;
    rp::Ref<rp::GameObject> mainmenuscript;
    rp::AudioClipRef click;
    rp::Ref<rp::ProgressBar> loadingbar;
    bool check = false;
    rp::Ref<rp::Animator> anim;
    rp::Ref<rp::Animator> animrate;
    rp::Ref<rp::GameObject> RateUsDialog;
    rp::Ref<rp::GameObject> exitdialoge;
    // Once per process: the first Play of a run shows an interstitial, later ones none.
    static bool isfirsttimeplay;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

    void Play();
    void RateUsButton();
    void RateUs();
    void RateNo();
    void MoreAppsButton();
    void Exit();
    void ExitDialogYesButton();
    void ExitDialogNoButton();
    void ShowRateDialog();
    void playClickSound();

    rp::Sequence Wait();
    rp::Sequence waitforRate();
    rp::Sequence waitforexit();
};
