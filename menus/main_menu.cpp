/*
 * Runs the first menu screen as a set of button handlers and timed sequences that switch panels on
 * and off. Play raises `check` and the loading panel, Update then fills the bar frame by frame,
 * and Wait hands over to the showroom after two seconds and resets both. The rate prompt depends
 * on two stored numbers, an arrival counter and a rated flag, read each time the object is
 * enabled. RateNo and Exit start a closing animation and leave it to a one-second sequence to hide
 * the dialog.
 */
#include "menus/main_menu.h"

#include "core/ad_service.h"
#include "core/counters.h"
#include "core/game_settings.h"
#include "core/keys.h"
#include "core/sound_settings.h"
#include "menus/menu_util.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/process_reset.h"

// True means the first Play has already happened, so the flag starts false and Play raises it.
bool MainMenu::isfirsttimeplay = false;
namespace {
// A new run (a test case) shows no interstitial on its first press of play again.
[[maybe_unused]] const bool kResetRegistered = rp::addProcessReset([] { MainMenu::isfirsttimeplay = false; });
}  // namespace

void MainMenu::Reflect(rp::ClassBuilder<MainMenu>& c) {
    c.field("Loading", &MainMenu::Loading)
        .field("VehicleSelction", &MainMenu::VehicleSelction)
        .field("MainMenupanel", &MainMenu::MainMenupanel)
        .field("vehicleselectionscript", &MainMenu::vehicleselectionscript)
        .field("mainmenuscript", &MainMenu::mainmenuscript)
        .field("click", &MainMenu::click)
        .field("loadingbar", &MainMenu::loadingbar)
        .field("check", &MainMenu::check)
        .field("RateUsDialog", &MainMenu::RateUsDialog)
        .field("exitdialoge", &MainMenu::exitdialoge)
        .state("anim", &MainMenu::anim)
        .state("animrate", &MainMenu::animrate)
        .staticField("isfirsttimeplay", &MainMenu::isfirsttimeplay)
        .method("Play", &MainMenu::Play)
        .method("RateUsButton", &MainMenu::RateUsButton)
        .method("RateUs", &MainMenu::RateUs)
        .method("RateNo", &MainMenu::RateNo)
        .method("MoreAppsButton", &MainMenu::MoreAppsButton)
        .method("Exit", &MainMenu::Exit)
        .method("ExitDialogYesButton", &MainMenu::ExitDialogYesButton)
        .method("ExitDialogNoButton", &MainMenu::ExitDialogNoButton)
        .method("ShowRateDialog", &MainMenu::ShowRateDialog)
        .method("playClickSound", &MainMenu::playClickSound);
}
RP_COMPONENT(MainMenu)

void MainMenu::Awake() {
    // Either animator may stay unset; RateNo and Exit then skip the animation but still hide their
    // dialog after the wait.
    if (exitdialoge) anim = exitdialoge->GetComponent<rp::Animator>();
    if (RateUsDialog) animrate = RateUsDialog->GetComponent<rp::Animator>();
    rp::Screen::setSleepTimeout(rp::Screen::kNeverSleep);
}

// Runs at scene load and every time the showroom's Back brings the menu back: each run
// advances the counter, so the prompt comes at every third arrival until the player rates.
void MainMenu::OnEnable() {
    // With nothing stored the first three arrivals read 1, 2 and 3, so the prompt first shows on
    // the third and next on the sixth.
    int c = rp::PlayerPrefs::GetInt(keys::ShowRateDialog, 1);
    int r = rp::PlayerPrefs::GetInt(keys::AlreadyRated);
    if (r == 1)
        menus::setActive(RateUsDialog, false);
    else if (r == 0 && c % 3 == 0)
        ShowRateDialog();
    // Stepped after the test and also once the player has rated, so the flag alone silences the
    // prompt.
    rp::PlayerPrefs::SetInt(keys::ShowRateDialog, counters::addSaturated(c, 1));
}

void MainMenu::Start() {
    if (AdService* ads = AdService::Instance()) ads->RequestBannerTopRight();
}

void MainMenu::Update() {
    // Held, not pressed: the dialog comes back on every frame the back key stays down.
    // The sound panel takes the back key for itself.
    if (rp::Input::GetKey("Escape") && !SoundSettings::anyOpen()) menus::setActive(exitdialoge, true);
    // One step per frame, not tied to real loading: at 60 frames a second Wait's two seconds add
    // about 120.
    if (check && loadingbar) loadingbar->setValue(loadingbar->value() + 1.0f);
}

void MainMenu::ShowRateDialog() { menus::setActive(RateUsDialog, true); }

void MainMenu::playClickSound() { menus::playOneShot(go(), click); }

// The flag is stored on the press itself, so the prompt stops whether or not the player goes on to
// rate in the store.
void MainMenu::RateUsButton() {
    rp::PlayerPrefs::SetInt(keys::AlreadyRated, 1);
    playClickSound();
    rp::Application::OpenURL(game_settings::storeUrl());
    menus::setActive(RateUsDialog, false);
}

void MainMenu::RateUs() {
    rp::PlayerPrefs::SetInt(keys::AlreadyRated, 1);
    playClickSound();
    rp::Application::OpenURL(game_settings::storeUrl());
}

// Stores nothing about the refusal, so the counter brings the prompt up again.
void MainMenu::RateNo() {
    if (animrate) animrate->SetBool("exit", true);
    StartCoroutine(waitforRate());
}

rp::Sequence MainMenu::waitforRate() {
    co_await rp::WaitForSeconds{1.0f};
    menus::setActive(RateUsDialog, false);
}

void MainMenu::MoreAppsButton() {
    playClickSound();
    rp::Application::OpenURL(game_settings::developerUrl());
}

void MainMenu::ExitDialogYesButton() {
    playClickSound();
    rp::Application::Quit();
}

void MainMenu::ExitDialogNoButton() {
    playClickSound();
    menus::setActive(exitdialoge, false);
}

// Closes the exit dialog with its animation; quitting is left to ExitDialogYesButton.
void MainMenu::Exit() {
    if (anim) anim->SetBool("exit", true);
    StartCoroutine(waitforexit());
}

rp::Sequence MainMenu::waitforexit() {
    co_await rp::WaitForSeconds{1.0f};
    menus::setActive(exitdialoge, false);
}

void MainMenu::Play() {
    if (!isfirsttimeplay) {
        if (AdService* ads = AdService::Instance()) ads->ShowInterstitial();
        // Set even when there is no ad service, so a run makes a single attempt.
        isfirsttimeplay = true;
    }
    playClickSound();
    check = true;
    menus::setActive(Loading, true);
    StartCoroutine(Wait());
}

rp::Sequence MainMenu::Wait() {
    co_await rp::WaitForSeconds{2.0f};
    menus::setActive(VehicleSelction, true);
    menus::setActive(vehicleselectionscript, true);
    // Hiding our own object ends this sequence after this step; the rest still runs.
    menus::setActive(mainmenuscript, false);
    menus::setActive(MainMenupanel, false);
    menus::setActive(Loading, false);
    // The fields keep their values while the object is hidden. Without this reset the bar would go
    // on filling as soon as Back returned here, and the next Play would start with it part filled.
    check = false;
    if (loadingbar) loadingbar->setValue(0.0f);
}
